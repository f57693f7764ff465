/*
 * Hosts setting pages made elsewhere behind a tree and applies them together on OK. The makers are
 * registered beforehand and read once by the constructor, which adds a tree item for each page it
 * gets. An item carries its page as data, and m_items leads back from the page to the item. A
 * click swaps the visible page, and OK uses the same path to bring up a page that refuses.
 */
#include "users/DlgAdvancedParam.h"

#include "foundation/LanTable.h"
#include "liveview/DlgJoyConfig.h"
#include "users/AdvancedPage.h"
#include "users/UserDialogs.h"
#include "widgets/SkinLayout.h"

#include <QDialogButtonBox>
#include <QPushButton>

namespace {

const QSize kAdvancedParamSize(720, 460);
constexpr COLORREF kRootColour = RGB(64, 61, 58);
constexpr COLORREF kPageColour = RGB(54, 61, 58);

QString FolderBitmap() { return Skin::Path(QStringLiteral("FolderClose.bmp")); }

// The local static is built on first use, so a registration during program start does not depend
// on the order in which source files are initialised.
AdvancedPageMakers& Makers() {
  static AdvancedPageMakers makers;
  return makers;
}

} // namespace

// Replaces the whole set. A dialog that already exists keeps its pages, since only the constructor
// reads the makers.
void RegisterAdvancedPages(AdvancedPageMakers makers) { Makers() = std::move(makers); }
const AdvancedPageMakers& RegisteredAdvancedPages() { return Makers(); }

TDlgAdvancedParam::TDlgAdvancedParam(QWidget* parent)
    : CFramedDialog(parent), m_tree(CreateControl<CTreeCtrlBT>(this, IDC_TREE)) {
  setObjectName(QStringLiteral("TDlgAdvancedParam"));
  setWindowTitle(GetLanText(10513));
  m_tree->LoadButtonImages();

  const AdvancedPageMakers& makers = RegisteredAdvancedPages();
  // A page without a maker stays null; AddPageItem, PlaceControls and ApplyPage all accept that.
  if (makers.fileServer)
    m_filePage = makers.fileServer(this);
  m_joystickPage = new TDlgJoyConfig(MakeLinuxJoystick(), this);
  // Without an explicit hide the child would appear together with the dialog.
  m_joystickPage->hide();
  if (makers.httpServer)
    m_httpPage = makers.httpServer(this);

  // Data 0 makes PageOf return null for the root, so a click on it shows no page.
  m_tree->InsertBitmapItem(GetLanText(10513), FolderBitmap(), nullptr, kRootColour, 0);
  QTreeWidgetItem* root = m_tree->topLevelItem(0);
  AddPageItem(root, 10789, m_filePage);
  AddPageItem(root, 11138, m_httpPage);
  root->setExpanded(true);
  connect(m_tree, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { OnTreeClick(item); });

  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(GetLanText(10293), QDialogButtonBox::AcceptRole);
  auto* cancel = buttons->addButton(GetLanText(10294), QDialogButtonBox::RejectRole);
  ok->setObjectName(QString::number(IDOK));
  cancel->setObjectName(QString::number(IDCANCEL));
  connect(buttons, &QDialogButtonBox::accepted, this, &TDlgAdvancedParam::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TDlgAdvancedParam::reject);
  m_buttons = buttons;
  resize(kAdvancedParamSize);
  PlaceControls();
}

int TDlgAdvancedParam::Run(QWidget* parent) {
  if (!CurrentActor().IsAdministrator()) {
    ShowNoRight(parent);
    return IDCANCEL;
  }
  TDlgAdvancedParam dialog(parent);
  if (parent)
    dialog.CentreOver(parent->window());
  return dialog.DoModal();
}

QTreeWidgetItem* TDlgAdvancedParam::AddPageItem(QTreeWidgetItem* root, int textId,
                                                CAdvancedPage* page) {
  if (!page)
    return nullptr;
  page->hide();
  const auto data = reinterpret_cast<UINT_PTR>(page);
  // The item data holds the bare pointer; the page is a child of the dialog and lives as long as
  // the tree.
  m_tree->InsertBitmapItem(GetLanText(textId), FolderBitmap(), root, kPageColour, data);
  // A folder bitmap that does not load leaves the item without data: the page stays reachable.
  QTreeWidgetItem* item = root->child(root->childCount() - 1);
  m_tree->SetItemData(item, data);
  m_items[page] = item;
  return item;
}

QWidget* TDlgAdvancedParam::PageOf(QTreeWidgetItem* item) const {
  return reinterpret_cast<QWidget*>(m_tree->GetItemData(item));
}

void TDlgAdvancedParam::resizeEvent(QResizeEvent* event) {
  CFramedDialog::resizeEvent(event);
  PlaceControls();
}

void TDlgAdvancedParam::PlaceControls() {
  const QRect client = ClientArea();
  const int left = client.left(), top = client.top();
  // QRect::right and bottom name the last pixel inside, hence the 1 added to get the edge. With
  // edges at 0 and 720 the page starts at 225 and is 720 - 10 - 225 = 485 wide.
  const int right = client.right() + 1, bottom = client.bottom() + 1;
  m_tree->setGeometry(left + 5, top + 10, 215, bottom - top - 20);
  const QRect page(left + 225, top, right - 10 - (left + 225), bottom - top - 40);
  for (QWidget* w : std::initializer_list<QWidget*>{m_filePage, m_httpPage, m_joystickPage})
    if (w)
      w->setGeometry(page);
  if (m_buttons)
    m_buttons->setGeometry(left + 225, bottom - 38, page.width(), 32);
}

void TDlgAdvancedParam::OnTreeClick(QTreeWidgetItem* item) {
  if (!item || item == m_shown)
    return;
  m_tree->setCurrentItem(item);
  if (QWidget* shown = m_shown ? PageOf(m_shown) : nullptr)
    shown->hide();
  QWidget* page = PageOf(item);
  if (page)
    page->show();
  // A click on the root resets this to null, so the page hidden by it can be shown again;
  // otherwise the early return above would swallow that click.
  m_shown = page ? item : nullptr;
}

bool TDlgAdvancedParam::ApplyPage(CAdvancedPage* page) {
  if (!page || page->SaveConfig())
    return true;
  // The page comes to the front before its message. Its entry in m_items exists, because
  // AddPageItem makes one for each page that is not null.
  OnTreeClick(m_items[page]);
  page->ShowError();
  return false;
}

void TDlgAdvancedParam::OnOK() {
  // The pages start services and listen on ports: checked again in case the dialog was reached
  // some other way than Run.
  if (!CurrentActor().IsAdministrator()) {
    ShowNoRight(this);
    return;
  }
  // The && stops at the first refusal: when the file page refuses, the HTTP page is not applied.
  if (ApplyPage(m_filePage) && ApplyPage(m_httpPage))
    done(IDOK);
}

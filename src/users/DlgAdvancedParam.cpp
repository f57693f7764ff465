#include "users/DlgAdvancedParam.h"

#include "foundation/LanTable.h"
#include "users/AdvancedPage.h"
#include "users/UserDialogs.h"
#include "widgets/SkinLayout.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QPushButton>
#include <QTreeWidget>

namespace {

constexpr int kPageRole = Qt::UserRole;
const QSize kDialogSize(720, 460);

AdvancedPageMakers& Makers() {
  static AdvancedPageMakers makers;
  return makers;
}

} // namespace

void RegisterAdvancedPages(AdvancedPageMakers makers) { Makers() = std::move(makers); }
const AdvancedPageMakers& RegisteredAdvancedPages() { return Makers(); }

TDlgAdvancedParam::TDlgAdvancedParam(QWidget* parent)
    : CFramedDialog(parent), m_tree(CreateControl<QTreeWidget>(this, IDC_TREE)) {
  setObjectName(QStringLiteral("TDlgAdvancedParam"));
  setWindowTitle(GetLanText(10513));
  m_tree->setHeaderHidden(true);
  m_tree->setRootIsDecorated(true);

  const AdvancedPageMakers& makers = RegisteredAdvancedPages();
  if (makers.fileServer)
    m_filePage = makers.fileServer(this);
  m_joystickPage = new QWidget(this);
  m_joystickPage->setObjectName(QStringLiteral("298"));
  m_joystickPage->hide();
  if (makers.httpServer)
    m_httpPage = makers.httpServer(this);

  auto* root = new QTreeWidgetItem(m_tree, {GetLanText(10513)});
  root->setIcon(0, QIcon(Skin::Path(QStringLiteral("FolderClose.bmp"))));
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
  resize(kDialogSize);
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
  auto* item = new QTreeWidgetItem(root, {GetLanText(textId)});
  item->setIcon(0, QIcon(Skin::Path(QStringLiteral("FolderClose.bmp"))));
  item->setData(0, kPageRole, QVariant::fromValue(static_cast<void*>(page)));
  m_items[page] = item;
  return item;
}

void TDlgAdvancedParam::resizeEvent(QResizeEvent* event) {
  CFramedDialog::resizeEvent(event);
  PlaceControls();
}

void TDlgAdvancedParam::PlaceControls() {
  const QRect client = ClientArea();
  const int left = client.left(), top = client.top();
  const int right = client.right() + 1, bottom = client.bottom() + 1;
  m_tree->setGeometry(left + 5, top + 10, 215, bottom - top - 20);
  const QRect page(left + 225, top, right - 10 - (left + 225), bottom - top - 40);
  for (QWidget* w :
       {static_cast<QWidget*>(m_filePage), static_cast<QWidget*>(m_httpPage), m_joystickPage})
    if (w)
      w->setGeometry(page);
  if (m_buttons)
    m_buttons->setGeometry(left + 225, bottom - 38, page.width(), 32);
}

void TDlgAdvancedParam::OnTreeClick(QTreeWidgetItem* item) {
  if (!item || item == m_shown)
    return;
  m_tree->setCurrentItem(item);
  if (m_shown)
    if (auto* page = static_cast<QWidget*>(m_shown->data(0, kPageRole).value<void*>()))
      page->hide();
  auto* page = static_cast<QWidget*>(item->data(0, kPageRole).value<void*>());
  if (page)
    page->show();
  m_shown = page ? item : nullptr;
}

bool TDlgAdvancedParam::ApplyPage(CAdvancedPage* page) {
  if (!page || page->SaveConfig())
    return true;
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
  if (ApplyPage(m_filePage) && ApplyPage(m_httpPage))
    done(IDOK);
}

/*
 * Runs the setup wizard as one modal window holding four pages, of which one is visible at a time.
 * Create builds the window once and DoModal resets and shows it. Next and Back prepare the page
 * about to appear, then let WizardNext and WizardBack decide the target page, the button text and
 * whether Back is shown. The host's wizard flag is set while the window is open, and both ways of
 * closing it store the start-up choice.
 */
#include "wizard/SetupWizardDlg.h"

#include "device/ObjectRegistry.h"
#include "device/tree/DeviceRight.h"
#include "device/tree/QelTree.h"
#include "device/tree/TreeNodeOps.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "foundation/XmlDom.h"
#include "widgets/DialogLook.h"
#include "widgets/FramedDialog.h"
#include "widgets/MyMessageBox.h"
#include "widgets/WindowHelpers.h"
#include "wizard/SetupWizardBaseConfig.h"
#include "wizard/SetupWizardGenQRCode.h"
#include "wizard/SetupWizardPicShowDlg.h"
#include "wizard/SetupWizardSearchDev.h"
#include "wizard/WizardAddRules.h"
#include "wizard/WizardHost.h"
#include "wizard/WizardPageLook.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

CSetupWizardDlg::CSetupWizardDlg() = default;

// Deleting the frame takes its child widgets, the pages included, with it. Without a Create the
// pointer is null and the delete does nothing.
CSetupWizardDlg::~CSetupWizardDlg() { delete m_window.data(); }

// A second call returns at once and ignores its arguments, so the first host stays in use while
// the window exists.
BOOL CSetupWizardDlg::Create(IWizardHost* host, QWidget* parent) {
  if (m_window)
    return TRUE;
  m_host = host;
  auto* frame = new CFramedDialog(parent);
  m_window = frame;
  auto* w = new QWidget(frame);
  frame->setObjectName(QString::number(IDD));
  frame->setWindowTitle(GetLanText(11278));
  auto* placeholder = CreateControl<QWidget>(w, IDC_PLACEHOLDER);
  auto* separator = CreateControl<QFrame>(w, IDC_SEPARATOR);
  separator->setFrameShape(QFrame::HLine);
  separator->setFrameShadow(QFrame::Sunken);
  m_startup = CreateControl<QCheckBox>(w, IDC_STARTUP);
  m_startup->setText(GetLanText(11279));
  m_back = CreateControl<QPushButton>(w, IDC_BACK);
  m_back->setText(GetLanText(11286));
  m_next = CreateControl<QPushButton>(w, IDC_NEXT);
  m_next->setText(GetLanText(11280));
  for (QPushButton* b : {m_back, m_next}) {
    // Otherwise Enter pressed in a page could trigger one of these buttons, as Qt dialogs do with
    // auto-default buttons.
    b->setAutoDefault(false);
    b->setMinimumWidth(100);
  }
  QObject::connect(m_next, &QPushButton::clicked, frame, [this] { OnNext(); });
  QObject::connect(m_back, &QPushButton::clicked, frame, [this] { OnBack(); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_startup);
  buttons->addStretch();
  buttons->addWidget(m_back);
  buttons->addWidget(m_next);
  auto* layout = new QVBoxLayout(w);
  layout->addWidget(placeholder);
  layout->addWidget(separator);
  layout->addLayout(buttons);
  m_back->hide();
  // Needs m_host and m_window set: the settings page reads the host's settings while it is
  // constructed, and ShowPage traces the window. It also has to precede adjustSize, which depends
  // on the placeholder's final size.
  CreatePages(placeholder);
  m_startup->setChecked(true);
  w->adjustSize();
  frame->SetContent(w);
  return TRUE;
}

void CSetupWizardDlg::CreatePages(QWidget* placeholder) {
  m_tour = new CSetupWizardPicShowDlg(placeholder);
  m_search = new CSetupWizardSearchDev(placeholder);
  m_qr = new CSetupWizardGenQRCode(placeholder);
  m_base = new CSetupWizardBaseConfig(m_host, placeholder);
  QSize size;
  // The order here gives the page numbers 1 to 4 that OnNext and OnBack test for.
  for (QWidget* page : {static_cast<QWidget*>(m_tour), static_cast<QWidget*>(m_search),
                        static_cast<QWidget*>(m_qr), static_cast<QWidget*>(m_base)}) {
    AddPage(page);
    // Takes the larger width and the larger height separately. With widths of 760 and 700, for
    // example, the area is 760 wide and the narrower page moves right by 30.
    size = size.expandedTo(page->size());
  }
  placeholder->setFixedSize(size);
  // Pages narrower than the widest stand in the middle.
  for (const PAGE& p : m_pages)
    p.page->move((size.width() - p.page->width()) / 2, 0);
  ShowPage(1);
}

void CSetupWizardDlg::AddPage(QWidget* page) {
  page->hide();
  m_pages.push_back({GetPageCount() + 1, page});
}

// Out-of-range numbers are clamped: with four pages, 0 shows page 1 and 5 shows page 4. The inner
// max keeps the upper bound from falling below 1 while there are no pages.
void CSetupWizardDlg::ShowPage(int page) {
  page = std::clamp(page, 1, std::max(1, GetPageCount()));
  m_nCurrentPage = page;
  for (const PAGE& p : m_pages)
    p.page->setVisible(p.number == page);
  DebugTrace(u"CSetupWizardDlg: page %d\n", page);
  if (m_window)
    TraceControlPlaces(m_window, QStringLiteral("CSetupWizardDlg"));
}

// The window is reused between runs, so the button text, Back, the check box and the page are put
// back to their starting state. Without a host the start-up box is checked.
int CSetupWizardDlg::DoModal(IWizardHost* host, QWidget* parent) {
  Create(host, parent);
  m_next->setText(GetLanText(11280));
  m_back->hide();
  m_startup->setChecked(!m_host || m_host->Settings().StartupDisplayWizard != 0);
  ShowPage(1);
  m_tour->RestartTour();
  if (parent)
    static_cast<CFramedDialog*>(m_window.data())->CentreOver(parent);
  DebugTrace(u"CSetupWizardDlg: shown\n");
  // Devices added meanwhile wait for the finish to open their video; opened on connecting, the
  // finish's preview of all devices would close them again.
  if (m_host)
    m_host->SetWizardFlag(1);
  const int result = m_window->exec() == QDialog::Accepted ? IDOK : IDCANCEL;
  // Closed without the finish (its cross, Esc), the wizard still keeps the start-up choice.
  if (result != IDOK)
    StoreStartupChoice();
  // Finish has cleared the flag already; this covers a window closed without it.
  if (m_host)
    m_host->SetWizardFlag(0);
  return result;
}

void CSetupWizardDlg::StoreStartupChoice() {
  // A missing Systemcfg.xml or element leaves the setting as it was.
  const int show = m_startup->isChecked() ? 1 : 0;
  // The choice goes both to the configuration and to the host, so that its settings in memory
  // agree when DoModal next reads them.
  SetSystemCfgText(QStringLiteral("StartupDisplayWizard"), QString::number(show));
  if (m_host)
    m_host->SetStartupDisplayWizard(show);
}

void CSetupWizardDlg::OnNext() {
  if (!m_window)
    return;
  const int current = m_nCurrentPage;
  const bool deviceSteps = MayManageDevices();
  // The search starts before its page is shown, and only for a user who may manage devices.
  if (current == 1 && deviceSteps) {
    m_search->OnSearch();
    m_search->RefreshAddedList();
  }
  // Leaving the search page, the QR page takes its device list now, so it includes devices just
  // added.
  if (current == 2)
    m_qr->LoadDeviceList();
  // The number of added devices counts only when leaving page 2; elsewhere 1 is passed so that the
  // step is not taken for one without devices.
  const WIZARD_STEP step =
      WizardNext(current, current == 2 ? m_search->AddedDeviceCount() : 1, deviceSteps);
  if (step.noDeviceNote)
    MyMessageBox::Show(GetLanText(11306), GetLanText(11278), 0);
  m_next->setText(GetLanText(step.nextText));
  m_back->setVisible(step.backShown);
  // Finish closes the window and sets the page itself, so ShowPage below is skipped.
  if (step.finish)
    return Finish();
  ShowPage(step.page);
}

void CSetupWizardDlg::OnBack() {
  if (!m_window)
    return;
  const int current = m_nCurrentPage;
  // Only page 2 leads back to the tour, which then starts from its beginning. The list dropped for
  // page 3 is loaded again by the next OnNext from page 2.
  if (current == 2)
    m_tour->RestartTour();
  if (current == 3)
    m_qr->ClearDeviceList();
  const WIZARD_STEP step = WizardBack(current, MayManageDevices());
  m_next->setText(GetLanText(step.nextText));
  m_back->setVisible(step.backShown);
  ShowPage(step.page);
}

void CSetupWizardDlg::Finish() {
  StoreStartupChoice();
  m_base->OnSave();
  if (m_host) {
    // Reloading after the save makes the DefaultOpenVideo test below use the stored choice.
    m_host->ReloadSystemConfig();
    if (m_host->Settings().DefaultOpenVideo)
      if (TQelTree* tree = GetQelTree())
        PreviewAllDevices(tree);
    // Cleared only after the previews were started, since the flag makes newly added devices wait
    // for them.
    m_host->SetWizardFlag(0);
  }
  // Ends the exec in DoModal with Accepted, so the start-up choice is not stored a second time
  // there.
  m_window->accept();
  ShowPage(m_nCurrentPage + 1);
}

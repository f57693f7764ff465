/*
 * Runs one command over a list of cameras and shows how each fared. OnOK collects the devices,
 * gives each a row and hands their logins to the worker; the worker's window messages come back
 * through WindowProc, which fills in the rows and returns the page to idle. A row and a login are
 * matched by position alone, so the list must keep its order during a run. Derived pages supply
 * the command, the stop check and the result texts.
 */
#include "devadmin/DlgBatchPage.h"

#include "device/DeviceBase.h"
#include "device/tree/DeviceRight.h"
#include "foundation/LanTable.h"
#include "widgets/DialogLook.h"
#include "widgets/MyMessageBox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

struct ColumnSpec {
  int text;
  int width;
};
constexpr ColumnSpec kColumns[] = {{11054, 160}, {10539, 140}, {11171, 150}, {11172, 200}};

} // namespace

TDlgBatchPage::TDlgBatchPage(QWidget* parent) : QWidget(parent) {
  m_controls = new QWidget(this);
  m_list = CreateControl<QTreeWidget>(this, IDC_LIST);
  m_list->setRootIsDecorated(false);
  m_list->setAllColumnsShowFocus(true);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->header()->setSectionsMovable(true);
  QStringList headings;
  for (const ColumnSpec& c : kColumns)
    headings << GetLanText(c.text);
  m_list->setHeaderLabels(headings);
  for (int i = 0; i < int(std::size(kColumns)); ++i)
    m_list->setColumnWidth(i, kColumns[i].width);
  m_progress = CreateControl<QProgressBar>(this, IDC_PROGRESS);
  m_progress->setRange(0, 0);
  m_progress->setTextVisible(false);
  m_progress->hide();
  m_ok = CreateControl<QPushButton>(this, IDOK);
  m_ok->setText(GetLanText(10293));
  m_cancel = CreateControl<QPushButton>(this, IDCANCEL);
  m_cancel->setText(GetLanText(10294));
  m_cancel->setEnabled(false);
  connect(m_ok, &QPushButton::clicked, this, &TDlgBatchPage::OnOK);
  connect(m_cancel, &QPushButton::clicked, this, &TDlgBatchPage::OnCancel);

  for (QPushButton* b : {m_ok, m_cancel})
    b->setMinimumWidth(std::max(100, b->sizeHint().width()));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_progress, 1);
  buttons->addStretch(); // OK and Cancel keep their place while the bar is hidden
  buttons->addSpacing(12);
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_controls);
  layout->addWidget(m_list, 1);
  layout->addLayout(buttons);
}

// Stopping here comes too late for a command that uses a derived page's members, since those are
// already gone; derived destructors call StopRun themselves first.
TDlgBatchPage::~TDlgBatchPage() {
  StopRun();
  DetachMessages();
}

// Returns at once when no worker runs, so a derived destructor and the base one can both call it.
void TDlgBatchPage::StopRun() {
  if (!m_worker.IsRunning())
    return;
  m_worker.Stop();
  m_progress->setRange(0, 0);
}

void TDlgBatchPage::OnOK() {
  if (!CheckDeviceRight(this))
    return;
  CBatchWorker::Command command = MakeCommand();
  // The old results go before the new devices are known, so pressing OK with no camera ticked
  // leaves an empty list beside the warning.
  m_list->clear();
  m_devices.clear();
  if (m_collect)
    m_collect(m_devices);
  if (m_devices.empty()) {
    MyMessageBox::Show(GetLanText(11175), QStringLiteral("warning:"));
    return;
  }
  std::vector<CAMERA_LOGIN> cameras;
  // One pass fills both the list and the logins: the third device gets row 2 and login 2, which is
  // how position 2 finds its row later.
  for (const CDeviceBase* device : m_devices) {
    auto* row = new QTreeWidgetItem(m_list);
    row->setText(kColName, device->GetDeviceName());
    row->setText(kColHost, device->GetHostName());
    row->setData(kColName, Qt::UserRole, int(device->GetDevID()));
    cameras.push_back(CameraLoginOf(device));
  }
  m_progress->setRange(0, int(m_devices.size()));
  m_progress->setValue(0);
  // When the worker does not start, the page stays idle with its rows filled in and OK still
  // enabled.
  if (m_worker.Start(GetSafeHwnd(), std::move(cameras), std::move(command), StopCheck()))
    SetRunning(true);
}

void TDlgBatchPage::OnCancel() { StopRun(); }

void TDlgBatchPage::SetRunning(bool running) {
  m_ok->setEnabled(!running);
  m_cancel->setEnabled(running);
  m_progress->setVisible(running);
}

LRESULT TDlgBatchPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_BATCH_DEVICE_DONE)
    OnDeviceDone(int(wParam), int(lParam));
  else if (message == WM_BATCH_RUN_DONE)
    OnRunDone();
  return 0;
}

// Each camera has its row at its position in the run.
void TDlgBatchPage::OnDeviceDone(int position, int result) {
  // topLevelItem gives null for a position outside the list, and such a result is dropped.
  QTreeWidgetItem* row = m_list->topLevelItem(position);
  if (!row)
    return;
  row->setText(kColState, result == 0 ? SuccessText() : FailureText());
  row->setText(kColDetail, CameraResultText(result));
  m_progress->setValue(position);
}

void TDlgBatchPage::OnRunDone() {
  SetRunning(false);
  m_progress->setValue(int(m_devices.size()));
  StopRun();
}

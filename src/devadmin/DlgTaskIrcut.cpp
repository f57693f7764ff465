/*
 * Edits the task's on/off state and its daily start and stop times. The constructor reads the
 * current task from the owner, and ApplyTask hands the edited values back as HH:mm texts; nothing
 * is saved in between. Either owner callback may be unset: the page then starts from a default
 * task, or the save does nothing.
 */
#include "devadmin/DlgTaskIrcut.h"

#include "devadmin/TimingTask.h"
#include "device/tree/DeviceRight.h"
#include "foundation/LanTable.h"
#include "widgets/DialogLook.h"
#include "widgets/MyMessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QTimeEdit>

TDlgTaskIrcut::TDlgTaskIrcut(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TDlgTaskIrcut"));
  m_enable = CreateControl<QCheckBox>(this, IDC_ENABLE);
  m_enable->setText(GetLanText(11881));
  auto* label = CreateControl<QLabel>(this, 16140);
  label->setText(GetLanText(11882));
  m_start = CreateControl<QTimeEdit>(this, IDC_START);
  m_stop = CreateControl<QTimeEdit>(this, IDC_STOP);
  for (QTimeEdit* edit : {m_start, m_stop}) {
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    edit->setMinimumWidth(90);
  }
  const TIMING_TASK_OWNER& owner = GetTimingTaskOwner();
  const IrcutTask task = owner.Current ? owner.Current() : IrcutTask();
  m_enable->setChecked(task.enabled);
  // The times of a task that is off are not loaded; the edits then keep the 00:00 a new QTimeEdit
  // shows.
  if (task.enabled) {
    m_start->setTime(QTime(task.start.hour(), task.start.minute()));
    m_stop->setTime(QTime(task.stop.hour(), task.stop.minute()));
  }
  // Called directly because the box is not yet connected, and setChecked sends no signal when the
  // state stays the same.
  OnEnable(task.enabled);
  connect(m_enable, &QCheckBox::toggled, this, &TDlgTaskIrcut::OnEnable);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(16, 12, 16, 12);
  grid->addWidget(m_enable, 0, 0, 1, 4);
  grid->addWidget(label, 1, 0, 1, 4);
  grid->addWidget(m_start, 2, 0);
  grid->addWidget(new QLabel(QStringLiteral("-"), this), 2, 1);
  grid->addWidget(m_stop, 2, 2);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(3, 1);
}

void TDlgTaskIrcut::OnEnable(bool checked) {
  m_start->setEnabled(checked);
  m_stop->setEnabled(checked);
}

void TDlgTaskIrcut::ApplyTask() {
  // The task sets every camera's IR-cut mode: a device action.
  if (!CheckDeviceRight(this))
    return;
  const QString start = m_start->time().toString(QStringLiteral("HH:mm"));
  const QString stop = m_stop->time().toString(QStringLiteral("HH:mm"));
  // The refusal is the number of the text to show, with 0 for an accepted window; the check runs
  // whether or not the box is ticked.
  if (const int refusal = TimingWindowRefusal(start, stop)) {
    MyMessageBox::Show(GetLanText(refusal), QStringLiteral("warning:"));
    return;
  }
  const TIMING_TASK_OWNER& owner = GetTimingTaskOwner();
  if (owner.Save)
    owner.Save(m_enable->isChecked() ? 1 : 0, start, stop);
}

/*
 * Shows the clock in two read-only fields and sends it to the cameras. The timer writes the texts
 * to the fields and, under the mutex, to copies; the command reads only the copies, since it runs
 * on the worker's side and must not touch widgets.
 */
#include "devadmin/DlgBatchTimeSet.h"

#include "foundation/LanTable.h"
#include "platform/Clock.h"
#include "widgets/DialogLook.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TDlgBatchTimeSet::TDlgBatchTimeSet(QWidget* parent) : TDlgBatchPage(parent) {
  setObjectName(QStringLiteral("TDlgBatchTimeSet"));
  auto label = [this](int id, int text) {
    auto* l = CreateControl<QLabel>(Controls(), id);
    l->setText(GetLanText(text));
    return l;
  };
  m_date = CreateControl<QLineEdit>(Controls(), IDC_DATE);
  m_time = CreateControl<QLineEdit>(Controls(), IDC_TIME);
  for (QLineEdit* edit : {m_date, m_time}) {
    edit->setReadOnly(true);
    edit->setMinimumWidth(110);
  }
  auto* grid = new QGridLayout(Controls());
  grid->setContentsMargins(0, 0, 0, 4);
  grid->addWidget(label(16137, 11165), 0, 0, 1, 5);
  grid->addWidget(label(16133, 11163), 1, 0);
  grid->addWidget(m_date, 1, 1);
  grid->addWidget(label(1045, 11164), 1, 2);
  grid->addWidget(m_time, 1, 3);
  grid->setColumnStretch(4, 1);
  grid->addWidget(label(16136, 11171), 2, 0, 1, 5);
  // Fills the fields and the copies at once; the first tick comes a second later, and a run before
  // it would send empty texts.
  OnTimer(kTimerClock);
  SetTimer(kTimerClock, 1000);
}

// A running command uses the mutex and the copies, so it has to end before they are destroyed.
TDlgBatchTimeSet::~TDlgBatchTimeSet() { StopRun(); }

void TDlgBatchTimeSet::OnTimer(UINT_PTR) {
  const QDateTime now = Clock::instance().now();
  const QString date = CameraDateText(now);
  const QString time = CameraTimeText(now);
  m_date->setText(date);
  m_time->setText(time);
  std::lock_guard lock(m_mutex);
  m_sendDate = date;
  m_sendTime = time;
}

CBatchWorker::Command TDlgBatchTimeSet::MakeCommand() {
  return [this](const CAMERA_LOGIN& camera) {
    QString date, time;
    {
      // The lock covers only the copying: held during the request, it would block the timer for as
      // long as a camera takes to answer.
      std::lock_guard lock(m_mutex);
      date = m_sendDate;
      time = m_sendTime;
    }
    return SetDateTime(camera, date, time, kBatchCommandMs);
  };
}

QString TDlgBatchTimeSet::SuccessText() const { return GetLanText(11173); }
QString TDlgBatchTimeSet::FailureText() const { return GetLanText(11174); }

#pragma once
// The time page of the batch dialog (1686): the computer's date and time, shown and renewed every
// second, go to every ticked camera; each request takes the texts current when it is sent. A stop
// is seen after the request in flight, whose row then stays as it was.

#include "devadmin/DlgBatchPage.h"
#include "platform/TimerHost.h"

#include <mutex>

class QLineEdit;

class TDlgBatchTimeSet : public TDlgBatchPage, public TimerHost {
  Q_OBJECT

public:
  static constexpr UINT IDD = 1686;
  static constexpr int IDC_DATE = 16126;
  static constexpr int IDC_TIME = 16223;
  static constexpr UINT_PTR kTimerClock = 100;

  explicit TDlgBatchTimeSet(QWidget* parent = nullptr);
  ~TDlgBatchTimeSet() override;

  void OnTimer(UINT_PTR id) override;
  QLineEdit* DateEdit() const { return m_date; }
  QLineEdit* TimeEdit() const { return m_time; }

protected:
  CBatchWorker::Command MakeCommand() override;
  CBatchWorker::StopCheck StopCheck() const override {
    return CBatchWorker::StopCheck::AfterSend;
  }
  QString SuccessText() const override;
  QString FailureText() const override;

private:
  QLineEdit* m_date = nullptr;
  QLineEdit* m_time = nullptr;
  std::mutex m_mutex; // guards the copies the worker sends
  QString m_sendDate;
  QString m_sendTime;
};

#pragma once
// The IR-cut page of the batch dialog (1687): the mode chosen in the list goes to every ticked
// camera. A stop is seen before the next camera.

#include "devadmin/DlgBatchPage.h"

class QComboBox;

class TDlgBatchIRCUTSet : public TDlgBatchPage {
  Q_OBJECT

public:
  static constexpr UINT IDD = 1687;
  static constexpr int IDC_MODE = 16365;
  // The list position is the mode number.
  static constexpr int kModeTexts[] = {11167, 11168, 11169, 11170};

  explicit TDlgBatchIRCUTSet(QWidget* parent = nullptr);
  ~TDlgBatchIRCUTSet() override { StopRun(); }

  QComboBox* ModeList() const { return m_mode; }

protected:
  CBatchWorker::Command MakeCommand() override;
  CBatchWorker::StopCheck StopCheck() const override {
    return CBatchWorker::StopCheck::BeforeSend;
  }
  // The camera firmware's own words, as the page always showed them.
  QString SuccessText() const override { return QStringLiteral("设置成功"); }
  QString FailureText() const override { return QStringLiteral("设置失败"); }

private:
  QComboBox* m_mode = nullptr;
};

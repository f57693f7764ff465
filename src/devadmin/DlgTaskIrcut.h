#pragma once
// The IR-cut page of the timing-task dialog (1693): whether the task runs, and its day window.
// ApplyTask saves them through the task's owner (the main frame) when the window is sound.

#include "platform/WinTypes.h"

#include <QWidget>

class QCheckBox;
class QTimeEdit;

class TDlgTaskIrcut : public QWidget {
  Q_OBJECT

public:
  static constexpr UINT IDD = 1693;
  static constexpr int IDC_ENABLE = 1107;
  static constexpr int IDC_START = 16139;
  static constexpr int IDC_STOP = 16376;

  explicit TDlgTaskIrcut(QWidget* parent = nullptr);

  void OnEnable(bool checked);
  // Refuses a window whose stop is not later than its start; else saves it.
  void ApplyTask();

  QCheckBox* EnableBox() const { return m_enable; }
  QTimeEdit* StartEdit() const { return m_start; }
  QTimeEdit* StopEdit() const { return m_stop; }

private:
  QCheckBox* m_enable = nullptr;
  QTimeEdit* m_start = nullptr;
  QTimeEdit* m_stop = nullptr;
};

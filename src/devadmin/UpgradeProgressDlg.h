#pragma once
// The firmware-upgrade progress window (1736): a bar from 0 to 100, the percentage beside it and
// a status line. The configuration host creates it hidden and shows it while an upgrade runs;
// the percentages arrive as WM_UPGRADE_PROGRESS, posted from the device library's thread.

#include "platform/WindowMessages.h"

#include <QDialog>

class QLabel;
class QProgressBar;

// wParam: the percentage.
inline constexpr UINT WM_UPGRADE_PROGRESS = 11024;

class CUpgradeProgressDlg : public QDialog, public MessageTarget {
  Q_OBJECT

public:
  static constexpr UINT IDD = 1736;
  static constexpr int IDC_PROGRESS = 16128;
  static constexpr int IDC_PERCENT = 1324;

  explicit CUpgradeProgressDlg(QWidget* owner = nullptr);
  ~CUpgradeProgressDlg() override { DetachMessages(); }

  void SetRange();
  int GetRange() const { return m_upper; }
  void SetProgress(int percent);
  void SetTitle(const QString& text) { setWindowTitle(text); }
  void SetStatus(const QString& text);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  QProgressBar* Bar() const { return m_bar; }
  QLabel* Percent() const { return m_percent; }
  QLabel* Status() const { return m_status; }

private:
  QProgressBar* m_bar = nullptr;
  QLabel* m_percent = nullptr;
  QLabel* m_status = nullptr;
  int m_upper = 100;
};

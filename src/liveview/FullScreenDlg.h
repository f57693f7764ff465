#pragma once
// The full-screen host (dialog 304): a frameless window over the whole screen into which the video
// grid moves in full screen. Enter does nothing and the window's close (system menu, Alt+F4) is
// refused; Esc asks the owner to leave full screen, so the grid is never lost with the host.

#include "platform/WinTypes.h"

#include <QDialog>

#include <functional>

class CFullScreenDlg : public QDialog {
  Q_OBJECT

public:
  static constexpr UINT IDD = 304;

  explicit CFullScreenDlg(QWidget* parent = nullptr);

  // Shows the host over the screen of the given window (the primary one without); TRUE.
  BOOL ShowFullScreen(QWidget* near = nullptr);
  // Called on Esc.
  std::function<void()> OnCancel;

protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void accept() override {}
  void reject() override;
};

#pragma once
// CSplashWnd: the start-up picture, shown while the main frame builds itself when the command
// line asked for it. It fades in over 1200 ms, centred on the desktop, with a loading line and
// the program's version ("Verinfo.ini", [data] Version) drawn onto it, and goes on the first key
// or mouse press or half a second after the fade, once the user-interface thread is free again.
// Its timers run on the process clock.

#include "platform/TimerHost.h"
#include "platform/WinTypes.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class CSplashWnd : public QWidget, public TimerHost {
  Q_OBJECT

public:
  static constexpr UINT_PTR kHideTimer = 1;
  static constexpr UINT_PTR kFadeTimer = 2;
  static constexpr int kFadeMs = 1200;
  static constexpr int kFadeStepMs = 40;
  static constexpr int kHideDelayMs = 500;

  ~CSplashWnd() override;

  static void EnableSplashScreen(bool enable);
  // Creates and shows the splash over the owner when the flag is set and no splash exists.
  static void ShowSplashScreen(QWidget* owner);
  // A key press or a mouse button press hides a shown splash and is consumed (1); every other
  // event, or any event while no splash is up, is not (0).
  static int PreTranslateAppMessage(const QEvent* event);
  // Destroys the splash and repaints its owner at once.
  static void HideSplashScreen();
  static CSplashWnd* Current();

  // The window's shape: the client area less the pixels of colour magenta in the image's four
  // 6 x 6 corners.
  void SetRegionFromPicture(const QImage& image);
  // The picture with the loading line and the version, as the window shows it.
  QImage Compose() const;
  // The version of "Verinfo.ini" (program folder, else resource folder); empty without it.
  static QString ReadVersion();

protected:
  void paintEvent(QPaintEvent* event) override;
  void OnTimer(UINT_PTR id) override;

private:
  explicit CSplashWnd(QWidget* owner);
  void OnCreate();

  QImage m_picture;
  QString m_strPicturePath;
  QPointer<QWidget> m_owner;
  int m_nFadeSteps = 0;
};

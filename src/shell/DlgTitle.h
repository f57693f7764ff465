#pragma once
// The caption of the main window, which has none of its own: the program title, a running clock
// and the about, lock, minimise and close buttons. A press and moves over it drag the main window
// (it reports them to the main window, which moves itself).

#include "platform/TimerHost.h"
#include "widgets/ColorStatic.h"
#include "widgets/PngButton.h"
#include "widgets/ShowStaic.h"

#include <QDateTime>
#include <QImage>
#include <QWidget>

class CDlgTitle : public QWidget, public TimerHost {
public:
  static constexpr UINT IDD = 1698;
  static constexpr UINT IDC_LOCK = 16178;
  static constexpr UINT IDC_MIN = 16177;
  static constexpr UINT IDC_CLOSE = 1581;
  static constexpr UINT IDC_ABOUT = 1542;
  static constexpr UINT_PTR kClockTimer = 2024;
  static constexpr int kHeight = 30;

  explicit CDlgTitle(QWidget* parent = nullptr);
  ~CDlgTitle() override;

  BOOL OnInitDialog();
  void UpdateClock();
  void OnTimer(UINT_PTR id) override;

  void OnLock();
  void OnMinimize();
  void OnClose();
  void OnAbout();

  CPngButton& LockButton() { return m_lock; }
  CPngButton& MinButton() { return m_min; }
  CPngButton& CloseButton() { return m_close; }
  CPngButton& AboutButton() { return m_about; }
  CColorStatic& TitleText() { return m_title; }
  CColorStatic& ClockText() { return m_clock; }

protected:
  // The lock dialog in lock mode; tests replace it.
  virtual void RunLockDialog();
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

private:
  CPngButton m_lock;
  CPngButton m_min;
  CPngButton m_close;
  CPngButton m_about;
  CShowStaic m_buttonBg;
  CColorStatic m_title;
  CColorStatic m_clock;
  QImage m_background;
};

// The clock text: day-month-year in the Russian interface (language index 3), otherwise
// year-month-day.
QString FormatClockText(const QDateTime& at, int languageIndex);

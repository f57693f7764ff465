#pragma once
// CDlgInfo: the notification pop-up that slides up at the bottom-right corner of the screen with
// one line of text. It rises in 2-pixel steps every 5 ms, stays five seconds (longer while the
// mouse is over it) and sinks again in 2-pixel steps; the mouse over a sinking pop-up makes it
// rise again. The main frame owns the one instance; callers show their text with ShowInfo.
//
// The pop-up keeps its size; only its place changes: its top stands the shown height above the
// lower edge of the whole screen (not of the work area), so it rises over a task bar, at the
// right edge of the work area. It never takes a click: input goes through to what lies beneath,
// while the pointer over its rectangle still keeps it up. A fallen pop-up is hidden. Its timers
// run on the process clock.

#include "platform/TimerHost.h"
#include "platform/WinTypes.h"
#include "widgets/Picture.h"

#include <QDialog>
#include <QRect>
#include <QString>

class CColorStatic;
class QFont;

// The notice as the pop-up paints it in a box: at the largest size up to the font's own at which
// it fits, and a word wider than the box broken where it must be, so no line is cut at its sides.
struct NoticeFit {
  QString text;
  int pixelSize = 0;
};
NoticeFit FitNotice(const QString& text, const QFont& font, const QSize& box);

class CDlgInfo : public QDialog, public TimerHost {
  Q_OBJECT

public:
  static constexpr UINT IDD = 174;
  static constexpr UINT_PTR kStayTimer = 100;
  static constexpr UINT_PTR kRiseTimer = 101;
  static constexpr UINT_PTR kFallTimer = 102;
  static constexpr int kStepPixels = 2;
  static constexpr int kRiseMs = 5;
  static constexpr int kRiseAgainMs = 10;
  static constexpr int kStayMs = 5000;
  static constexpr int kFallMs = 5;
  static constexpr QSize kSize{260, 120};
  static constexpr int kCaptionHeight = 24;

  explicit CDlgInfo(QWidget* parent = nullptr);
  ~CDlgInfo() override;

  // Shows the message, and under it the second text (a detail such as a reason) when given.
  void ShowInfo(const QString& text, const QString& second = {});
  // Takes the pop-up off the screen at once and stops its timers.
  void HideNow();
  // TRUE when the picture loads; the pop-up then shows it until the next message.
  BOOL LoadPicture(const QString& path);

  int ShownHeight() const { return m_nShownHeight; }
  bool IsRising() const { return HasTimer(kRiseTimer); }
  bool IsStaying() const { return HasTimer(kStayTimer); }
  bool IsFalling() const { return HasTimer(kFallTimer); }
  // The client area below the caption, less 5 pixels left, top and right and 20 at the bottom.
  QRect PictureRect() const;
  // The message text (1155) or the second line (1193).
  QWidget* GetDlgItem(int id) const;

protected:
  void OnTimer(UINT_PTR id) override;
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Whether the mouse pointer is over the pop-up.
  virtual bool IsCursorOver() const;

private:
  void OnInitDialog();
  void OnRise();
  void OnStay();
  void OnFall();
  // To the shown height: at m_left, top above the screen's lower edge.
  void MoveToShownHeight();
  QRect ClientArea() const;

  QRect m_rcInit;
  int m_nShownHeight = 0;
  int m_left = 0; // the work area's right edge less the width, when the notice appeared
  CPicture m_picture;
  BOOL m_bHasPicture = FALSE;
  QString m_strPicturePath;
  CColorStatic* m_text = nullptr;
  CColorStatic* m_second = nullptr;
};

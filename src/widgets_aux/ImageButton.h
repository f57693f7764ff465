#pragma once
// A push button that draws itself: a background, a frame, an icon or a bitmap placed beside or
// above its text, the text and a focus rectangle, each after the button's state (idle, hovered,
// pressed, focused, disabled, checked). It can keep a check state of its own, show a tooltip,
// use its own cursor, open a link, or drop down an owner-drawn menu.
//
// Image B, when set, shows while the button is idle; image A in every other case. Bitmaps take
// white (A) or black (B) as their transparent colour. The button is also a message target for
// BM_SETSTYLE, BM_SETCHECK, BM_GETCHECK and WM_GETDLGCODE.

#include "platform/WinTypes.h"
#include "platform/WindowMessages.h"
#include "widgets_aux/BitmapMenu.h"

#include <QCursor>
#include <QImage>
#include <QPushButton>

#include <optional>

inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_SETSTYLE = 0x00F4;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr UINT BS_DEFPUSHBUTTON = 0x0001;
inline constexpr UINT BS_CHECKBOX = 0x0002;
inline constexpr UINT BS_OWNERDRAW = 0x000B;
inline constexpr int kGreyCopy = -2; // icon B as a grey copy of icon A

// Where the image goes: PlaceImage moves the image rectangle (which starts as the item
// rectangle) and the caption rectangle.
struct ImagePlacement {
  QRect image;
  QRect caption;
};
ImagePlacement PlaceImage(int placement, QSize image, bool hasTitle, const QRect& item,
                          const QRect& caption, bool shiftPressed);
// The colour with every channel moved by the same amount, cut so that none leaves 0..255.
COLORREF ShiftColour(COLORREF colour, int offset);
// The grey of a pixel, as the grey icon copy makes it.
int GreyOf(QRgb pixel);

class CImageButton : public QPushButton, public MessageTarget {
  Q_OBJECT

public:
  enum StateColour { BackHot = 0, TextHot, BackIdle, TextIdle, BackFocus, TextFocus };

  explicit CImageButton(QWidget* parent = nullptr);
  ~CImageButton() override;

  // Takes the style of the template button the object is attached to.
  void PreSubclassWindow(UINT style);

  int SetBitmapFromResource(UINT id);
  int SetImageBitmaps(const QImage& bitmapA, const QImage& bitmapB = {});
  int SetImageIcons(const QImage& iconA, const QImage& iconB = {}, bool greyB = false);
  int SetIconsFromResource(int iconA, int iconB = 0);
  int SetFlatLook(bool flat, bool repaint = true);
  int SetImagePlacement(int placement, bool repaint = true);
  int SetCheckState(bool checked);
  bool GetCheckState() const { return m_checkState; }
  int ResetColours();
  int SetStateColour(int index, COLORREF colour, bool repaint = true);
  int GetStateColour(int index, COLORREF* colour) const;
  int ShiftStateColour(int index, int offset, bool repaint = true);
  int SetTrackWhenInactive(bool track);
  int SetCursorFromResource(UINT id, bool repaint = true);
  int SetFlatBorder(bool on, bool repaint = true);
  int SetFocusRectOnFlat(bool on, bool repaint = true);
  int SetTooltip(const QString* text, bool activate = true);
  int SetTooltipFromResource(int textId, bool activate = true);
  int EnableTooltip(bool activate);
  bool IsDefaultButton() const { return m_default; }
  int SetTransparentBackground(bool repaint = true);
  int SetLink(const QString& link);
  int AttachMenu(UINT menuId, int drawMode, HWND receiver, UINT toolbarId = 0, int imageWidth = 16,
                 int imageHeight = 15, COLORREF toolbarBackground = RGB(192, 192, 192),
                 bool repaint = true);

  bool IsHovered() const { return m_hovered; }
  bool IsMenuShown() const { return m_menuShown; }
  bool HasTooltipTool() const { return m_tooltipTool.has_value(); }
  CBitmapMenu& Menu() { return m_menu; }
  // The images drawn in the state, after the rule of images A and B.
  const QImage* ShownBitmap(bool pressed, bool hovered) const;
  const QImage* ShownIcon(bool pressed, bool hovered) const;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

  virtual int PaintBackground(QPainter* painter, const QRect& rect);
  virtual int PaintFrame(QPainter* painter, const QRect& rect);

private:
  struct Image {
    QImage image;
    bool set() const { return !image.isNull(); }
  };
  void releaseImages();
  void repaintIf(bool repaint);
  void cancelHover();
  void onClicked();
  void paintParentBackground(QPainter* painter);
  void createTooltip();
  void applyTooltip();

  bool m_flat = true;
  bool m_hovered = false;
  bool m_transparent = false;
  bool m_pressed = false;
  bool m_focused = false;
  bool m_disabled = false;
  bool m_default = false;
  bool m_checkMode = false;
  int m_placement = 0;
  bool m_flatFrame = true;
  bool m_flatFocus = false;
  COLORREF m_colours[6] = {};
  HWND m_menuReceiver;
  bool m_menuShown = false;
  CBitmapMenu m_menu;
  std::optional<QCursor> m_cursor;
  bool m_tooltipCreated = false;
  std::optional<QString> m_tooltipTool;
  bool m_tooltipActive = false;
  QImage m_backgroundCopy;
  bool m_trackWhenInactive = true;
  bool m_checkState = false;
  QString m_link;
  Image m_icons[2];
  Image m_bitmaps[2];
};

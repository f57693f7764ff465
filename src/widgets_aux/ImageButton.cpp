/*
 * Keeps a button's settings and state and paints the whole button from them. The setters store
 * their value and, where painting depends on it, ask for a repaint; they return 0, or 1 after a
 * failed load and 3, 4 or 5 for a refused argument. Move, leave, focus and window events switch
 * m_hovered, on a flat button only. paintEvent works out pressed, focused and disabled anew, then
 * draws background, frame, image, text and focus rectangle in that order, so later steps lie on
 * top. A click goes to onClicked, which serves check mode first, then the menu, then the link.
 */
#include "widgets_aux/ImageButton.h"

#include "widgets_aux/NumberedResources.h"
#include "widgets_aux/SysColors.h"

#include "foundation/LanTable.h"
#include "widgets/MyMenu.h"
#include "widgets/PaintHelpers.h"
#include "widgets/TransparentBitmap.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <algorithm>

// Only the top-left corner of the returned image rectangle is the image's place; its right and
// bottom edges stay the item's, apart from the pressed shift. For a 100 by 30 item at the origin,
// a 16 by 16 image and a title, placement 0 gives the corner (3, 7) and moves the caption's left
// edge from 0 to 19.
ImagePlacement PlaceImage(int placement, QSize image, bool hasTitle, const QRect& item,
                          const QRect& caption, bool shiftPressed) {
  // Edges as the item rectangle gives them: right and bottom exclusive.
  int l = item.left(), t = item.top();
  const int r = item.right() + 1, b = item.bottom() + 1;
  int cl = caption.left(), ct = caption.top(), cr = caption.right() + 1;
  const int cb = caption.bottom() + 1;
  const int w = image.width(), h = image.height();
  bool centreVertically = true;
  switch (placement) {
  case 0:
    if (hasTitle) {
      l += 3;
      cl += w + 3;
    } else {
      l += (r - l - w) / 2;
    }
    break;
  case 1:
    l += (r - l - w) / 2;
    // Above a title the image sits 3 pixels from the top and the caption starts one image height
    // lower; vertical centring is off because it would move the image away from there.
    if (hasTitle) {
      t = 3;
      ct += h;
      centreVertically = false;
    }
    break;
  case 2:
    // With the same 100 pixels and width 16, the image starts at 81 and the caption runs from 3 up
    // to 81, exclusive. cl is overwritten last because the new cr is worked out from its old
    // value.
    if (hasTitle) {
      l = item.width() - w - 3;
      cr = cr - cl - w - 3;
      cl = 3;
    } else {
      l += (r - l - w) / 2;
      centreVertically = false;
    }
    break;
  default: break;
  }
  if (centreVertically)
    t += (b - t - h) / 2;
  QRect placed(QPoint(l, t), QPoint(r - 1, b - 1));
  if (shiftPressed)
    placed.translate(1, 1);
  return {placed, QRect(QPoint(cl, ct), QPoint(cr - 1, cb - 1))};
}

// The channel with the least room limits the move for all three, which keeps their differences:
// (250, 100, 0) moved by 20 has room for only 5 in red and becomes (255, 105, 5).
COLORREF ShiftColour(COLORREF colour, int offset) {
  const int ch[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
  int amount = offset;
  for (int c : ch)
    amount = offset >= 0 ? std::min(amount, 255 - c) : std::max(amount, -c);
  return RGB(ch[0] + amount, ch[1] + amount, ch[2] + amount);
}

// The fraction is cut, not rounded: pure red gives 76.245 and so 76.
int GreyOf(QRgb p) { return int(0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p)); }

namespace {

QImage greyCopy(const QImage& icon) {
  QImage out = icon.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = out.pixel(x, y);
      // Black is skipped because its grey is black again; the other pixels keep their alpha, so
      // transparent parts stay transparent.
      if ((p & 0xFFFFFFu) != 0) {
        const int g = GreyOf(p);
        out.setPixel(x, y, qRgba(g, g, g, qAlpha(p)));
      }
    }
  return out;
}

// The image is first flattened onto opaque white, so its transparent pixels reach PaintEmbossedDib
// as white.
void drawDisabled(QPainter* painter, QPoint at, const QImage& image) {
  QImage work(image.size(), QImage::Format_ARGB32);
  work.fill(Qt::white);
  QPainter p(&work);
  p.drawImage(0, 0, image);
  p.end();
  CBitmapMenu::PaintEmbossedDib(painter, at, work);
}

} // namespace

CImageButton::CImageButton(QWidget* parent) : QPushButton(parent) {
  // Without tracking, Qt sends move events only while a mouse button is held, and hovering would
  // go unnoticed.
  setMouseTracking(true);
  ResetColours();
  connect(this, &QAbstractButton::clicked, this, &CImageButton::onClicked);
}

CImageButton::~CImageButton() {
  DetachMessages();
  releaseImages();
  m_menu.DestroyMenu();
}

void CImageButton::PreSubclassWindow(UINT style) {
  const UINT low = style & 0xFFFF;
  m_checkMode = (low & BS_CHECKBOX) != 0;
  // The low five bits hold the button type. A style of another type leaves m_default as it was;
  // only BM_SETSTYLE can clear it.
  if ((low & 0x1F) == BS_DEFPUSHBUTTON)
    m_default = true;
  setDefault(m_default);
}

void CImageButton::repaintIf(bool repaint) {
  if (repaint)
    update();
}

void CImageButton::releaseImages() {
  for (Image& i : m_icons)
    i = {};
  for (Image& i : m_bitmaps)
    i = {};
}

int CImageButton::SetBitmapFromResource(UINT id) {
  return SetImageBitmaps(LoadImageResource(ResourceKind::Bitmap, id));
}

// Bitmaps and icons exclude each other, since either setter releases both pairs first. B is stored
// only together with A, so a null A simply leaves the button without an image.
int CImageButton::SetImageBitmaps(const QImage& bitmapA, const QImage& bitmapB) {
  releaseImages();
  if (!bitmapA.isNull()) {
    m_bitmaps[0].image = WithTransparentColor(bitmapA, qRgb(255, 255, 255));
    if (!bitmapB.isNull())
      m_bitmaps[1].image = WithTransparentColor(bitmapB, qRgb(0, 0, 0));
  }
  update();
  return 0;
}

int CImageButton::SetImageIcons(const QImage& iconA, const QImage& iconB, bool greyB) {
  releaseImages();
  if (!iconA.isNull()) {
    m_icons[0].image = iconA.convertToFormat(QImage::Format_ARGB32);
    // The grey copy wins over iconB when both are asked for.
    if (greyB)
      m_icons[1].image = greyCopy(iconA);
    else if (!iconB.isNull())
      m_icons[1].image = iconB.convertToFormat(QImage::Format_ARGB32);
  }
  update();
  return 0;
}

int CImageButton::SetIconsFromResource(int iconA, int iconB) {
  const QImage a = iconA > 0 ? LoadImageResource(ResourceKind::Icon, UINT(iconA)) : QImage();
  const QImage b = iconB > 0 ? LoadImageResource(ResourceKind::Icon, UINT(iconB)) : QImage();
  return SetImageIcons(a, b, iconB == kGreyCopy);
}

int CImageButton::SetFlatLook(bool flat, bool repaint) {
  m_flat = flat;
  repaintIf(repaint);
  return 0;
}

int CImageButton::SetImagePlacement(int placement, bool repaint) {
  if (placement < 0 || placement > 2)
    return 4;
  m_placement = placement;
  repaintIf(repaint);
  return 0;
}

int CImageButton::SetCheckState(bool checked) {
  // Outside check mode the call changes nothing and still returns 0.
  if (m_checkMode) {
    m_checkState = checked;
    update();
  }
  return 0;
}

int CImageButton::ResetColours() {
  const COLORREF face = QColorToColorRef(GetSysColor(COLOR_BTNFACE));
  const COLORREF text = QColorToColorRef(GetSysColor(COLOR_BTNTEXT));
  // StateColour alternates background and text, so even indexes take the face colour and odd ones
  // the text colour.
  for (int i = 0; i < 6; ++i)
    m_colours[i] = i % 2 == 0 ? face : text;
  return 0;
}

int CImageButton::SetStateColour(int index, COLORREF colour, bool repaint) {
  if (index < 0 || index > 5)
    return 3;
  m_colours[index] = colour;
  repaintIf(repaint);
  return 0;
}

int CImageButton::GetStateColour(int index, COLORREF* colour) const {
  if (index < 0 || index > 5)
    return 3;
  *colour = m_colours[index];
  return 0;
}

int CImageButton::ShiftStateColour(int index, int offset, bool repaint) {
  if (index < 0 || index > 5)
    return 3;
  if (offset < -255 || offset > 255)
    return 5;
  // Shifts build on the present colour, so a shift that was cut short is not undone by its
  // opposite: a grey of 250 goes up by 20 to 255, then down by 20 to 235.
  m_colours[index] = ShiftColour(m_colours[index], offset);
  repaintIf(repaint);
  return 0;
}

int CImageButton::SetTrackWhenInactive(bool track) {
  m_trackWhenInactive = track;
  return 0;
}

int CImageButton::SetCursorFromResource(UINT id, bool repaint) {
  // The old cursor goes before the new one is loaded, so a failed load leaves the button without a
  // cursor of its own, just as id 0 does.
  m_cursor.reset();
  unsetCursor();
  if (id != 0) {
    const QImage image = LoadImageResource(ResourceKind::Cursor, id);
    if (image.isNull())
      return 1;
    m_cursor = QCursor(QPixmap::fromImage(image));
    setCursor(*m_cursor);
  }
  repaintIf(repaint);
  return 0;
}

int CImageButton::SetFlatBorder(bool on, bool repaint) {
  m_flatFrame = on;
  repaintIf(repaint);
  return 0;
}

int CImageButton::SetFocusRectOnFlat(bool on, bool repaint) {
  m_flatFocus = on;
  repaintIf(repaint);
  return 0;
}

void CImageButton::createTooltip() {
  if (m_tooltipCreated)
    return;
  m_tooltipCreated = true;
  m_tooltipActive = false;
}

void CImageButton::applyTooltip() {
  // An empty string takes the tooltip away in Qt, while m_tooltipTool keeps the text for a later
  // EnableTooltip(true).
  setToolTip(m_tooltipActive && m_tooltipTool ? *m_tooltipTool : QString());
}

int CImageButton::SetTooltip(const QString* text, bool activate) {
  if (!text)
    return 0;
  // This must come before the flag is set: its first run clears m_tooltipActive and would switch
  // the new tooltip off again.
  createTooltip();
  m_tooltipTool = *text;
  m_tooltipActive = activate;
  applyTooltip();
  return 0;
}

int CImageButton::SetTooltipFromResource(int textId, bool activate) {
  const QString text = GetLanText(textId);
  if (!text.isEmpty())
    SetTooltip(&text, activate);
  return 0;
}

int CImageButton::EnableTooltip(bool activate) {
  if (m_tooltipTool) {
    m_tooltipActive = activate;
    applyTooltip();
  }
  return 0;
}

int CImageButton::SetTransparentBackground(bool repaint) {
  m_transparent = true;
  // Dropping the copy makes the next paint take a fresh one from the parent.
  m_backgroundCopy = QImage();
  repaintIf(repaint);
  return 0;
}

int CImageButton::SetLink(const QString& link) {
  m_link = link.left(259);
  return 0;
}

int CImageButton::AttachMenu(UINT menuId, int drawMode, HWND receiver, UINT toolbarId,
                             int imageWidth, int imageHeight, COLORREF toolbarBackground,
                             bool repaint) {
  // The old menu is given up before anything is loaded, so after a failure the button has no menu
  // and no receiver, and a click falls through to the link.
  m_menu.DestroyMenu();
  m_menuReceiver = {};
  m_menuShown = false;
  if (menuId != 0) {
    CBitmapMenu::SetDrawModes(drawMode, drawMode);
    if (!m_menu.LoadMenu(menuId))
      return 1;
    if (toolbarId != 0) {
      m_menu.SetToolbarBackground(toolbarBackground);
      m_menu.SetImageSize(imageWidth, imageHeight);
      if (!m_menu.LoadToolbarImages(toolbarId)) {
        m_menu.DestroyMenu();
        return 1;
      }
    }
    m_menuReceiver = receiver;
  }
  repaintIf(repaint);
  return 0;
}

const QImage* CImageButton::ShownBitmap(bool pressed, bool hovered) const {
  // Hovering ends the idle state only outside check mode; a check button swaps images by its
  // pressed look alone. With no B set, A is shown in both cases.
  const bool idle = m_checkMode ? !pressed : !pressed && !hovered;
  if (!m_bitmaps[0].set())
    return nullptr;
  return idle && m_bitmaps[1].set() ? &m_bitmaps[1].image : &m_bitmaps[0].image;
}

const QImage* CImageButton::ShownIcon(bool pressed, bool hovered) const {
  const bool idle = m_checkMode ? !pressed : !pressed && !hovered;
  if (!m_icons[0].set())
    return nullptr;
  return idle && m_icons[1].set() ? &m_icons[1].image : &m_icons[0].image;
}

LRESULT CImageButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case BM_SETSTYLE:
    // Type 0 is a plain push button and clears the default flag; types other than these two leave
    // it alone. A nonzero lParam asks for a redraw.
    if ((wParam & 0x1F) == BS_DEFPUSHBUTTON)
      m_default = true;
    else if ((wParam & 0x1F) == 0)
      m_default = false;
    setDefault(m_default);
    if (lParam)
      update();
    return 0;
  // Both 1 (checked) and 2 (indeterminate) count as checked, as the button knows just two states.
  case BM_SETCHECK: SetCheckState(wParam == 1 || wParam == 2); return 0;
  case BM_GETCHECK: return m_checkState;
  case WM_GETDLGCODE: return DLGC_BUTTON | (m_default ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
  default: return 0;
  }
}

// --- events -------------------------------------------------------------------------------

bool CImageButton::event(QEvent* event) {
  createTooltip();
  // The stored parent background was painted with the old palette, so it has to be taken again.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
    m_backgroundCopy = QImage();
  return QPushButton::event(event);
}

void CImageButton::mouseMoveEvent(QMouseEvent* event) {
  QPushButton::mouseMoveEvent(event);
  // While the left button is held, a hover can end but not begin: a press dragged out and back in
  // does not light the button up until it is released.
  if ((event->buttons() & Qt::LeftButton) && !m_hovered)
    return;
  if (!m_flat)
    return;
  // activeWindow() is null when no window of the application is active, so hovering then works
  // only if m_trackWhenInactive allows it.
  const bool active = m_trackWhenInactive || QApplication::activeWindow() != nullptr;
  if (active && rect().contains(event->position().toPoint())) {
    if (!m_hovered) {
      m_hovered = true;
      update();
    }
  } else {
    cancelHover();
  }
}

void CImageButton::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePressEvent(event); // a double click is a second press
}

void CImageButton::cancelHover() {
  if (m_flat && m_hovered) {
    m_hovered = false;
    update();
  }
}

void CImageButton::leaveEvent(QEvent* event) {
  QPushButton::leaveEvent(event);
  cancelHover();
}

void CImageButton::focusOutEvent(QFocusEvent* event) {
  QPushButton::focusOutEvent(event);
  cancelHover();
}

void CImageButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  // Disabling the button or deactivating its window ends the hover at once, without waiting for a
  // mouse move.
  if ((event->type() == QEvent::EnabledChange && !isEnabled()) ||
      (event->type() == QEvent::ActivationChange && !isActiveWindow()))
    cancelHover();
}

void CImageButton::onClicked() {
  setFocus(Qt::MouseFocusReason);
  if (m_checkMode) {
    m_checkState = !m_checkState;
    update();
    return;
  }
  if (CBitmapMenu* popup = m_menu.SubMenu(0)) {
    // exec blocks until the menu closes, so repaint() draws the pressed look at once; m_menuShown
    // is what keeps paintEvent showing it meanwhile.
    m_menuShown = true;
    repaint();
    // QRect's bottom row is still inside the button, so one pixel more puts the menu directly
    // below it.
    const QAction* chosen = popup->exec(mapToGlobal(rect().bottomLeft() + QPoint(0, 1)));
    m_menuShown = false;
    repaint();
    // The command id is the low 16 bits of the action's data. A dismissed menu or an action with
    // data 0 sends nothing.
    if (chosen && chosen->data().toULongLong() != 0)
      PostMessage(m_menuReceiver, WM_COMMAND, WPARAM(chosen->data().toULongLong() & 0xFFFF), 0);
    return;
  }
  if (!m_link.isEmpty())
    QDesktopServices::openUrl(QUrl::fromUserInput(m_link));
}

// --- painting -----------------------------------------------------------------------------

int CImageButton::PaintBackground(QPainter* painter, const QRect& rect) {
  const int index = m_hovered || m_pressed ? BackHot : m_focused ? BackFocus : BackIdle;
  painter->fillRect(rect, ColorRefToQColor(m_colours[index]));
  return 0;
}

int CImageButton::PaintFrame(QPainter* painter, const QRect& rect) {
  const QColor shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  // Swapping the light and dark edges turns the raised frame into a sunken one.
  if (m_pressed)
    Draw3dRect(painter, rect, shadow, light);
  else
    Draw3dRect(painter, rect, light, shadow);
  return 0;
}

void CImageButton::paintParentBackground(QPainter* painter) {
  QWidget* parent = parentWidget();
  if (m_backgroundCopy.isNull() && parent) {
    m_backgroundCopy = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    m_backgroundCopy.fill(Qt::transparent);
    // The region picks the part of the parent under this button. Without the DrawChildren flag the
    // parent's children are left out, so this button is not rendered into its own background.
    parent->render(&m_backgroundCopy, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
  }
  painter->drawImage(0, 0, m_backgroundCopy);
}

void CImageButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect item = rect();
  const bool selected = isDown();
  // A button looks pressed while held down, while checked in check mode, or while its menu is
  // open. PaintBackground and PaintFrame read these members, so they must be set before either
  // runs.
  m_pressed = selected || (m_checkMode && m_checkState) || (!m_checkMode && m_menuShown);
  m_focused = hasFocus();
  m_disabled = !isEnabled();
  QRect work = item;
  if (!m_flat && (m_focused || m_default)) {
    Draw3dRect(&p, work, Qt::black, Qt::black);
    work.adjust(1, 1, -1, -1);
  }
  if (m_transparent)
    paintParentBackground(&p);
  else
    PaintBackground(&p, work);
  if (m_pressed) {
    if (!m_flat)
      Draw3dRect(&p, work, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
    else if (m_flatFrame)
      PaintFrame(&p, work);
  } else if (!m_flat) {
    // r and b are exclusive edges. The light lines come first and the dark ones after, so the dark
    // ones win in the corners they share.
    const int l = work.left(), t = work.top(), r = work.right() + 1, b = work.bottom() + 1;
    p.fillRect(l, t, 1, b - t, GetSysColor(COLOR_BTNHIGHLIGHT));
    p.fillRect(l, t, r - l, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    p.fillRect(l + 1, t + 1, 1, b - t - 2, GetSysColor(COLOR_3DLIGHT));
    p.fillRect(l + 1, t + 1, r - l - 2, 1, GetSysColor(COLOR_3DLIGHT));
    p.fillRect(l, b - 1, r - l - 1, 1, GetSysColor(COLOR_3DDKSHADOW));
    p.fillRect(r - 1, t, 1, b - t, GetSysColor(COLOR_3DDKSHADOW));
    p.fillRect(l + 1, b - 2, r - l - 3, 1, GetSysColor(COLOR_BTNSHADOW));
    p.fillRect(r - 2, t + 1, 1, b - t - 2, GetSysColor(COLOR_BTNSHADOW));
  } else if (m_hovered && m_flatFrame) {
    PaintFrame(&p, work);
  }

  const QString title = text();
  QRect caption = item;
  // A check button that stays down keeps its image and text in place; only a plain press moves
  // them by a pixel.
  const bool shift = m_pressed && !m_checkMode;
  auto drawImage = [&](const QImage* image) {
    if (!image)
      return;
    const ImagePlacement at =
        PlaceImage(m_placement, image->size(), !title.isEmpty(), item, caption, shift);
    // The narrowed caption is kept for the text below. At most one of the two calls draws, because
    // the setters hold either icons or bitmaps.
    caption = at.caption;
    if (m_disabled)
      drawDisabled(&p, at.image.topLeft(), *image);
    else
      p.drawImage(at.image.topLeft(), *image);
  };
  drawImage(ShownIcon(m_pressed, m_hovered));
  drawImage(ShownBitmap(m_pressed, m_hovered));

  if (!title.isEmpty()) {
    if (shift)
      caption.translate(1, 1);
    const int flags = Qt::TextWordWrap | Qt::AlignHCenter;
    // The wrapped text is measured first and then centred by hand in both directions: a text 16
    // high in a caption 30 high starts 7 pixels down.
    QRect measured = p.fontMetrics().boundingRect(caption, flags, title);
    measured.moveTo(caption.left() + (caption.width() - measured.width()) / 2,
                    caption.top() + (caption.height() - measured.height()) / 2);
    if (m_disabled) {
      // The light copy, one pixel right and down, must come first so that the dark text covers it
      // and looks engraved.
      p.setPen(GetSysColor(COLOR_BTNHIGHLIGHT));
      p.drawText(measured.translated(1, 1), flags, title);
      p.setPen(GetSysColor(COLOR_BTNSHADOW));
      p.drawText(measured, flags, title);
    } else {
      p.setPen(ColorRefToQColor(m_colours[m_hovered || m_pressed ? TextHot : TextIdle]));
      p.drawText(measured, flags, title);
    }
  }
  if (m_focused && !(m_flat && !m_flatFocus)) {
    QPen dots(GetSysColor(COLOR_BTNTEXT), 1, Qt::DotLine);
    p.setPen(dots);
    p.setBrush(Qt::NoBrush);
    // drawRect's outline reaches one pixel past the rectangle's right and bottom, so 4 there
    // leaves the same gap of 3 as on the left and top.
    p.drawRect(work.adjusted(3, 3, -4, -4));
  }
}

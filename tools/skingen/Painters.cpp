/*
 * Paints each image of the skin from its manifest entry. RenderSkinImage picks a painter by the
 * entry's kind, and that painter picks colours and shapes by its style. Button strips and skinned
 * panels share paintButtonFrame, which draws one button in one state, so both look alike. Icons
 * come from DrawGlyph, and the main colours from the palette shared with the application. A
 * failure travels upwards as a null image, with the reason in the error string.
 */
#include "Painters.h"

#include "Glyphs.h"
#include "widgets/SkinPalette.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace {

// The console palette (shared with the application style): dark slate surfaces, one calm blue
// accent, light chips for dark text.
namespace Ink {
const QColor Accent(SkinPalette::Accent);
const QColor AccentDeep(SkinPalette::AccentDeep);
const QColor Text(SkinPalette::Text);
const QColor Muted(SkinPalette::Muted);
const QColor Line(SkinPalette::Line);
const QColor Window(SkinPalette::Window);
const QColor WindowDeep(SkinPalette::WindowDeep);
const QColor Caption(SkinPalette::Caption);
const QColor Frame(SkinPalette::Frame);
const QColor Base(SkinPalette::Base);
// The key colour behind slider thumbs and calendar arrows: what still has exactly this colour
// counts as background.
const QColor Magenta(255, 0, 255);
// The background behind the tree images of the "imagelist" style.
const QColor ImageListMask(205, 205, 207);
} // namespace Ink

// The order matters twice: it is the order of the frames in a button strip, and skinPanel's list
// of state names is matched to it by position.
enum Frame { Normal, Hover, Down, Disabled };

constexpr double kDialogCaption = SkinPalette::CaptionHeight;

// The colours of one button state: a gradient from top to bottom, the outline, and the icon.
struct Face {
  QColor top, bottom, border, glyph;
};

QFont font(int pixels, bool bold) {
  QFont f(QStringLiteral("DejaVu Sans"));
  // The size is set in pixels, not points, so text comes out equally large whatever the screen
  // resolution.
  f.setPixelSize(pixels);
  f.setBold(bold);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

QImage blank(QSize size, const QColor& fill = Qt::transparent) {
  // A new QImage holds undefined pixels, so it is filled at once. Premultiplied alpha is the
  // format QPainter blends into fastest.
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(fill);
  return image;
}

void verticalGradient(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.fillRect(r, g);
}

void roundedFace(QPainter& p, const QRectF& r, const Face& f, double radius) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, f.top);
  g.setColorAt(1, f.bottom);
  p.setPen(QPen(f.border, 1));
  p.setBrush(g);
  // Moving the rectangle in by half a pixel puts the one-pixel outline on pixel centres. From x =
  // 0 the line runs along 0.5 and fills column 0; at 0 it would be smeared over two columns.
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// Dark icon buttons: the resting face is quiet, hover lifts it, pressed or checked lights it up.
Face pillFace(Frame f) {
  switch (f) {
  case Normal:
    return {QColor(0x30, 0x37, 0x41), QColor(0x27, 0x2d, 0x35), QColor(0x3d, 0x46, 0x52),
            QColor(0xc9, 0xd2, 0xdc)};
  case Hover:
    return {QColor(0x3b, 0x44, 0x51), QColor(0x31, 0x39, 0x44), QColor(0x5b, 0x9b, 0xd5),
            Qt::white};
  case Down:
    return {QColor(0x2f, 0x84, 0xc0), QColor(0x21, 0x62, 0x91), QColor(0x63, 0xb3, 0xec),
            Qt::white};
  case Disabled:
    return {QColor(0x25, 0x29, 0x2f), QColor(0x22, 0x26, 0x2b), QColor(0x2e, 0x34, 0x3b),
            QColor(0x5a, 0x62, 0x6c)};
  }
  return {};
}

// Tabs and chips as dark as the theme: their captions are written light on them; the selected
// tab is lifted by its accent edge.
Face tabFace(Frame f) {
  switch (f) {
  case Normal:
    return {QColor(0x2c, 0x33, 0x3c), QColor(0x25, 0x2b, 0x33), QColor(0x3d, 0x46, 0x52),
            QColor(0xc9, 0xd2, 0xdc)};
  case Hover:
    return {QColor(0x37, 0x40, 0x4b), QColor(0x2f, 0x37, 0x41), QColor(0x5b, 0x9b, 0xd5),
            Qt::white};
  // The selected tab has the accent as its border, and paintButtonFrame adds a line of the same
  // colour at its top.
  case Down: return {QColor(0x3a, 0x48, 0x58), QColor(0x30, 0x3c, 0x4a), Ink::Accent, Qt::white};
  case Disabled:
    return {QColor(0x25, 0x29, 0x2f), QColor(0x22, 0x26, 0x2b), QColor(0x2e, 0x34, 0x3b),
            QColor(0x5a, 0x62, 0x6c)};
  }
  return {};
}

// Accent buttons that carry white captions.
Face actionFace(Frame f) {
  switch (f) {
  case Normal:
    return {QColor(0x35, 0x86, 0xbf), QColor(0x29, 0x6c, 0x9c), QColor(0x4d, 0x9b, 0xd3),
            Qt::white};
  case Hover:
    return {QColor(0x42, 0x97, 0xd2), QColor(0x33, 0x7e, 0xb2), QColor(0x8a, 0xc8, 0xf2),
            Qt::white};
  case Down:
    return {QColor(0x22, 0x5a, 0x82), QColor(0x1d, 0x4e, 0x71), QColor(0x2f, 0x7f, 0xb5),
            Qt::white};
  case Disabled:
    return {QColor(0x5d, 0x68, 0x74), QColor(0x53, 0x5d, 0x68), QColor(0x66, 0x71, 0x7d),
            QColor(0xa0, 0xa8, 0xb2)};
  }
  return {};
}

// Glyph-only buttons on a dark strip (title bar, preview windows): no face until touched.
Face flatFace(Frame f, bool danger) {
  switch (f) {
  // The fully transparent top colour is also a signal: paintButtonFrame then leaves out the face
  // and draws the icon alone.
  case Normal: return {Qt::transparent, Qt::transparent, Qt::transparent, QColor(0xaa, 0xb4, 0xc0)};
  case Hover:
    // The danger colours turn the button red under the pointer; paintButtonFrame asks for them
    // when the icon is "close".
    return danger ? Face{QColor(0xc8, 0x45, 0x3a), QColor(0xb0, 0x39, 0x2f),
                         QColor(0xd8, 0x5a, 0x4f), Qt::white}
                  : Face{QColor(0x3a, 0x43, 0x4e), QColor(0x32, 0x3a, 0x44),
                         QColor(0x4a, 0x54, 0x60), Qt::white};
  case Down:
    return danger ? Face{QColor(0x96, 0x2d, 0x25), QColor(0x86, 0x28, 0x21),
                         QColor(0xb0, 0x39, 0x2f), Qt::white}
                  : Face{QColor(0x2f, 0x84, 0xc0), QColor(0x21, 0x62, 0x91),
                         QColor(0x63, 0xb3, 0xec), Qt::white};
  case Disabled:
    return {Qt::transparent, Qt::transparent, Qt::transparent, QColor(0x4b, 0x53, 0x5d)};
  }
  return {};
}

double glyphSide(QSize frame) { return std::min(frame.width(), frame.height()) * 0.62; }

QRectF centredBox(const QRectF& r, double side) {
  return QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
}

// Draws one state of one button into r. The style sets the face colours, the corner radius, the
// part of r the face covers and the icon's box; the common steps below then paint face, highlights
// and icon in that order. Returns false with a reason for an unknown style or icon.
bool paintButtonFrame(QPainter& p, const ImageEntry& e, const QRectF& r, Frame f, QString* error) {
  const QString& style = e.style;
  Face face;
  double radius = 4;
  QRectF faceRect = r;
  QRectF glyphBox = centredBox(r, glyphSide(e.size));
  if (style == "pill") {
    face = pillFace(f);
  } else if (style == "card") {
    // The face keeps clear of the frame's left 20 pixels, so that a caption centred 10 pixels
    // right of the button's centre stands under the glyph.
    face = pillFace(f);
    // In a frame 100 wide the face covers 20 to 100, so its centre and the icon's lie at 60, ten
    // right of the frame's centre. The icon box has to be worked out again for the narrower face.
    faceRect = r.adjusted(20, 0, 0, 0);
    glyphBox = centredBox(faceRect, glyphSide(e.size));
  } else if (style == "tab") {
    face = tabFace(f);
    radius = 3;
  } else if (style == "action") {
    face = actionFace(f);
    radius = 5;
  } else if (style == "chip") {
    face = tabFace(f);
    // A fixed 14-pixel icon at the left edge leaves the rest of the chip free for its caption.
    glyphBox = QRectF(r.left() + 6, r.center().y() - 7, 14, 14);
  } else if (style == "flat" || style == "mini") {
    face = flatFace(f, e.glyph == "close");
    radius = style == "mini" ? 2 : 4;
    if (style == "mini")
      glyphBox = r.adjusted(1, 1, -1, -1);
  } else if (style == "treebar") {
    face = pillFace(f);
    radius = 0;
    // A square icon box as wide as the bar, centred a third of the way down. A 12 x 90 bar has its
    // icon centred at y = 30, so the box starts at y = 24.
    glyphBox = QRectF(r.left(), r.top() + r.height() / 3 - r.width() / 2, r.width(), r.width());
  } else if (style == "separator") {
    p.setPen(QPen(QColor(0x4a, 0x53, 0x60), 1));
    p.drawLine(QPointF(r.center().x(), r.top() + 4), QPointF(r.center().x(), r.bottom() - 4));
    // Returns before the shared steps: a separator has no face and no icon and looks the same in
    // all states.
    return true;
  } else {
    *error = QStringLiteral("%1: unknown button style %2").arg(e.file, style);
    return false;
  }
  p.setRenderHint(QPainter::Antialiasing);
  if (face.top.alpha() > 0)
    roundedFace(p, faceRect, face, radius);
  if (style == "tab" && f == Down) // the selected tab carries an accent line on top
    p.fillRect(QRectF(r.left() + 3, r.top() + 1, r.width() - 6, 2), Ink::Accent);
  // A half-transparent white line near the lower edge marks the pressed or checked state. It is
  // measured from faceRect, so on a card it stays under the shifted face.
  if ((style == "pill" || style == "card") && f == Down)
    p.fillRect(QRectF(faceRect.left() + 4, faceRect.bottom() - 3, faceRect.width() - 8, 2),
               QColor(255, 255, 255, 90));
  // An empty icon name is allowed and leaves the face bare; only a name DrawGlyph does not know is
  // an error.
  if (!e.glyph.isEmpty() && !DrawGlyph(p, e.glyph, glyphBox, face.glyph)) {
    *error = QStringLiteral("%1: unknown glyph %2").arg(e.file, e.glyph);
    return false;
  }
  return true;
}

QImage button(const ImageEntry& e, QString* error) {
  // The entry's size is that of one frame, so the strip is four times as wide: a 30 x 24 button
  // makes a 120 x 24 image, with the Down state starting at x = 60.
  QImage image = blank(QSize(e.size.width() * 4, e.size.height()));
  QPainter p(&image);
  for (int f = 0; f < 4; ++f) {
    p.save();
    const QRectF r(f * e.size.width(), 0, e.size.width(), e.size.height());
    // Clipping keeps strokes and rounded edges of one state from spilling into its neighbour in
    // the strip.
    p.setClipRect(r);
    const bool ok = paintButtonFrame(p, e, r, Frame(f), error);
    p.restore();
    if (!ok)
      return {};
  }
  return image;
}

// Map pins: frame 0 the normal look, frame 1 the alarm look, frame 2 a spare grey.
QImage pin(const ImageEntry& e, QString* error) {
  const std::array<QColor, 3> fills = {Ink::AccentDeep, QColor(0xd0, 0x43, 0x38),
                                       QColor(0x6c, 0x77, 0x84)};
  QImage image = blank(QSize(e.size.width() * 3, e.size.height()));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  for (int f = 0; f < 3; ++f) {
    // Each pin keeps a pixel free on every side, so that its outline does not touch the next
    // frame. With frames 24 wide, pin 1 covers x 25 to 47.
    const QRectF r(f * e.size.width() + 1, 1, e.size.width() - 2, e.size.height() - 2);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(fills[f]);
    p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    // The icon stays 4 pixels inside the disc's square, which leaves a 14-pixel box in a 24-pixel
    // frame.
    if (!DrawGlyph(p, e.glyph, r.adjusted(4, 4, -4, -4), Qt::white)) {
      *error = QStringLiteral("%1: unknown glyph %2").arg(e.file, e.glyph);
      return {};
    }
  }
  return image;
}

QImage icon(const ImageEntry& e, QString* error) {
  QImage image = blank(e.size);
  QPainter p(&image);
  // The icon fills the whole image, without a margin, so an entry that is not square gets a
  // stretched icon.
  if (!DrawGlyph(p, e.glyph, QRectF(QPointF(0, 0), e.size), Ink::Text)) {
    *error = QStringLiteral("%1: unknown glyph %2").arg(e.file, e.glyph);
    return {};
  }
  return image;
}

// Draws a ring with a dot in it and the name to its right, sized by the height of r. At height 30
// the ring is 21.6 across with a 2.4-pixel line, and the text starts 28.8 from the left.
void wordmark(QPainter& p, const QRectF& r, int pixels, const QColor& color) {
  p.setRenderHint(QPainter::Antialiasing);
  const double d = r.height() * 0.72;
  const QRectF lens(r.left(), r.center().y() - d / 2, d, d);
  // Small marks keep a line of at least 1.5 pixels, so that the ring does not fade away.
  p.setPen(QPen(Ink::Accent, std::max(1.5, d / 9)));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(lens.adjusted(1, 1, -1, -1));
  p.setBrush(Ink::Accent);
  p.setPen(Qt::NoPen);
  p.drawEllipse(lens.center(), d / 6, d / 6);
  p.setFont(font(pixels, true));
  p.setPen(color);
  p.drawText(r.adjusted(d + d / 3, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
             QStringLiteral("VornZUD"));
}

// Paints a background picture that fills the whole entry. Later strokes lie over earlier ones, so
// each style puts down its surface first and its edge lines after it.
QImage fill(const ImageEntry& e, QString* error) {
  const QSize s = e.size;
  const QRectF r(QPointF(0, 0), s);
  QImage image = blank(s);
  QPainter p(&image);
  const QString& style = e.style;
  if (style == "panel_dark") {
    verticalGradient(p, r, QColor(0x20, 0x25, 0x2c), QColor(0x19, 0x1d, 0x22));
    p.fillRect(QRectF(s.width() - 1, 0, 1, s.height()), Ink::Line);
  } else if (style == "header") {
    verticalGradient(p, r, QColor(0x1d, 0x22, 0x29), QColor(0x15, 0x19, 0x1e));
    p.fillRect(QRectF(0, s.height() - 1, s.width(), 1), Ink::Line);
  } else if (style == "bottom_bar") {
    verticalGradient(p, r, QColor(0x1a, 0x1e, 0x24), QColor(0x14, 0x17, 0x1b));
    p.fillRect(QRectF(0, s.height() - 2, s.width(), 2), Ink::AccentDeep);
  } else if (style == "preview_tool") {
    // Buttons stand in the upper part, their light captions in the band below, a caption strip
    // of the console's dark surface like those of the pages under it.
    verticalGradient(p, QRectF(0, 0, s.width(), 36), QColor(0x22, 0x27, 0x2e),
                     QColor(0x1c, 0x20, 0x26));
    // The split at 36 pixels is fixed, so extra height goes to the caption band: an image 60 high
    // has a band of 24.
    verticalGradient(p, QRectF(0, 36, s.width(), s.height() - 36), Ink::Caption, Ink::Window);
    p.fillRect(QRectF(0, 36, s.width(), 1), Ink::Line);
    p.fillRect(QRectF(0, s.height() - 1, s.width(), 1), Ink::Line);
  } else if (style == "bar") {
    verticalGradient(p, r, QColor(0x1f, 0x23, 0x29), QColor(0x18, 0x1b, 0x20));
    p.fillRect(QRectF(0, 0, s.width(), 1), Ink::Line);
  } else if (style == "title_btn_bg") {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x2a, 0x30, 0x38), 1));
    p.setBrush(QColor(0x12, 0x15, 0x1a));
    // A corner radius of half the height gives fully round ends.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), s.height() / 2.0, s.height() / 2.0);
  } else if (style == "logo") {
    // The letter size follows the height and is cut to whole pixels: a logo 40 high gets 24-pixel
    // letters.
    wordmark(p, r.adjusted(2, 2, -2, -2), s.height() * 0.62, Ink::Text);
  } else if (style == "dialog") {
    // The dialog frame: a caption strip over an accent rule, the body, a footer for the buttons.
    p.fillRect(r, Ink::Window);
    p.fillRect(QRectF(0, 0, s.width(), kDialogCaption), Ink::Caption);
    // Painted after the caption strip, over its last two rows, so the rule adds nothing to the
    // caption's height.
    p.fillRect(QRectF(0, kDialogCaption - 2, s.width(), 2), Ink::AccentDeep);
    // The footer starts at 72 percent of the height, at y = 288 in an image 400 high, so it grows
    // with the dialog.
    const double footer = s.height() * 0.72;
    p.fillRect(QRectF(0, footer, s.width(), s.height() - footer), Ink::WindowDeep);
    p.fillRect(QRectF(0, footer, s.width(), 1), Ink::Line);
    p.setPen(QPen(Ink::Frame, 1));
    p.setBrush(Qt::NoBrush);
    // Drawn last, so that the outline runs unbroken across caption, body and footer.
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
  } else if (style == "wizard_tour") {
    // A page of the wizard's picture tour: its number, a large line icon, a title and a line of
    // text ("title|text"), in the console's colours.
    p.setRenderHint(QPainter::Antialiasing);
    verticalGradient(p, r, QColor(0x24, 0x2a, 0x33), QColor(0x16, 0x1a, 0x1f));
    const QStringList lines = e.text.split('|');
    // The disc's size comes from the height alone: at 360 high it is 220 across and ends at x =
    // 260. The text area then starts at 300 and stops 40 short of the right edge, so the image
    // must be clearly wider than it is high.
    const QRectF art(40, 70, s.height() - 140, s.height() - 140);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2c, 0x34, 0x3f));
    p.drawEllipse(art);
    // Taking a fifth off each side leaves the icon three fifths of the disc, 132 of 220 pixels.
    if (!DrawGlyph(
            p, e.glyph,
            art.adjusted(art.width() / 5, art.height() / 5, -art.width() / 5, -art.height() / 5),
            Ink::Accent)) {
      *error = QStringLiteral("%1: unknown glyph %2").arg(e.file, e.glyph);
      return {};
    }
    const QRectF words(art.right() + 40, 60, s.width() - art.right() - 80, s.height() - 120);
    p.setPen(Ink::Text);
    p.setFont(font(30, true));
    // The title sits at the bottom of the upper half and the text at the top of the lower one, so
    // a wrapped title grows upwards, away from the accent bar between them. A part missing from
    // the entry's text is simply drawn empty.
    p.drawText(words.adjusted(0, 0, 0, -words.height() / 2),
               Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, lines.value(0));
    p.fillRect(QRectF(words.left(), words.center().y() + 10, 60, 3), Ink::Accent);
    p.setPen(QColor(0xc4, 0xcc, 0xd6));
    p.setFont(font(17, false));
    p.drawText(words.adjusted(0, words.height() / 2 + 30, 0, 0),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, lines.value(1));
    wordmark(p, QRectF(24, 16, 180, 30), 18, Ink::Muted);
  } else if (style == "light_page") {
    // Named for the original's light pages; here they share the console's dark surface.
    verticalGradient(p, r, Ink::Window, Ink::WindowDeep);
  } else if (style == "alarm_bg") {
    p.fillRect(r, QColor(0x1b, 0x1f, 0x24));
    // The header band is 24 pixels high whatever the image's size, with its dividing line just
    // below.
    verticalGradient(p, QRectF(0, 0, s.width(), 24), QColor(0x2a, 0x30, 0x39),
                     QColor(0x23, 0x28, 0x30));
    p.fillRect(QRectF(0, 24, s.width(), 1), Ink::Line);
  } else if (style == "splash") {
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(0x22, 0x29, 0x32));
    g.setColorAt(1, QColor(0x10, 0x13, 0x17));
    p.setPen(QPen(QColor(0x34, 0x3c, 0x47), 1));
    p.setBrush(g);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.setPen(QPen(QColor(0x3f, 0xa7, 0xd6, 70), 2));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 4; ++i) // a quiet lens motif behind the title
      p.drawEllipse(QPointF(s.width() * 0.8, s.height() * 0.42), 24.0 + i * 22, 24.0 + i * 22);
    // The mark starts 26 percent down and is 64 pixels high. The line of text starts 70 below the
    // same point, so the 6-pixel gap holds at any splash height.
    wordmark(p, QRectF(40, s.height() * 0.26, s.width() * 0.6, 64), 40, Ink::Text);
    p.setFont(font(15, false));
    p.setPen(Ink::Muted);
    p.drawText(QRectF(44, s.height() * 0.26 + 70, s.width() - 88, 24), Qt::AlignLeft, e.text);
    p.fillRect(QRectF(24, s.height() - 32, s.width() - 48, 1), QColor(0x34, 0x3c, 0x47));
  } else {
    *error = QStringLiteral("%1: unknown fill style %2").arg(e.file, style);
    return {};
  }
  return image;
}

// The parts of the skinned list: header bands and edges, scroll-bar arrows, channels, thumbs and
// caps, in the blue-grey of the list's frame. A bar's orientation is its image's longer side.
void skinControlPart(QPainter& p, const ImageEntry& e) {
  const QSize s = e.size;
  const QRectF r(QPointF(0, 0), s);
  const QString& style = e.style;
  const QColor hi(128, 138, 172), lo(40, 45, 63);
  // A square part counts as horizontal.
  const bool horizontal = s.width() >= s.height();
  auto gradient = [&](const QRectF& area, const QColor& a, const QColor& b) {
    // The shading runs across the bar, not along it: top to bottom for a horizontal bar, left to
    // right for a vertical one. Pieces placed end to end therefore join without a visible step.
    QLinearGradient g(area.topLeft(), horizontal ? area.bottomLeft() : area.topRight());
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(area, g);
  };
  if (style.startsWith("header_")) {
    verticalGradient(p, r, QColor(104, 114, 152), QColor(64, 72, 101));
    p.fillRect(QRectF(0, s.height() - 1, s.width(), 1), lo);
    // The edge piece has a dark line in its second column, the first piece a light one in column
    // 0; other header styles get the plain band.
    if (style == "header_edge")
      p.fillRect(QRectF(1, 0, 1, s.height()), lo);
    else if (style == "header_first")
      p.fillRect(QRectF(0, 0, 1, s.height()), hi);
    return;
  }
  if (style == "scroll_channel") {
    gradient(r, QColor(50, 56, 76), QColor(66, 74, 98));
    return;
  }
  if (style == "scroll_cap") {
    gradient(r, QColor(86, 95, 126), QColor(60, 67, 90));
    p.fillRect(QRectF(0, s.height() - 1, s.width(), 1), lo);
    return;
  }
  // Arrows and thumbs: a raised bevel.
  gradient(r, style == "scroll_thumb" ? QColor(140, 150, 184) : QColor(100, 110, 144),
           style == "scroll_thumb" ? QColor(98, 108, 142) : QColor(70, 78, 104));
  p.setPen(hi);
  p.drawLine(QPointF(0, 0), QPointF(s.width() - 1, 0));
  p.drawLine(QPointF(0, 0), QPointF(0, s.height() - 1));
  // The dark sides are drawn after the light ones and so own the two corners where they meet, as
  // if light fell from the upper left.
  p.setPen(lo);
  p.drawLine(QPointF(s.width() - 1, 0), QPointF(s.width() - 1, s.height() - 1));
  p.drawLine(QPointF(0, s.height() - 1), QPointF(s.width() - 1, s.height() - 1));
  const QPointF c(s.width() / 2.0, s.height() / 2.0);
  if (style == "scroll_thumb") {
    p.setPen(lo);
    // Three grip lines, two pixels apart round the centre, stand across the direction in which the
    // thumb moves.
    for (int i = -2; i <= 2; i += 2)
      horizontal ? p.drawLine(QPointF(c.x() + i, 3), QPointF(c.x() + i, s.height() - 4))
                 : p.drawLine(QPointF(3, c.y() + i), QPointF(s.width() - 4, c.y() + i));
    return;
  }
  QPolygonF arrow;
  // The tip lies 3 pixels from the centre, the base 2 pixels behind it and 8 wide. On a 16 x 16
  // button "left" gives the tip (5, 8) and a base at x = 10 from y = 4 to 12. Names other than
  // left, right and up give the arrow pointing down.
  if (e.glyph == "left")
    arrow << QPointF(c.x() - 3, c.y()) << QPointF(c.x() + 2, c.y() - 4)
          << QPointF(c.x() + 2, c.y() + 4);
  else if (e.glyph == "right")
    arrow << QPointF(c.x() + 3, c.y()) << QPointF(c.x() - 2, c.y() - 4)
          << QPointF(c.x() - 2, c.y() + 4);
  else if (e.glyph == "up")
    arrow << QPointF(c.x(), c.y() - 3) << QPointF(c.x() - 4, c.y() + 2)
          << QPointF(c.x() + 4, c.y() + 2);
  else
    arrow << QPointF(c.x(), c.y() + 3) << QPointF(c.x() - 4, c.y() - 2)
          << QPointF(c.x() + 4, c.y() - 2);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(222, 228, 240));
  p.drawPolygon(arrow);
}

// Slider parts and other bitmaps drawn over a key colour are drawn without antialiasing, so
// that no blended fringe survives the transparency mask.
QImage bitmap(const ImageEntry& e, QString* error) {
  const QSize s = e.size;
  const QRectF r(QPointF(0, 0), s);
  // Starts opaque, since these images lose their alpha channel when RenderSkinImage converts them.
  QImage image = blank(s, Qt::black);
  QPainter p(&image);
  const QString& style = e.style;
  const double midY = s.height() / 2.0;
  if (style.startsWith("slider_")) {
    const QColor back =
        style == "slider_active" ? QColor(0x1d, 0x22, 0x28) : QColor(0x1d, 0x22, 0x28);
    p.fillRect(r, back);
    // Smoothing does no harm to the groove: it blends into the slider's own surface, painted just
    // before, not into a key colour.
    p.setRenderHint(QPainter::Antialiasing);
    // Six pixels high and centred on the image's height, two pixels in from both ends.
    const QRectF groove(2, midY - 3, s.width() - 4, 6);
    QColor fillColor = QColor(0x10, 0x13, 0x17);
    if (style == "slider_active")
      fillColor = Ink::AccentDeep;
    if (style == "slider_disabled")
      fillColor = QColor(0x26, 0x2a, 0x30);
    p.setPen(
        QPen(style == "slider_disabled" ? QColor(0x30, 0x35, 0x3c) : QColor(0x3a, 0x43, 0x4e), 1));
    p.setBrush(fillColor);
    p.drawRoundedRect(groove, 3, 3);
    if (style == "slider_spectrum") {
      QLinearGradient g(groove.topLeft(), groove.topRight());
      g.setColorAt(0, QColor(0x30, 0x36, 0x3e));
      g.setColorAt(1, QColor(0xc9, 0xd2, 0xdc));
      p.setBrush(g);
      // Covers the plain groove drawn above with a dark to light ramp, using the same outline.
      p.drawRoundedRect(groove, 3, 3);
    }
  } else if (style.startsWith("thumb")) {
    p.fillRect(r, Ink::Magenta);
    QColor knob(0xd5, 0xdd, 0xe6), rim(0x8a, 0x97, 0xa5);
    if (style == "thumb_active") {
      knob = Qt::white;
      rim = Ink::Accent;
    } else if (style == "thumb_disabled") {
      knob = QColor(0x6a, 0x73, 0x7d);
      rim = QColor(0x4f, 0x57, 0x61);
    }
    p.setPen(rim);
    p.setBrush(knob);
    // A drawn outline reaches one pixel beyond the rectangle's width and height. At width 11 it
    // covers columns 1 to 9, so one column of magenta is left on each side.
    p.drawRect(QRect(1, 1, s.width() - 3, s.height() - 3));
    p.setPen(rim);
    p.drawLine(QPointF(s.width() / 2.0, 4), QPointF(s.width() / 2.0, s.height() - 5));
  } else if (style == "menu_bk") {
    verticalGradient(p, r, QColor(0x1f, 0x45, 0x78), QColor(0x18, 0x38, 0x63));
    p.fillRect(QRectF(s.width() - 1, 0, 1, s.height()), QColor(0x2f, 0x5c, 0x98));
  } else if (style == "menu_check") {
    p.fillRect(r, QColor(36, 80, 143));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(3, 7.5), QPointF(6, 10.5), QPointF(11, 4)}));
  } else if (style.startsWith("header_") || style.startsWith("scroll_")) {
    skinControlPart(p, e);
  } else if (style == "tree_bg") {
    p.fillRect(r, Ink::Base); // under the trees' light texts
  } else if (style == "title_strip") {
    verticalGradient(p, r, QColor(0x2c, 0x33, 0x3c), QColor(0x22, 0x27, 0x2e));
    p.fillRect(QRectF(0, s.height() - 1, s.width(), 1), QColor(0x14, 0x17, 0x1b));
  } else if (style == "folder") {
    p.fillRect(r, Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x9a, 0x6d, 0x1c), 1));
    p.setBrush(QColor(0xe8, 0xb8, 0x4a));
    p.drawPolygon(QPolygonF({QPointF(1.5, 3.5), QPointF(6, 3.5), QPointF(7.5, 5), QPointF(14.5, 5),
                             QPointF(14.5, 13.5), QPointF(1.5, 13.5)}));
  } else if (style == "imagelist") {
    p.fillRect(r, Ink::ImageListMask);
    // One 18 x 18 cell per tree node image, in index order.
    const QStringList glyphs = e.text.split(',');
    // The text is a comma-separated list of icon names, each with an optional colour after a
    // colon. A tree node's image number is the position in this list, so inserting an entry shifts
    // all that follow.
    for (int i = 0; i < glyphs.size(); ++i) {
      const QStringList parts = glyphs[i].split(':');
      const QColor color(parts.value(1, "#3a4450"));
      // An empty name leaves its cell blank but still uses up the number.
      if (parts[0].isEmpty())
        continue;
      // The icon is 16 pixels wide with a pixel of margin on each side: entry 2 starts at x = 37.
      if (!DrawGlyph(p, parts[0], QRectF(i * 18 + 1, 1, 16, 16), color)) {
        *error = QStringLiteral("%1: unknown glyph %2").arg(e.file, parts[0]);
        return {};
      }
    }
  } else if (style == "calendar_arrows") {
    // Ten cells: double left, left, none, right, double right; then the same, hot.
    p.fillRect(r, Ink::Magenta);
    const int cell = s.width() / 10;
    for (int i = 0; i < 10; ++i) {
      // Both halves of the strip share the shapes: cells 0 to 4 are grey, and 5 to 9 repeat them
      // in white.
      const int kind = i % 5;
      if (kind == 2)
        continue;
      p.setPen(Qt::NoPen);
      p.setBrush(i < 5 ? QColor(0xc8, 0xcf, 0xd8) : Qt::white);
      const bool left = kind < 2;
      const int tips = kind == 0 || kind == 4 ? 2 : 1;
      for (int t = 0; t < tips; ++t) {
        // Each triangle is 4 pixels wide. A double arrow puts two next to each other at offsets 1
        // and 5, a single one starts at 3. With cells 10 wide, cell 4 has its triangles at x = 41
        // and 45.
        const int x0 = i * cell + (tips == 2 ? 1 + t * 4 : 3);
        const int midY = s.height() / 2;
        p.drawPolygon(
            left ? QPolygon({QPoint(x0, midY), QPoint(x0 + 4, midY - 4), QPoint(x0 + 4, midY + 4)})
                 : QPolygon({QPoint(x0 + 4, midY), QPoint(x0, midY - 4), QPoint(x0, midY + 4)}));
      }
    }
  } else if (style == "wizard_dot" || style == "wizard_dot_on" || style == "wizard_arrow_left" ||
             style == "wizard_arrow_right") {
    // Drawn on white, which the image button shows as its own background.
    p.fillRect(r, Qt::white);
    p.setPen(Qt::NoPen);
    // Only the unlit dot is grey; the lit dot and both arrows have the accent colour.
    p.setBrush(style == "wizard_dot" ? QColor(0x9a, 0xa5, 0xb1) : Ink::Accent);
    const int w = s.width(), h = s.height();
    if (style.startsWith("wizard_dot"))
      p.drawEllipse(QRect(2, 2, w - 4, h - 4));
    else if (style == "wizard_arrow_left")
      p.drawPolygon(QPolygon({QPoint(4, h / 2), QPoint(w - 6, 4), QPoint(w - 6, h - 5)}));
    else
      p.drawPolygon(QPolygon({QPoint(w - 5, h / 2), QPoint(5, 4), QPoint(5, h - 5)}));
  } else {
    *error = QStringLiteral("%1: unknown bitmap style %2").arg(e.file, style);
    return {};
  }
  return image;
}

// The rectangle fields 3 to 6 of a BUTTONINFO value.
QRectF buttonRect(const QStringList& fields) {
  // Counted from zero, fields 2 to 5 are left, top, right and bottom: 10, 20, 42, 52 gives a 32 x
  // 32 button at (10, 20). A missing or unreadable field counts as 0.
  const int l = fields.value(2).trimmed().toInt(), t = fields.value(3).trimmed().toInt();
  const int r = fields.value(4).trimmed().toInt(), b = fields.value(5).trimmed().toInt();
  return QRectF(l, t, r - l, b - t);
}

// One state image of a bitmap-skinned panel: its background and, at each BUTTONINFO
// rectangle, that button drawn in the state.
QImage skinPanel(const ImageEntry& e, const Manifest& m, QString* error) {
  // The button positions come from the same INI entry the manifest describes, so picture and
  // layout cannot drift apart.
  const IniEntry* ini = m.ini(e.source);
  if (!ini) {
    *error = QStringLiteral("%1: no INI file %2 in the manifest").arg(e.file, e.source);
    return {};
  }
  const QStringList states = {"normal", "over", "down", "disabled"};
  // A state name not in the list gives -1, which is raised to 0, the normal look.
  const Frame frame = Frame(std::max<qsizetype>(0, states.indexOf(e.state)));
  QImage image = blank(e.size);
  QPainter p(&image);
  verticalGradient(p, QRectF(QPointF(0, 0), e.size), QColor(0x20, 0x25, 0x2c),
                   QColor(0x1a, 0x1e, 0x23));
  for (const IniSection& section : ini->sections) {
    if (section.name.compare("BUTTONINFO", Qt::CaseInsensitive) != 0)
      continue;
    for (const auto& [key, value] : section.keys) {
      const QStringList fields = value.split(',');
      ImageEntry face;
      face.file = e.file;
      face.style = "pill";
      // The first field is the button's name, used to find its icon. A name without an icon in the
      // entry gives an empty one, and the button is drawn as a bare face.
      face.glyph = e.glyphs.value(fields.value(0));
      const QRectF r = buttonRect(fields);
      face.size = r.size().toSize();
      p.save();
      // Moves the origin to the button's corner, so that paintButtonFrame can work on a frame
      // starting at (0, 0), whatever the button's place on the panel.
      p.translate(r.topLeft());
      const bool ok = paintButtonFrame(p, face, QRectF(QPointF(0, 0), r.size()), frame, error);
      p.restore();
      if (!ok)
        return {};
    }
  }
  return image;
}

} // namespace

QImage RenderSkinImage(const ImageEntry& e, const Manifest& m, QString* error) {
  // Stops a width or height of zero or less here, since the painters need a real image to draw on
  // and derive their measures from its size.
  if (e.size.isEmpty()) {
    *error = QStringLiteral("%1: no size").arg(e.file);
    return {};
  }
  if (e.kind == "button")
    return button(e, error);
  if (e.kind == "pin")
    return pin(e, error);
  if (e.kind == "icon")
    return icon(e, error);
  if (e.kind == "fill")
    return fill(e, error);
  // Bitmaps are stored as 24-bit RGB without alpha, so what is transparent is told by the key
  // colour alone. A null image stays null through the conversion, so a failure still reaches the
  // caller.
  if (e.kind == "bitmap")
    return bitmap(e, error).convertToFormat(QImage::Format_RGB888);
  if (e.kind == "skinpanel")
    return skinPanel(e, m, error);
  *error = QStringLiteral("%1: unknown kind %2").arg(e.file, e.kind);
  return {};
}

/*
 * Gives the application a dark palette and a Fusion style whose check boxes and radio buttons are
 * drawn here. ApplySkinTheme installs both; from then on Qt calls SkinStyle::drawPrimitive, which
 * takes over the indicators and passes other elements on. The indicator colours are worked out at
 * each drawing by IndicatorColoursOn from the palette in the style option, so a page with a
 * palette of its own gets fitting ones, and StandingOut raises their contrast where it is too low.
 */
#include "widgets/SkinTheme.h"

#include "widgets/ColorRef.h"
#include "widgets/SkinPalette.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace {

// The share is the weight of the first colour: 0.7 takes 70% of a and 30% of b. Alpha is not
// carried over, so the result is opaque.
QColor Blend(const QColor& a, const QColor& b, double share) {
  return QColor::fromRgbF(float(a.redF() * share + b.redF() * (1 - share)),
                          float(a.greenF() * share + b.greenF() * (1 - share)),
                          float(a.blueF() * share + b.blueF() * (1 - share)));
}

// Fusion draws check boxes and radio buttons dark on the dark fields, nearly invisible: here they
// have an edge and a mark that stand out from their inside, in trees, lists and dialogs alike.
class SkinStyle : public QProxyStyle {
public:
  using QProxyStyle::QProxyStyle;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    switch (element) {
    case PE_IndicatorCheckBox:
    case PE_IndicatorItemViewItemCheck: return DrawCheckBox(option, painter);
    case PE_IndicatorRadioButton: return DrawRadioButton(option, painter);
    default: return QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
  }

private:
  static void DrawCheckBox(const QStyleOption* option, QPainter* painter) {
    const IndicatorColours colours =
        IndicatorColoursOn(option->palette, option->state & State_Enabled);
    const QRect box = option->rect.adjusted(1, 1, -1, -1);
    // The painter belongs to the caller, who goes on drawing with it, so pen, brush and render
    // hint are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(colours.edge, 1.5));
    painter->setBrush(colours.fill);
    // A 16 by 16 indicator gives an outline 13 wide starting at 1.5; the pen of 1.5 reaches 0.75
    // further out, from 0.75 to 15.25, and so is not clipped at the rectangle's edge.
    painter->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    if (option->state & State_On) {
      QPainterPath tick;
      tick.moveTo(box.left() + box.width() * 0.2, box.top() + box.height() * 0.52);
      tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.75);
      tick.lineTo(box.left() + box.width() * 0.8, box.top() + box.height() * 0.25);
      painter->setPen(QPen(colours.mark, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      // drawPath also fills with the current brush, which would close the open tick into a
      // triangle.
      painter->setBrush(Qt::NoBrush);
      painter->drawPath(tick);
    } else if (option->state & State_NoChange) {
      // The partly checked state shows a square instead of the tick, 8 pixels wide in a box of 14.
      painter->fillRect(box.adjusted(3, 3, -3, -3), colours.mark);
    }
    painter->restore();
  }

  static void DrawRadioButton(const QStyleOption* option, QPainter* painter) {
    const IndicatorColours colours =
        IndicatorColoursOn(option->palette, option->state & State_Enabled);
    // The smaller dimension sets the size, so the ring stays round and centred: 20 by 16 gives
    // side 14 and a circle 12.5 wide at x 3.75, whose pen covers 3 to 17.
    const int side = std::min(option->rect.width(), option->rect.height()) - 2;
    const QRectF circle(option->rect.x() + (option->rect.width() - side) / 2.0 + 0.75,
                        option->rect.y() + (option->rect.height() - side) / 2.0 + 0.75, side - 1.5,
                        side - 1.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(colours.edge, 1.5));
    painter->setBrush(colours.fill);
    painter->drawEllipse(circle);
    if (option->state & State_On) {
      // An inset of 27% on both sides leaves a dot 46% as wide as the ring.
      const double inset = circle.width() * 0.27;
      painter->setPen(Qt::NoPen);
      painter->setBrush(colours.mark);
      painter->drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
    }
    painter->restore();
  }
};

// The colour, moved towards black or white (away from the background) until it reaches the ratio.
QColor StandingOut(QColor colour, const QColor& background, double ratio) {
  const QColor extreme = qGray(background.rgb()) > 127 ? QColor(Qt::black) : QColor(Qt::white);
  // The steps build on one another: the original colour's weight falls to 0.9, then 0.72, then
  // about 0.5, so the first tries change little and later ones a lot. A colour that already has
  // the ratio is returned unchanged.
  for (double share = 0.9; share > 0 && ContrastRatio(colour, background) < ratio; share -= 0.1)
    colour = Blend(colour, extreme, share);
  return ContrastRatio(colour, background) < ratio ? extreme : colour;
}

} // namespace

IndicatorColours IndicatorColoursOn(const QPalette& palette, bool enabled) {
  // The Inactive group is not consulted, so indicators keep their colours when the window loses
  // the focus.
  const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
  const QColor text = palette.color(group, QPalette::Text);
  // A page that lets its fields show what lies behind them gives no inside: the window's colour,
  // else the opposite of the text, stands in.
  QColor fill = palette.color(group, QPalette::Base);
  if (fill.alpha() < 128)
    fill = palette.color(group, QPalette::Window);
  if (fill.alpha() < 128)
    fill = qGray(text.rgb()) > 127 ? QColor(SkinPalette::Base) : QColor(Qt::white);
  // The contrast is measured against this colour, so it must be painted opaque, with nothing
  // behind it showing through.
  fill.setAlpha(255);
  // A disabled indicator is quieter, still plain to see.
  const double visible = enabled ? 3.0 : 2.0;
  QColor mark = Blend(text, fill, 0.7);
  // The link colour is tried before the highlight, and the first that is opaque enough and has the
  // contrast becomes the mark. If neither does, or the indicator is disabled, the mixture of text
  // and inside stays.
  if (enabled)
    for (QPalette::ColorRole role : {QPalette::Link, QPalette::Highlight})
      if (const QColor c = palette.color(group, role);
          c.alpha() >= 128 && ContrastRatio(c, fill) >= visible) {
        mark = c;
        break;
      }
  return {fill, StandingOut(Blend(text, fill, 0.6), fill, visible),
          StandingOut(mark, fill, visible)};
}

QPalette SkinThemePalette() {
  using namespace SkinPalette;
  QPalette p;
  const auto both = [&p](QPalette::ColorRole role, const QColor& colour) {
    p.setColor(QPalette::Active, role, colour);
    p.setColor(QPalette::Inactive, role, colour);
  };
  // The three groups get the same surfaces, so a window does not change its look when it loses the
  // focus; the text roles are set apart below because disabled text differs.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Window, QColor(Window));
    p.setColor(group, QPalette::Base, QColor(Base));
    p.setColor(group, QPalette::AlternateBase, QColor(AlternateBase));
    p.setColor(group, QPalette::Button, QColor(Button));
    p.setColor(group, QPalette::ToolTipBase, QColor(Caption));
    p.setColor(group, QPalette::ToolTipText, QColor(Text));
    p.setColor(group, QPalette::Highlight, QColor(AccentDeep));
    p.setColor(group, QPalette::HighlightedText, Qt::white);
    p.setColor(group, QPalette::Link, QColor(Accent));
    p.setColor(group, QPalette::Light, QColor(Frame));
    p.setColor(group, QPalette::Midlight, QColor(Button));
    p.setColor(group, QPalette::Mid, QColor(Line));
    p.setColor(group, QPalette::Dark, QColor(WindowDeep));
    p.setColor(group, QPalette::Shadow, Qt::black);
    p.setColor(group, QPalette::PlaceholderText, QColor(Muted));
  }
  both(QPalette::WindowText, QColor(Text));
  both(QPalette::Text, QColor(Text));
  both(QPalette::ButtonText, QColor(Text));
  both(QPalette::BrightText, Qt::white);
  // A disabled field still shows whose name it holds, quieter but readable.
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(Muted));
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(Muted));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(Muted));
  // This must follow the loop above, which gives the disabled group the normal Base.
  p.setColor(QPalette::Disabled, QPalette::Base, QColor(AlternateBase));
  return p;
}

void ApplySkinTheme() {
  // SkinStyle takes ownership of the Fusion style, and the application that of SkinStyle. Without
  // Fusion the current style stays, and only the palette is applied.
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
    QApplication::setStyle(new SkinStyle(style));
  // The palette comes after the style, since a change of style may bring its own colours.
  QApplication::setPalette(SkinThemePalette());
}

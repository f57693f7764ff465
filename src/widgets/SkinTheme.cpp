#include "widgets/SkinTheme.h"

#include "widgets/SkinPalette.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// Fusion draws check boxes dark on the dark fields, nearly invisible: here they have a light edge
// and a bright tick, in trees, lists and dialogs alike.
class SkinStyle : public QProxyStyle {
public:
  using QProxyStyle::QProxyStyle;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorItemViewItemCheck)
      return QProxyStyle::drawPrimitive(element, option, painter, widget);
    using namespace SkinPalette;
    const bool enabled = option->state & State_Enabled;
    const QRect box = option->rect.adjusted(1, 1, -1, -1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor(enabled ? qRgb(0xa8, 0xb4, 0xc2) : Muted), 1.5));
    painter->setBrush(QColor(AlternateBase));
    painter->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    if (option->state & State_On) {
      QPainterPath tick;
      tick.moveTo(box.left() + box.width() * 0.2, box.top() + box.height() * 0.52);
      tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.75);
      tick.lineTo(box.left() + box.width() * 0.8, box.top() + box.height() * 0.25);
      painter->setPen(
          QPen(QColor(enabled ? Accent : Muted), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter->setBrush(Qt::NoBrush);
      painter->drawPath(tick);
    } else if (option->state & State_NoChange) {
      painter->fillRect(box.adjusted(3, 3, -3, -3), QColor(enabled ? Accent : Muted));
    }
    painter->restore();
  }
};

} // namespace

QPalette SkinThemePalette() {
  using namespace SkinPalette;
  QPalette p;
  const auto both = [&p](QPalette::ColorRole role, const QColor& colour) {
    p.setColor(QPalette::Active, role, colour);
    p.setColor(QPalette::Inactive, role, colour);
  };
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
  p.setColor(QPalette::Disabled, QPalette::Base, QColor(AlternateBase));
  return p;
}

void ApplySkinTheme() {
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
    QApplication::setStyle(new SkinStyle(style));
  QApplication::setPalette(SkinThemePalette());
}

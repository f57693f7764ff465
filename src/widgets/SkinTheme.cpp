#include "widgets/SkinTheme.h"

#include "widgets/SkinPalette.h"

#include <QApplication>
#include <QStyleFactory>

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
    QApplication::setStyle(style);
  QApplication::setPalette(SkinThemePalette());
}

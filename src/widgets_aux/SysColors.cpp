#include "widgets_aux/SysColors.h"

#include <QApplication>
#include <QPalette>

QColor GetSysColor(int index) {
  const QPalette pal = QApplication::palette();
  switch (index) {
  case COLOR_MENU:
  case COLOR_BTNFACE: return pal.color(QPalette::Button);
  case COLOR_WINDOW: return pal.color(QPalette::Base);
  case COLOR_MENUTEXT:
  case COLOR_WINDOWTEXT: return pal.color(QPalette::Text);
  case COLOR_CAPTIONTEXT:
  case COLOR_HIGHLIGHTTEXT: return pal.color(QPalette::HighlightedText);
  case COLOR_HIGHLIGHT: return pal.color(QPalette::Highlight);
  case COLOR_BTNSHADOW: return pal.color(QPalette::Dark);
  case COLOR_GRAYTEXT: return pal.color(QPalette::Disabled, QPalette::Text);
  case COLOR_BTNTEXT: return pal.color(QPalette::ButtonText);
  case COLOR_INACTIVECAPTIONTEXT: return pal.color(QPalette::Disabled, QPalette::WindowText);
  case COLOR_BTNHIGHLIGHT: return pal.color(QPalette::Light);
  case COLOR_3DDKSHADOW: return pal.color(QPalette::Shadow);
  case COLOR_3DLIGHT: return pal.color(QPalette::Midlight);
  case COLOR_INFOTEXT: return pal.color(QPalette::ToolTipText);
  case COLOR_INFOBK: return pal.color(QPalette::ToolTipBase);
  default: return Qt::black;
  }
}

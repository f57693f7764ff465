#pragma once
// The application style: one dark palette over the skin's colours and one widget style, set once
// on the application, so that every page and dialog inherits it.

#include <QColor>
#include <QPalette>

// The colours of a check box or radio button indicator drawn on a palette: its inside, an edge
// and a mark that both stand out from the inside, whatever the palette (dark, light, or a page
// whose fields are transparent).
struct IndicatorColours {
  QColor fill;
  QColor edge;
  QColor mark;
};
IndicatorColours IndicatorColoursOn(const QPalette& palette, bool enabled);

// The palette every widget inherits.
QPalette SkinThemePalette();
// Sets the style and the palette on the running application.
void ApplySkinTheme();

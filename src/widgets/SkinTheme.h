#pragma once
// The application style: one dark palette over the skin's colours and one widget style, set once
// on the application, so that every page and dialog inherits it.

#include <QPalette>

// The palette every widget inherits.
QPalette SkinThemePalette();
// Sets the style and the palette on the running application.
void ApplySkinTheme();

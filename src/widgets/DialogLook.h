#pragma once
// The one look of the program's own dialogs (login, exit and lock, registration): the window's
// size and place, the background with its caption strip, the bold font of the title and labels,
// the skinned buttons, and controls named by their template ids.

#include "platform/WinTypes.h"

#include <QFont>
#include <QImage>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QWidget>

#include <utility>

class CPngButton;

inline constexpr QSize kLoginDialogSize(490, 321);

// "main/Login_background.png" of the skin folder.
QImage LoginBackground();
// Arial, bold, for the title and the labels.
QFont LoginLabelFont();
// A white caption 20 pixels high over the skin's "main/login_buttom.png".
void SetupLoginButton(CPngButton* button, const QString& caption);
// Moves the window to (0, 0) with the dialogs' size, then centres it on its screen.
void PlaceLoginWindow(QWidget* window);
// Moves each control to the rectangle of its key in the layout file's "WND_POSTION".
void PlaceControls(const QString& layoutFile,
                   std::initializer_list<std::pair<const char*, QWidget*>> controls);

// Fills the widget's background with a colour of the skin, behind whatever it paints.
void FillBackground(QWidget* widget, QRgb colour);

// A control known by its template id; GetControl finds it again.
template <class W> W* CreateControl(QWidget* dialog, int id) {
  auto* control = new W(dialog);
  control->setObjectName(QString::number(id));
  return control;
}
QWidget* GetControl(const QWidget* dialog, int id);

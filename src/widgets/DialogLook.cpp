/*
 * Gives the dialogs their shared images, font, button look, placement and background. Controls are
 * positioned from a layout file by key, and are looked up by the object name that CreateControl
 * makes from the template id.
 */
#include "widgets/DialogLook.h"

#include "widgets/PngButton.h"
#include "widgets/SkinLayout.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

QImage LoginBackground() { return QImage(Skin::MainPath(QStringLiteral("Login_background.png"))); }

// The original's height 22 is a cell height; its letters stand about 18 pixels high.
constexpr int kLabelPixels = 18;

QFont LoginLabelFont() {
  QFont font(QStringLiteral("Arial"));
  // A size in pixels keeps the letters in step with the fixed pixel size of the dialogs, whatever
  // the screen's DPI.
  font.setPixelSize(kLabelPixels);
  font.setWeight(QFont::Bold);
  return font;
}

void SetupLoginButton(CPngButton* button, const QString& caption) {
  button->SetCaption(0, 0, 1, caption, RGB(255, 255, 255), 20, 0);
  button->SetImage(Skin::MainPath(QStringLiteral("login_buttom.png")), FALSE);
}

void PlaceLoginWindow(QWidget* window) {
  window->setGeometry(0, 0, kLoginDialogSize.width(), kLoginDialogSize.height());
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen)
    return;
  QRect frame = window->geometry();
  // On a 1920 by 1080 screen at the origin the centre is (959, 539), which puts the 490 by 321
  // window at (715, 379).
  frame.moveCenter(screen->geometry().center());
  window->move(frame.topLeft());
}

void PlaceControls(const QString& layoutFile,
                   std::initializer_list<std::pair<const char*, QWidget*>> controls) {
  for (const auto& [key, control] : controls)
    ApplyControlRect(control, ReadControlRect(layoutFile, key, LayoutMode::Absolute));
}

QWidget* GetControl(const QWidget* dialog, int id) {
  // Only direct children are searched, so a control moved into a nested widget gives null, as an
  // unknown id does.
  return dialog->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void FillBackground(QWidget* widget, QRgb colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, QColor(colour));
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

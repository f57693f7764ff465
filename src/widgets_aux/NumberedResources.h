#pragma once
// Resources known by number, as the widgets name them: bitmaps, icons and cursors, and the menu
// and tool-bar descriptions that stand for menu and tool-bar resources.
//
// An image is looked for among the registered ones first, then in the skin folder as
// "res/<kind>/<id>.png" (".bmp" for bitmaps). Menus and tool bars exist only when
// registered.

#include "platform/WinTypes.h"

#include <QImage>
#include <QList>
#include <QString>

#include <optional>

enum class ResourceKind { Bitmap, Icon, Cursor };

void RegisterImageResource(ResourceKind kind, UINT id, const QImage& image);
// A null image when no resource has that number.
QImage LoadImageResource(ResourceKind kind, UINT id);

// One entry of a menu description, as a menu resource lists its items: flags (MF_POPUP opens a
// level, MF_END closes the level it ends), the command id of a command item and the text.
struct MenuTemplateItem {
  WORD flags = 0;
  WORD id = 0;
  QString text;
};
using MenuTemplate = QList<MenuTemplateItem>;

// A menu is known by name; a numbered menu by its decimal number.
void RegisterMenuTemplate(const QString& name, const MenuTemplate& items);
std::optional<MenuTemplate> FindMenuTemplate(const QString& name);
QString ResourceName(UINT id);

// A tool-bar description: the button image size and the command of each button (0 = separator).
// Its images are the bitmap resource of the same number, one image of the button width each.
struct ToolbarTemplate {
  WORD version = 1;
  WORD width = 16;
  WORD height = 15;
  QList<WORD> commands;
};
void RegisterToolbarTemplate(const QString& name, const ToolbarTemplate& toolbar);
std::optional<ToolbarTemplate> FindToolbarTemplate(const QString& name);

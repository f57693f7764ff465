#pragma once
// The program's menu resources: plain popup menus known by number, as a window's right-click
// menu names them.

#include "platform/WinTypes.h"

#include <QList>
#include <QString>

#include <memory>

class QMenu;

struct MenuResourceItem {
  UINT id = 0; // the command; 0 for a separator
  QString text;
};

// Registers (or replaces) the items of the menu's popup.
void RegisterMenuResource(UINT menuId, const QList<MenuResourceItem>& items);
// A popup of the menu's items, each action carrying its command id as data; null when no menu
// has that number.
std::unique_ptr<QMenu> LoadMenuResource(UINT menuId);

/*
 * Keeps item lists in one table by menu number; each load builds a separate QMenu that the caller
 * owns, so registering again leaves popups already built unchanged.
 */
#include "widgets/MenuResource.h"

#include <QMenu>

#include <map>

namespace {

std::map<UINT, QList<MenuResourceItem>>& menus() {
  static std::map<UINT, QList<MenuResourceItem>> all;
  return all;
}

} // namespace

void RegisterMenuResource(UINT menuId, const QList<MenuResourceItem>& items) {
  menus()[menuId] = items;
}

std::unique_ptr<QMenu> LoadMenuResource(UINT menuId) {
  const auto found = menus().find(menuId);
  if (found == menus().end())
    return nullptr;
  auto menu = std::make_unique<QMenu>();
  for (const MenuResourceItem& item : found->second) {
    // The text of an item with id 0 is not used.
    if (item.id == 0) {
      menu->addSeparator();
      continue;
    }
    menu->addAction(item.text)->setData(item.id);
  }
  return menu;
}

/*
 * Keeps one process-wide registry of images, menus and tool bars under a single mutex, filled by
 * the Register functions and read by the Load and Find functions. Registering a key again replaces
 * its entry. Lookups return copies made under the lock, so a later registration does not disturb a
 * result already handed out.
 */
#include "widgets_aux/NumberedResources.h"

#include "widgets/SkinLayout.h"

#include <QHash>
#include <QMutex>

#include <map>

namespace {

struct Registry {
  QMutex lock;
  std::map<std::pair<int, UINT>, QImage> images;
  QHash<QString, MenuTemplate> menus;
  QHash<QString, ToolbarTemplate> toolbars;
};

Registry& registry() {
  static Registry r;
  return r;
}

QString resourceFile(ResourceKind kind, UINT id) {
  switch (kind) {
  case ResourceKind::Bitmap: return QStringLiteral("res/bitmap/%1.bmp").arg(id);
  case ResourceKind::Icon: return QStringLiteral("res/icon/%1.png").arg(id);
  case ResourceKind::Cursor: return QStringLiteral("res/cursor/%1.png").arg(id);
  }
  return {};
}

} // namespace

void RegisterImageResource(ResourceKind kind, UINT id, const QImage& image) {
  QMutexLocker hold(&registry().lock);
  // The kind is part of the key, so a bitmap and an icon may share a number.
  registry().images[{int(kind), id}] = image;
}

QImage LoadImageResource(ResourceKind kind, UINT id) {
  {
    // The inner block releases the lock before the file is read, so disk access does not hold up
    // other threads. An image read from disk is not added to the registry.
    QMutexLocker hold(&registry().lock);
    const auto it = registry().images.find({int(kind), id});
    if (it != registry().images.end())
      return it->second;
  }
  return QImage(Skin::Path(resourceFile(kind, id)));
}

QString ResourceName(UINT id) { return QString::number(id); }

void RegisterMenuTemplate(const QString& name, const MenuTemplate& items) {
  QMutexLocker hold(&registry().lock);
  registry().menus.insert(name, items);
}

std::optional<MenuTemplate> FindMenuTemplate(const QString& name) {
  QMutexLocker hold(&registry().lock);
  const auto it = registry().menus.constFind(name);
  if (it == registry().menus.constEnd())
    return std::nullopt;
  return *it;
}

void RegisterToolbarTemplate(const QString& name, const ToolbarTemplate& toolbar) {
  QMutexLocker hold(&registry().lock);
  registry().toolbars.insert(name, toolbar);
}

std::optional<ToolbarTemplate> FindToolbarTemplate(const QString& name) {
  QMutexLocker hold(&registry().lock);
  const auto it = registry().toolbars.constFind(name);
  if (it == registry().toolbars.constEnd())
    return std::nullopt;
  return *it;
}

#include "foundation/TextTableFile.h"

#include "foundation/WideNumber.h"
#include "foundation/XmlDocument.h"
#include "platform/Folders.h"

#include <QFileInfo>

#include <vector>

namespace {

// The items of one file; empty with the reason in *problem when it holds none.
std::vector<TextTableItem> readItems(const QString& path, QString* problem) {
  std::vector<TextTableItem> items;
  CXmlDocument doc;
  if (!doc.LoadFile(path)) {
    *problem = doc.GetResult();
    return items;
  }
  if (!doc.FindElement("Table")) {
    *problem = "the root element is not \"Table\"";
    return items;
  }
  doc.EnterElement();
  while (doc.FindElement("Item"))
    items.push_back(
        {doc.GetAttribute("macro"), WideToInt(doc.GetAttribute("code")), doc.GetAttribute("desp")});
  doc.LeaveElement();
  if (items.empty())
    *problem = "the table holds no item";
  return items;
}

} // namespace

bool ReadTextTable(const QString& name, const QString& defaultName,
                   const std::function<void(TextTableItem&&)>& add, QString* problem) {
  const QString relative = name.isEmpty() ? defaultName : name;
  const QString own = Folders::ProgramPath(relative);
  const QString shipped = Folders::ResourcePath(relative);
  QString why;
  std::vector<TextTableItem> items;
  if (QFileInfo::exists(own)) {
    items = readItems(own, &why);
    if (items.empty() && problem)
      *problem = QString("%1: %2").arg(own, why);
  }
  if (items.empty() && own != shipped) {
    QString shippedWhy;
    items = readItems(shipped, &shippedWhy);
    if (items.empty() && problem && QFileInfo::exists(shipped))
      *problem = QString("%1: %2").arg(shipped, shippedWhy);
  }
  for (TextTableItem& item : items)
    add(std::move(item));
  return !items.empty();
}

#include "foundation/TextTableFile.h"

#include "foundation/WideNumber.h"
#include "foundation/XmlDocument.h"
#include "platform/Folders.h"

bool ReadTextTable(const QString& name, const QString& defaultName,
                   const std::function<void(TextTableItem&&)>& add) {
  CXmlDocument doc;
  if (!doc.LoadFile(Folders::FindFile(name.isEmpty() ? defaultName : name)))
    return false;
  if (!doc.FindElement("Table"))
    return false;
  doc.EnterElement();
  while (doc.FindElement("Item"))
    add({doc.GetAttribute("macro"), WideToInt(doc.GetAttribute("code")), doc.GetAttribute("desp")});
  doc.LeaveElement();
  return true;
}

#include "foundation/TextTableFile.h"

#include "foundation/WideNumber.h"
#include "foundation/XmlDocument.h"
#include "platform/Folders.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace {

// The element that the parser found without its end tag, the last one begun: a tag or a value
// left open swallows what follows it, and the elements around it then lack their end too. 0 when
// every element ended.
int LastNotEnded(const CXmlDocument& doc, int element) {
  int found = 0;
  for (int e = element; e; e = doc.Element(e).next) {
    if (doc.Element(e).flags & CXmlDocument::kNotEnded)
      found = e;
    if (const int inner = LastNotEnded(doc, doc.Element(e).firstChild))
      found = inner;
  }
  return found;
}

int LineAt(const CXmlDocument& doc, int offset) {
  return int(doc.GetDoc().left(offset).count(u'\n')) + 1;
}

// Where the parser's first fault is, and what it is: at the offset its message names, else at
// the element left open, else where a second root element begins.
void LocateFault(const CXmlDocument& doc, TextTableProblem* failure) {
  static const QRegularExpression offsetIn(QStringLiteral("offset (\\d+)"));
  if (doc.GetDoc().isEmpty())
    return;
  if (const QRegularExpressionMatch m = offsetIn.match(failure->reason); m.hasMatch()) {
    failure->line = LineAt(doc, m.captured(1).toInt());
  } else if (const int open = LastNotEnded(doc, doc.Element(0).firstChild)) {
    failure->line = LineAt(doc, doc.Element(open).start);
    failure->reason = QStringLiteral("the element \"%1\" has no end").arg(doc.GetTagNameAt(open));
  } else if (const int root = doc.Element(0).firstChild; root && doc.Element(root).next) {
    failure->line = LineAt(doc, doc.Element(doc.Element(root).next).start);
  }
}

// The parser's own words, without the load's byte counts.
QString FaultText(const QString& result) {
  static const QRegularExpression counts(QStringLiteral("^\\d+ bytes to \\d+ wide chars(, )?"));
  return QString(result).remove(counts);
}

// The items of one file; empty, with what is wrong, when it holds none.
std::vector<TextTableItem> readItems(const QString& path, TextTableProblem* failure) {
  std::vector<TextTableItem> items;
  failure->path = path;
  CXmlDocument doc;
  if (!doc.LoadFile(path)) {
    failure->reason = FaultText(doc.GetResult());
    LocateFault(doc, failure);
    return items;
  }
  if (!doc.FindElement("Table")) {
    failure->reason = "the root element is not \"Table\"";
    return items;
  }
  doc.EnterElement();
  while (doc.FindElement("Item"))
    items.push_back(
        {doc.GetAttribute("macro"), WideToInt(doc.GetAttribute("code")), doc.GetAttribute("desp")});
  doc.LeaveElement();
  if (items.empty())
    failure->reason = "the table holds no item";
  return items;
}

} // namespace

QString TextTableProblem::Text() const {
  if (path.isEmpty())
    return {};
  return line > 0 ? QStringLiteral("%1: line %2: %3").arg(path).arg(line).arg(reason)
                  : QStringLiteral("%1: %2").arg(path, reason);
}

bool ReadTextTable(const QString& name, const QString& defaultName,
                   const std::function<void(TextTableItem&&)>& add, TextTableProblem* problem) {
  const QString relative = name.isEmpty() ? defaultName : name;
  QStringList candidates = {Folders::ProgramPath(relative), Folders::ResourcePath(relative)};
  if (relative != defaultName)
    candidates << Folders::ProgramPath(defaultName) << Folders::ResourcePath(defaultName);
  candidates.removeDuplicates();
  TextTableProblem first;
  std::vector<TextTableItem> items;
  QString used;
  for (const QString& path : candidates) {
    if (!QFileInfo::exists(path))
      continue;
    TextTableProblem failure;
    items = readItems(path, &failure);
    if (!items.empty()) {
      used = path;
      break;
    }
    if (first.path.isEmpty())
      first = failure;
  }
  // A table that is nowhere is a fault of the settings when another one has to stand in.
  const QStringList named = {Folders::ProgramPath(relative), Folders::ResourcePath(relative)};
  if (first.path.isEmpty() && !used.isEmpty() && !named.contains(used))
    first = {named[0], 0, QStringLiteral("the file does not exist"), {}};
  if (problem) {
    *problem = first;
    if (!first.path.isEmpty())
      problem->usedInstead = used;
  }
  for (TextTableItem& item : items)
    add(std::move(item));
  return !items.empty();
}

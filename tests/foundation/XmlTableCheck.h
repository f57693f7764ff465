#pragma once
// Views of a CXmlDocument's element table for tests and fuzz targets: a one-line summary of
// the tree, and a check that the table is consistent with itself and with the text.

#include "foundation/XmlDocument.h"

#include <QString>
#include <QStringList>

#include <set>

// Preorder, "name@start+length", '!' for an element without end tag, children in parentheses.
inline QString XmlTreeSummary(const CXmlDocument& doc) {
  QString out;
  auto walk = [&](auto&& self, int first) -> void {
    for (int e = first; e; e = doc.Element(e).next) {
      const auto& el = doc.Element(e);
      if (!out.isEmpty() && !out.endsWith('('))
        out += ' ';
      out += QString("%1@%2+%3").arg(doc.GetTagNameAt(e)).arg(el.start).arg(el.length);
      if (el.flags & CXmlDocument::kNotEnded)
        out += '!';
      if (el.firstChild) {
        out += '(';
        self(self, el.firstChild);
        out += ')';
      }
    }
  };
  walk(walk, doc.Element(0).firstChild);
  return out;
}

// Every listed element once, links that agree, levels by depth, ranges inside the parent's
// content and in order, a '<' at each start. Returns an empty text when all holds.
inline QString XmlTableProblem(const CXmlDocument& doc) {
  const QString& text = doc.GetDoc();
  if (doc.Element(0).length != text.size())
    return "document length";
  std::set<int> seen;
  QString problem;
  auto walk = [&](auto&& self, int parent, int level, int from, int to) -> void {
    const int first = doc.Element(parent).firstChild;
    int previous = 0, last = 0;
    for (int e = first; e && problem.isEmpty(); e = doc.Element(e).next) {
      const auto& el = doc.Element(e);
      if (!seen.insert(e).second || e >= doc.GetElementCount() || !doc.IsListed(e))
        problem = QString("element %1 listed twice or deleted").arg(e);
      else if (el.parent != parent || el.level != level)
        problem = QString("element %1 parent or level").arg(e);
      else if (bool(el.flags & CXmlDocument::kFirstChild) != (e == first))
        problem = QString("element %1 first-child mark").arg(e);
      else if (e != first && el.prev != previous)
        problem = QString("element %1 previous link").arg(e);
      else if (el.start < from || el.start + el.length > to || el.length < el.startTagLength ||
               el.startTagLength < 2 || el.startTagLength + el.endTagLength > el.length)
        problem = QString("element %1 range").arg(e);
      else if (text[el.start] != '<' || text[el.start + el.startTagLength - 1] != '>')
        problem = QString("element %1 start tag").arg(e);
      else if (el.endTagLength && text.mid(el.start + el.length - el.endTagLength, 2) != "</")
        problem = QString("element %1 end tag").arg(e);
      if (!problem.isEmpty())
        return;
      self(self, e, level + 1, el.start + el.startTagLength,
           el.start + el.length - el.endTagLength);
      from = el.start + el.length;
      previous = last = e;
    }
    if (problem.isEmpty() && first && doc.Element(first).prev != last)
      problem = QString("last-child link of %1").arg(parent);
  };
  walk(walk, 0, 0, 0, int(text.size()));
  return problem;
}

// One row per element in document order with every field that a parse decides.
inline QStringList XmlTableRows(const CXmlDocument& doc) {
  QStringList rows;
  auto walk = [&](auto&& self, int first) -> void {
    for (int e = first; e; e = doc.Element(e).next) {
      const auto& el = doc.Element(e);
      rows << QString("%1 %2+%3 tags %4/%5 level %6 flags %7")
                  .arg(doc.GetTagNameAt(e))
                  .arg(el.start)
                  .arg(el.length)
                  .arg(el.startTagLength)
                  .arg(el.endTagLength)
                  .arg(el.level)
                  .arg(el.flags & (CXmlDocument::kNotEnded | CXmlDocument::kContentError), 0, 16);
      self(self, el.firstChild);
    }
  };
  walk(walk, doc.Element(0).firstChild);
  return rows;
}

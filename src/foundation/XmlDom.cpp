/*
 * Loads XML into a CXmlDocument, finds elements by tag through one shared walk, and rewrites the
 * text of a single element. The settings edit chains these steps: load, check that writing back
 * would keep the other bytes, replace the first match, save. The first step that fails ends the
 * chain and supplies the reason for the trace.
 */
#include "foundation/XmlDom.h"

#include "foundation/DebugTrace.h"
#include "foundation/XmlText.h"
#include "platform/Folders.h"

#include <QFile>

#include <mutex>

bool LoadXmlDocument(CXmlDocument& doc, bool fromFile, const QByteArray& source, bool* lossless) {
  QByteArray bytes = source;
  if (fromFile) {
    QFile file(QString::fromUtf8(source));
    // The size is checked before reading, so an oversized file is refused without being pulled
    // into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > CXmlDocument::kMaxDocumentLength)
      return false;
    bytes = file.readAll();
  }
  return doc.ParseText(DecodeXmlBytes(bytes, lossless));
}

namespace {
// The elements in document order, until visit answers false.
template <class Visit> void WalkElements(const CXmlDocument& doc, Visit visit) {
  // Entry 0 stands for the document itself and a link of 0 means none, so the loops stop on 0.
  int e = doc.Element(0).firstChild;
  while (e) {
    if (!visit(e))
      return;
    if (doc.Element(e).firstChild) {
      e = doc.Element(e).firstChild;
      continue;
    }
    // After a leaf, climb until some ancestor has a next sibling. With a holding b and c, the
    // order is a, b, c; c then climbs through a to 0.
    while (e && !doc.Element(e).next)
      e = doc.Element(e).parent;
    if (e)
      e = doc.Element(e).next;
  }
}
} // namespace

int FindFirstElementByTag(const CXmlDocument& doc, const QString& tag) {
  int found = 0;
  WalkElements(doc, [&](int e) {
    if (doc.GetTagNameAt(e) == tag)
      found = e;
    return found == 0;
  });
  return found;
}

QList<int> FindElementsByTag(const CXmlDocument& doc, const QString& tag) {
  QList<int> found;
  WalkElements(doc, [&](int e) {
    if (doc.GetTagNameAt(e) == tag)
      found << e;
    return true;
  });
  return found;
}

bool SetFirstElementText(CXmlDocument& doc, const QString& tag, const QString& text) {
  if (!doc.GotoElement(FindFirstElementByTag(doc, tag)))
    return false;
  if (!doc.Element(doc.GetCurrentElement()).firstChild)
    return doc.SetData(text);
  // The text is escaped before it goes in as content: "a<b" is passed as "a&lt;b".
  return doc.SetElementContent(EscapeText(text));
}

namespace {
QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

BOOL SetSystemCfgText(const QString& tag, const QString& text) {
  static std::mutex fileMutex; // one read-modify-write of the file at a time
  std::lock_guard lock(fileMutex);
  const QString path = Folders::ProgramPath("Systemcfg.xml");
  CXmlDocument doc;
  const char16_t* failure = nullptr;
  bool lossless = true;
  // DeclareUtf8 returns the text unchanged when it names no encoding or names UTF-8. Only then are
  // the bytes compared, since a file declared in another encoding is converted on saving anyway.
  if (!LoadXmlDocument(doc, true, path.toUtf8(), &lossless))
    failure = u"the file is missing or not well-formed XML";
  // A UTF-8 file comes back byte for byte beside the one value (a NUL would cut it short).
  else if (!lossless || (DeclareUtf8(doc.GetDoc()) == doc.GetDoc() &&
                         WideToUtf8(doc.GetDoc()) != ReadBytes(path)))
    failure = u"the file holds bytes that do not decode and would change beyond the one value";
  else if (!SetFirstElementText(doc, tag, text))
    failure = u"no such element";
  else if (!doc.SaveFile(path))
    failure = u"it cannot be saved";
  if (!failure)
    return TRUE;
  DebugTrace(u"SetSystemCfgText %s: %s\n", tag, failure);
  return FALSE;
}

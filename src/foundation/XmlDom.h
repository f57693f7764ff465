#pragma once
// The small document layer that stands in for the MSXML DOM, over the system's own
// CXmlDocument: a strict load, the first element of a tag anywhere in the document, setting
// its text, and the one-key edit of "Systemcfg.xml". An edit changes only the characters of
// the value; every other byte of the file stays as it was.

#include "foundation/XmlDocument.h"
#include "platform/WinTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Loads a file (fromFile: source is its path) or a text (source is the document itself).
// True when it parses well-formed; the bytes are read by DecodeXmlBytes, and lossless (when
// given) tells whether all of them decoded.
bool LoadXmlDocument(CXmlDocument& doc, bool fromFile, const QByteArray& source,
                     bool* lossless = nullptr);

// The first element of that tag name in document order, or 0.
int FindFirstElementByTag(const CXmlDocument& doc, const QString& tag);
// Every element of that tag name, in document order.
QList<int> FindElementsByTag(const CXmlDocument& doc, const QString& tag);

// Replaces the content of the first element of that tag by the text (escaped); false when the
// document has no such element. The element becomes the current element.
bool SetFirstElementText(CXmlDocument& doc, const QString& tag, const QString& text);

// Stores one setting: the text of the first element named tag in the program folder's
// "Systemcfg.xml". FALSE, with the file unchanged, when the file is missing, not loadable, has
// bytes that do not decode, has no such element or cannot be saved. A file in another encoding
// that its declaration names is written back as UTF-8, every value as it was.
BOOL SetSystemCfgText(const QString& tag, const QString& text);

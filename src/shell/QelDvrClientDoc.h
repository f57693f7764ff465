#pragma once
// The document and view of the program's single-document template. Start-up registers the
// template so that the main frame's class is known beside them; no document is ever opened from
// it, so neither class is built in a run: the user interface is the main frame's child view.

#include "platform/WinTypes.h"

#include <QString>

class QDataStream;
class QPainter;

class CQelDvrClientDoc {
public:
  BOOL OnNewDocument() { return TRUE; }
  void Serialize(QDataStream&) {}
};

class CQelDvrClientView {
public:
  void OnDraw(QPainter*) {}
};

// The template's resource and its description string, fields separated by '\n': window title,
// document name, file-new name, filter, extension, registry type id and type name.
struct CSingleDocTemplate {
  static constexpr UINT kResourceId = 120;
  UINT ResourceId = kResourceId;
  QString Description =
      QStringLiteral("QelDvrClient\n\nQelDvrC\n\n\nQelDvrClient.Document\nQelDvrC Document");
  // One field of the description; empty past the last.
  QString GetDocString(int index) const { return Description.section(u'\n', index, index); }
  // Documents opened from the template: there are never any.
  int OpenDocumentCount() const { return 0; }
};

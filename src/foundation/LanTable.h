#pragma once
// The language text table: nearly every text the user interface shows, looked up by number.
//
// The process-wide table (CLanTable::Global) is loaded once at start-up on the user-interface
// thread, before any worker starts, and is read-only afterwards, so look-ups take no lock.

#include "foundation/TextTableFile.h"
#include "platform/WinTypes.h"

#include <QString>

#include <initializer_list>
#include <map>
#include <vector>

struct TEXT_ITEM {
  QString macro;
  int code = 0;
  QString desp;
};

class CLanTable {
public:
  // Adds the items of the named table file ("LanTable-en.xml" for an empty name); the first
  // item of a code wins. TRUE when the file was read and the table then holds
  // at least one entry; a file that fails adds nothing and gives FALSE.
  BOOL Load(const QString& fileName);
  BOOL Lookup(int id, QString& out) const;
  int Count() const { return int(items_.size()); }
  // Why the last Load found a file unusable (path and reason), empty when it did not.
  QString LoadProblem() const { return problem_.Text(); }
  const TextTableProblem& LoadFailure() const { return problem_; }

  static CLanTable& Global();

private:
  TextTableProblem problem_;
  std::map<int, TEXT_ITEM> items_;
};

// The text of a language id in the process-wide table, or an empty text.
QString GetLanText(int id);

// A text of the table with its arguments, worded only when it is read: a reason found before the
// tables are loaded is told in the language loaded afterwards. An argument is a name, a number or
// another such text. The system's own words for an error follow the worded text as given. A text
// the table lacks reads as its number and arguments, never as nothing.
struct LAN_TEXT {
  int id = 0;                 // 0: `plain` is the whole text
  std::vector<LAN_TEXT> args; // for the %s of the text, in order
  QString plain;              // id 0: the text; otherwise the system's words, "(...)" after it

  LAN_TEXT() = default;
  LAN_TEXT(const QString& text) : plain(text) {}                 // NOLINT: a name passes as it is
  LAN_TEXT(const char* text) : plain(QString::fromUtf8(text)) {} // NOLINT
  LAN_TEXT(int text, std::initializer_list<LAN_TEXT> arguments = {}, const QString& system = {})
      : id(text), args(arguments), plain(system) {}

  bool IsEmpty() const { return id == 0 && plain.isEmpty(); }
  QString Text() const;
};

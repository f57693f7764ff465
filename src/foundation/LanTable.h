#pragma once
// The language text table: nearly every text the user interface shows, looked up by number.
//
// The process-wide table (CLanTable::Global) is loaded once at start-up on the user-interface
// thread, before any worker starts, and is read-only afterwards, so look-ups take no lock.

#include "foundation/TextTableFile.h"
#include "platform/WinTypes.h"

#include <QString>

#include <map>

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

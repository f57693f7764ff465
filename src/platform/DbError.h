#pragma once
// The error of a database call: the engine's result code and its message.

#include <QString>

namespace db {

struct Error {
  int code = 0; // the engine's primary result code; 0 for none
  QString message;
  explicit operator bool() const { return code != 0; }
};

// Result codes that callers tell apart.
inline constexpr int kErrorGeneric = 1;   // SQL error or a refusal of this layer
inline constexpr int kErrorBusy = 5;      // another connection holds the file
inline constexpr int kErrorLocked = 6;    // a table is locked
inline constexpr int kErrorReadOnly = 8;  // the file cannot be written
inline constexpr int kErrorCorrupt = 11;  // the file is damaged: truncated, or a page is not whole
inline constexpr int kErrorCantOpen = 14; // the file cannot be opened at all
inline constexpr int kErrorNotADb = 26;   // not a database, or the key does not open it

} // namespace db

#pragma once
// Replacing a file so that a crash, a kill or a full disk leaves either the old file or the new
// one, never a truncated mix: the content goes to a temporary file beside it
// ("<name>.vornzud-<16 hex digits>"), which is flushed to the disk and then renamed over the file.
// Every file of the user's that the program replaces goes this way (settings, archives, exports,
// pictures). The file keeps its permissions unless the caller gives a mode; a symbolic link is
// followed, so the file it names is replaced. A file that may not be written (no write permission
// for the user, or no write bit at all) is refused, not replaced.
//
// The new file is renamed only when every byte given to it reached the disk: a write error, even
// one its writer let pass (a picture whose last bytes meet a full disk at the close), or a file
// shorter than what was written keeps the old file, whatever the filler answered.
//
// While a temporary file is written its writer holds a lock on it, which the system lets go when
// the writer ends in any way; a temporary file that nobody holds was left by a killed write. Only
// such names are leftovers (no person gives them): a write removes those of its own target, and
// RemoveStaleWriteTemps those in a folder of the program's own.

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// Writes the new file into out (open for writing, at its start; it may seek); false with the
// reason in words in *error, which may stay empty.
using FileFiller = std::function<bool(QIODevice& out, QString* error)>;

inline constexpr int kKeepFileMode = -1; // an existing file's mode, 0644 for a new one

// On failure returns false with the reason in *error (the filler's, else the system's one-line
// text); the file is unchanged and nothing is left beside it. mode: the new file's permissions,
// or kKeepFileMode.
bool ReplaceFileWhole(const QString& path, const FileFiller& fill, QString* error = nullptr,
                      int mode = kKeepFileMode);

// ReplaceFileWhole with the bytes as content.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Whether name is one this program gives its temporary files, and nobody else would.
bool IsWriteTempName(const QString& name);

// Removes the temporary files that writes killed before their rename left in a folder of the
// program's own; the number removed. A file some writer still holds stays.
int RemoveStaleWriteTemps(const QString& folder);

#pragma once
// Replacing a file so that a crash, a kill or a full disk leaves either the old file or the new
// one, never a truncated mix: the content goes to a temporary file beside it ("<name>.tmp-XXXXXX"),
// which is flushed to the disk and then renamed over the file. Every file of the user's that the
// program replaces goes this way (settings, archives, exports, pictures). The file keeps its
// permissions unless the caller gives a mode; a symbolic link is followed, so the file it names is
// replaced. A file that may not be written (no write permission for the user, or no write bit at
// all) is refused, not replaced.
//
// While a temporary file is written its writer holds a lock on it, which the system lets go when
// the writer ends in any way; a temporary file that nobody holds was left by a killed write and is
// removed by the next write into its folder (and by RemoveStaleWriteTemps).

#include <QByteArray>
#include <QString>

#include <functional>

// Fills the new file at temp (made empty, readable and writable by its owner only); false with the
// reason in words in *error, which may stay empty.
using FileFiller = std::function<bool(const QString& temp, QString* error)>;

inline constexpr int kKeepFileMode = -1; // an existing file's mode, 0644 for a new one

// On failure returns false with the reason in *error (the filler's, else the system's one-line
// text); the file is unchanged and nothing is left beside it. mode: the new file's permissions,
// or kKeepFileMode.
bool ReplaceFileWhole(const QString& path, const FileFiller& fill, QString* error = nullptr,
                      int mode = kKeepFileMode);

// ReplaceFileWhole with the bytes as content.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Removes the temporary files that writes killed before their rename left in the folder; the
// number removed. A file some writer still holds stays.
int RemoveStaleWriteTemps(const QString& folder);

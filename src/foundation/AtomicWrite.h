#pragma once
// Replacing a file so that a crash or a full disk leaves either the old file or the new one,
// never a truncated mix: the bytes go to a temporary file beside it, which is flushed to the
// disk and then renamed over the file. The file keeps its permissions; a symbolic link is
// followed, so the file it names is replaced. A file that may not be written (no write permission
// for the user, or no write bit at all) is refused, not replaced.

#include <QByteArray>
#include <QString>

// On failure returns false with the system's one-line reason in *error; the file is unchanged.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Removes the temporary files ("<name>.tmp-XXXXXX") that writes killed before their rename left
// in the folder; the number removed. Only while no other program writes there.
int RemoveStaleWriteTemps(const QString& folder);

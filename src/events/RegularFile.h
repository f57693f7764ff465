#pragma once
// A recording named by a path, held open only when the path names a regular file. A FIFO or a
// device in a recording's place is never opened for reading, so nothing waits on a partner that
// never comes; Path() names the very file held (a link of /proc/self/fd), for readers that open
// by name, even when the path is replaced meanwhile.

#include <QString>

class RegularFile {
public:
  RegularFile() = default;
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // False with the reason when the path names nothing, or something but a regular file.
  bool Hold(const QString& path, QString* error);
  QString Path() const;

private:
  int fd_ = -1;
};

#pragma once
// A mount over a test folder for as long as the object lives: a tmpfs of a given size (a disk that
// fills up) or the folder bound onto itself read-only. Only a root that may mount gets one;
// tests skip their case when ok() is false.

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QString>

#include <sys/mount.h>
#include <unistd.h>

class ScopedMount {
public:
  enum Kind { Tmpfs, ReadOnly };

  ScopedMount(Kind kind, const QString& dir, qint64 bytes = 1 << 20)
      : dir_(QFile::encodeName(dir)) {
    QDir().mkpath(dir);
    if (::geteuid() != 0)
      return;
    if (kind == Tmpfs) {
      const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
      mounted_ = ::mount("tmpfs", dir_.constData(), "tmpfs", 0, options.constData()) == 0;
      return;
    }
    mounted_ = ::mount(dir_.constData(), dir_.constData(), nullptr, MS_BIND, nullptr) == 0;
    if (mounted_ && ::mount(nullptr, dir_.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                            nullptr) != 0) {
      ::umount2(dir_.constData(), MNT_DETACH);
      mounted_ = false;
    }
  }
  ~ScopedMount() {
    if (mounted_)
      ::umount2(dir_.constData(), MNT_DETACH);
  }
  ScopedMount(const ScopedMount&) = delete;
  ScopedMount& operator=(const ScopedMount&) = delete;

  bool ok() const { return mounted_; }

private:
  QByteArray dir_;
  bool mounted_ = false;
};

// Fills the file system of dir until a write fails, so that the next write there finds it full;
// or, given the space a program keeps free there, until less than that is free: full as that
// program counts it, without writing the space it keeps.
inline void FillDisk(const QString& dir, qint64 keptFree = 0) {
  QFile filler(dir + "/filler");
  if (!filler.open(QIODevice::WriteOnly))
    return;
  const QByteArray block(64 * 1024, 'x');
  if (keptFree > 0) {
    while (QStorageInfo(dir).bytesAvailable() >= keptFree && filler.write(block) == block.size() &&
           filler.flush()) {
    }
    return;
  }
  while (filler.write(block) == block.size() && filler.flush()) {
  }
  const QByteArray byte(1, 'x');
  while (filler.write(byte) == 1 && filler.flush()) {
  }
}

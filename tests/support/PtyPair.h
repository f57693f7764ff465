#pragma once
// Both ends of a pseudo-terminal: a test writes to the master, the serial port under test opens
// the slave by its path.

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

class PtyPair {
public:
  PtyPair() {
    char name[256] = {};
    ok = ::openpty(&master, &slave, name, nullptr, nullptr) == 0;
    path = QString::fromLocal8Bit(name);
  }
  ~PtyPair() {
    if (ok) {
      ::close(master);
      ::close(slave);
    }
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  void Write(const QByteArray& bytes) const {
    ASSERT_EQ(::write(master, bytes.constData(), size_t(bytes.size())), bytes.size());
  }
  bool ok = false;
  int master = -1, slave = -1;
  QString path;
};

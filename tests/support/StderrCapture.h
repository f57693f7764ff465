#pragma once
// Standard error (where the debug trace goes) into a file while it lives.
#include <QByteArray>
#include <QTemporaryFile>

#include <unistd.h>

class StderrCapture {
public:
  StderrCapture() {
    file_.open();
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(file_.handle(), STDERR_FILENO);
  }
  ~StderrCapture() { Restore(); }
  QByteArray Take() {
    Restore();
    file_.seek(0);
    return file_.readAll();
  }

private:
  void Restore() {
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
      saved_ = -1;
    }
  }
  QTemporaryFile file_;
  int saved_ = -1;
};

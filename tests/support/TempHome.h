#pragma once
// A temporary program folder and settings store, installed for as long as the object lives.
// Tests that need a clean folder make their own; one is installed for the whole test run.

#include <QString>
#include <QTemporaryDir>

class TempHome {
public:
  TempHome();
  ~TempHome();
  QString dir() const { return dir_.path() + "/"; }
  QString path(const QString& relative) const { return dir() + relative; }

private:
  QTemporaryDir dir_;
  QString previousProgramDir_;
  QString previousSettings_;
};

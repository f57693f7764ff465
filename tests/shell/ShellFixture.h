#pragma once
// An application object whose dialogs are replaced by counters (or shown, when asked), and a
// program folder of its own for each test.

#include "foundation/DbHelpers.h"
#include "foundation/QStringPrinter.h"
#include "platform/Folders.h"
#include "shell/QelDvrClientApp.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

class TestApp : public CQelDvrClientApp {
public:
  QStringList messages; // "caption: text"
  QStringList dbErrors;
  int registrations = 0;
  int logins = 0;
  int registrationResult = IDOK;
  int loginResult = IDOK;
  bool realDialogs = false; // the registration and the login show their dialogs

protected:
  int RunUserRegistration() override {
    ++registrations;
    return realDialogs ? CQelDvrClientApp::RunUserRegistration() : registrationResult;
  }
  int RunLogin() override {
    ++logins;
    return realDialogs ? CQelDvrClientApp::RunLogin() : loginResult;
  }
  int ShowMessage(const QString& text, const QString& caption, int) override {
    messages << caption + ": " + text;
    return IDOK;
  }
  void InstallDbErrorSink() override {
    SetDbErrorSink([this](const QString& message) { dbErrors << message; });
  }
};

inline QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

// A program folder seeded as a first start seeds it.
struct SeededHome : TempHome {
  SeededHome() { Folders::SeedProgramDir(); }
  QString cfg() const { return path("Systemcfg.xml"); }
};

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
#include <mutex>

class TestApp : public CQelDvrClientApp {
public:
  QStringList messages; // "caption: text"
  QStringList dbErrors;
  int registrations = 0;
  int logins = 0;
  int registrationResult = IDOK;
  int loginResult = IDOK;
  bool realDialogs = false; // the registration and the login show their dialogs
  int wizardOffers = 0;     // start-ups that would have shown the setup wizard

  // The sink outlives no test: a worker reporting late must not write into a freed object.
  ~TestApp() override { SetDbErrorSink(previousSink); }

protected:
  int RunUserRegistration() override {
    ++registrations;
    return realDialogs ? CQelDvrClientApp::RunUserRegistration() : registrationResult;
  }
  int RunLogin() override {
    ++logins;
    return realDialogs ? CQelDvrClientApp::RunLogin() : loginResult;
  }
  // The shipped configuration asks for the wizard; these tests drive the main frame instead.
  void OfferSetupWizard() override {
    if (m_SysConfig.StartupDisplayWizard)
      ++wizardOffers;
  }
  int ShowMessage(const QString& text, const QString& caption, int) override {
    messages << caption + ": " + text;
    return IDOK;
  }
  void InstallDbErrorSink() override {
    DbErrorSink previous = SetDbErrorSink([this](const QString& message) {
      std::lock_guard lock(dbErrorsMutex);
      dbErrors << message;
    });
    if (!sinkInstalled)
      previousSink = std::move(previous);
    sinkInstalled = true;
  }

private:
  DbErrorSink previousSink;
  bool sinkInstalled = false;
  std::mutex dbErrorsMutex;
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

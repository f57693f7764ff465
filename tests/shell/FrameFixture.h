#pragma once
// The main frame as the tests start it: through the application's start-up, with a frame that
// writes down every service, timer work and post it runs.

#include "events/DiskServer.h"
#include "events/RecordServices.h"
#include "shell/MainFrame.h"
#include "shell/ShellFixture.h"
#include "support/FakeClock.h"
#include "support/Invariants.h"
#include "support/WaitUntil.h"
#include "users/LogServer.h"
#include "users/RestartFlag.h"

#include <functional>
#include <memory>

// A main frame that writes down every service, timer work and post it runs.
class RecordingFrame : public CMainFrame {
public:
  QStringList calls;
  int exitAnswer = IDOK;
  int exitQuestions = 0;
  int unlockAnswer = IDCANCEL;
  int unlockQuestions = 0;
  bool reenterPurge = false;
  // Sees every message after the frame handled it.
  std::function<void(UINT message, WPARAM wParam, LPARAM lParam)> afterMessage;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const LRESULT result = CMainFrame::WindowProc(message, wParam, lParam);
    if (afterMessage)
      afterMessage(message, wParam, lParam);
    return result;
  }

  int Count(const QString& name) const { return int(calls.count(name)); }

protected:
  void CallService(const char* name, const std::function<void()>& call) override {
    calls << QString::fromLatin1(name);
    if (reenterPurge && calls.last() == "CMainFrame::DeleteExpiredLogs")
      OnTimer(kTimerPurgeLogs); // fires again while its box would be shown
    call();
  }
  int AskUnlock() override {
    ++unlockQuestions;
    return unlockAnswer;
  }
  int AskExit() override {
    ++exitQuestions;
    OnTrayExit(); // a second close while the question is shown asks nothing more
    return exitAnswer;
  }
};

class FrameApp : public TestApp {
public:
  RecordingFrame* frame = nullptr;
  UserRights rights = 0x7FFF;
  int previewSave = 1;
  // The shipped reserve (10 GB) would make a test's outcome hang on the machine's free space.
  int reserveMB = 0;
  std::function<void()> beforeFrame; // runs once the device cache stands

protected:
  BOOL CreateMainFrame() override {
    m_UserRights = rights;
    m_SysConfig.PreviewWndSave = previewSave;
    m_SysConfig.RecordConfig.ResSize = reserveMB;
    TDiskServer::Instance().OnRecordOptionsChanged(m_SysConfig.RecordConfig, 0);
    frame_ = std::make_unique<RecordingFrame>();
    frame = frame_.get();
    if (beforeFrame)
      beforeFrame();
    if (frame->OnCreate() != 0)
      return FALSE;
    frame->showMaximized();
    m_pMainWnd = frame;
    return TRUE;
  }

public:
  void DestroyFrame() {
    frame = nullptr;
    frame_.reset();
  }

private:
  std::unique_ptr<RecordingFrame> frame_;
};

struct MainFrameTest : ::testing::Test {
  SeededHome home;
  std::unique_ptr<FakeClock> clock;
  FrameApp app;

  void Start(QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(8, 0))) {
    clock = std::make_unique<FakeClock>(at);
    ASSERT_TRUE(app.InitInstance()) << app.messages.join('\n').toStdString();
    ASSERT_TRUE(app.frame);
  }
  // The frame goes with the test, not by the program's exit: the files it records end as at the
  // exit, with their rows.
  void TearDown() override {
    if (app.frame) {
      CloseAllRecordings(RecordStop::Exit);
      TLogServer::Instance().Flush(kWaitMs);
    }
    g_nRestartFlag = 0;
  }

  static int LogRows(const QString& where) {
    return GetRecordCount("SELECT * FROM [Log] where " + where);
  }
};

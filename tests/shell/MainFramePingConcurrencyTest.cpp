// The off-line check's thread as the main frame runs it: PingThreadProc pings the camera the
// check hands it and posts the result to the frame, whose OnPingResult takes the next one.
#include "FrameFixture.h"

#include "support/WaitUntil.h"

TEST_F(MainFrameTest, ThePingThreadOfTheFramePingsTheHandedCameraAndReportsToTheFrame) {
  Start();
  RecordingFrame& frame = *app.frame;
  COfflineCheck& check = frame.OfflineCheck();
  ASSERT_FALSE(check.Running()) << "nothing starts the ping thread";
  // A camera outside the cache is handed to the thread; the frame's result finds the cache
  // without cameras, and the check rests.
  struct Outside : CDeviceBase {
    Outside() {
      m_data.GlobalID = 77;
      SetHostName("127.0.0.1");
    }
  } camera;
  check.OnPingResult(0, {&camera}, 40, 100000, {});
  ASSERT_TRUE(check.PingActive());
  int results = 0;
  frame.afterMessage = [&](UINT message, WPARAM, LPARAM) { results += message == WM_PING_RESULT; };
  ASSERT_TRUE(check.Start([&frame] { CMainFrame::PingThreadProc(&frame); }));
  EXPECT_SOON(results >= 1);
  EXPECT_SOON(!check.PingActive());
  EXPECT_EQ(check.PingHost(), "");
  EXPECT_SOON(results >= 2) << "an idle round reports again";
  check.Stop();
  EXPECT_FALSE(check.Running());
  frame.afterMessage = nullptr;
  EXPECT_EQ(CMainFrame::PingThreadProc(nullptr), 0u) << "no frame, no rounds";
}

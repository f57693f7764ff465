// The main() of every test executable: a QApplication on the offscreen platform, so that widgets,
// timers and posted messages work, and a settings store and program folder of the run's own.
// The offscreen screen is an operator's 1920 x 1080 desk, not the platform's 800 x 600: windows
// bound their size by the screen.
#include "support/FakeAudio.h"
#include "support/Invariants.h"
#include "support/TempHome.h"
#include "support/TestPaths.h"

#include "foundation/DebugTraceTap.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Every test starts with no notice seen and no fault marked known; the notices the program shows
// are taken from its trace. A test that ran the program and left no folder of its own checks the
// invariants over the run's at its end.
class NoticeWatch : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    ForgetNotices();
    ForgetKnownFaults();
  }
  void OnTestEnd(const testing::TestInfo&) override { CheckInvariantsAtTestEnd(); }
};
void WatchNotices(const QString& message) { WatchTraceLine(message); }

} // namespace

int main(int argc, char** argv) {
  // A test that runs itself again on an X server of its own names it.
  if (const QByteArray display = qgetenv("VZ_TEST_DISPLAY"); !display.isEmpty()) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", display);
  } else {
    qputenv("QT_QPA_PLATFORM", QFile::encodeName("offscreen:configfile=" + VZ_SOURCE_DIR +
                                                 "/tests/support/OffscreenScreen.json"));
  }
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new NoticeWatch);
  SetDebugTraceTap(&WatchNotices);
  TempHome home; // no test ever touches the user's own settings or data
  SetAudioDevices(SilentAudioDevices());
  return RUN_ALL_TESTS();
}

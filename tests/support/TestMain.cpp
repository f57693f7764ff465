// The main() of every test executable: a QApplication on the offscreen platform, so that widgets,
// timers and posted messages work, and a settings store and program folder of the run's own.
// The offscreen screen is an operator's 1920 x 1080 desk, not the platform's 800 x 600: windows
// bound their size by the screen.
#include "support/FakeAudio.h"
#include "support/TempHome.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QFile>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          QFile::encodeName("offscreen:configfile=" + VZ_SOURCE_DIR + "/tests/support/OffscreenScreen.json"));
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  TempHome home; // no test ever touches the user's own settings or data
  SetAudioDevices(SilentAudioDevices());
  return RUN_ALL_TESTS();
}

// The main() of every test executable: a QApplication on the offscreen platform, so that widgets,
// timers and posted messages work, and a settings store and program folder of the run's own.
#include "support/FakeAudio.h"
#include "support/TempHome.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  TempHome home; // no test ever touches the user's own settings or data
  SetAudioDevices(SilentAudioDevices());
  return RUN_ALL_TESTS();
}

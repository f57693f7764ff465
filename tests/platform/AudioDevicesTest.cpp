// The sound output and microphone of the machine where it has none (no sound server answers):
// an open fails at once and cleanly, and an installed opener takes the system's place until it
// is taken away again.
#include "platform/AudioDevices.h"

#include "support/FakeAudio.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

class NoSoundServer : public ::testing::Environment {
public:
  // Before Qt Multimedia first looks for devices: a server that is not there, and none started.
  void SetUp() override {
    qputenv("PULSE_SERVER", "unix:/nonexistent/vz-no-sound-server");
    qputenv("PULSE_CLIENTCONFIG", "/dev/null");
  }
};
const auto* const kNoSoundServer = ::testing::AddGlobalTestEnvironment(new NoSoundServer);

} // namespace

TEST(AudioDevicesTest, WithoutASoundDeviceTheSystemsOpensFailCleanly) {
  const AudioDevices system = SystemAudioDevices();
  for (int round = 0; round < 2; ++round) { // and again, once Qt has looked
    EXPECT_EQ(system.openOutput(), nullptr);
    EXPECT_EQ(system.openInput([](const QByteArray&) {}), nullptr);
  }
  SetAudioDevices({}); // the system's
  EXPECT_EQ(OpenAudioOutput(), nullptr);
  EXPECT_EQ(OpenAudioInput([](const QByteArray&) {}), nullptr);
  SetAudioDevices(SilentAudioDevices());
}

TEST(AudioDevicesTest, InstalledOpenersServeUntilRemoved) {
  {
    FakeAudio fake;
    std::unique_ptr<IAudioOutput> output = OpenAudioOutput();
    ASSERT_TRUE(output);
    output->SetVolume(70);
    output->Write(QByteArray(8, '\2'));
    ASSERT_EQ(fake.Outputs().size(), 1u);
    EXPECT_EQ(fake.Outputs()[0].pcm, QByteArray(8, '\2'));
    EXPECT_EQ(fake.Outputs()[0].volume, 70);
    output.reset();
    EXPECT_EQ(fake.OpenOutputs(), 0);
    fake.FailOutput(true);
    EXPECT_EQ(OpenAudioOutput(), nullptr);
  }
  // Only the output's opener installed: the microphone is the system's, of which there is none.
  SetAudioDevices({SilentAudioDevices().openOutput, {}});
  EXPECT_TRUE(OpenAudioOutput());
  EXPECT_EQ(OpenAudioInput([](const QByteArray&) {}), nullptr);
  SetAudioDevices(SilentAudioDevices());
}

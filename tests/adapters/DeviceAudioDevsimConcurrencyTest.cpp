// A device's sound and talk against simulated devices: the output hears the channel's own tone
// (16-bit or mu-law on the wire) at the volume set, the device receives the microphone's samples
// while the channel talks, both end with the call or the live view, and an open that fails on
// either side leaves nothing open.
#include "DeviceSimulator.h"
#include "adapters/AdapterDevice.h"

#include "support/FakeAudio.h"
#include "support/WaitUntil.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>

using namespace devsim;

namespace {

constexpr int kAudioWaitMs = 10000;
constexpr qsizetype kBlockBytes = 640; // what a device sends a frame: 40 ms

double DeviceToneHz(int channel) { return 300.0 + 100.0 * channel; }

int Peak(const QByteArray& pcm) {
  int peak = 0;
  for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
    peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(pcm.constData() + i))));
  return peak;
}

// Whether a block is the microphone's tone from one of its block boundaries on.
bool IsMicBlock(const QByteArray& pcm, std::uint64_t maxBlocks) {
  const qsizetype n = pcm.size() / 2;
  for (std::uint64_t block = 0; block <= maxBlocks; ++block) {
    bool same = n == kAudioBlockSamples;
    for (qsizetype i = 0; same && i < n; ++i)
      same = qFromLittleEndian<qint16>(pcm.constData() + 2 * i) ==
             FakeAudio::MicSample(block * kAudioBlockSamples + std::uint64_t(i));
    if (same)
      return true;
  }
  return false;
}

class DeviceAudioTest : public ::testing::Test {
protected:
  void SetUp() override {
    sim = std::make_unique<DeviceSimulator>(SimulatorConfig{});
    QString error;
    ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
    for (AudioCodec codec : {AudioCodec::Pcm16, AudioCodec::G711u}) {
      DeviceConfig config = DeviceConfig::ForType(DEVTYPE_VORN, int(codec));
      config.dataPort = 0;
      config.httpPort = -1;
      config.channels = 2;
      config.main = config.sub = {176, 144, 5};
      config.audioCodec = codec;
      ASSERT_GE(sim->AddDevice(config, &error), 0) << error.toStdString();
    }
    DevsimDevice::SetLiveViewOnLoginThread(false); // no login threads here
  }

  std::unique_ptr<CIDevice> LoggedIn(int index) {
    _tagDEV_DATA data;
    data.DevType = DEVTYPE_VORN;
    data.HostName = "127.0.0.1";
    data.RTSPPort = sim->Device(index)->Config().dataPort;
    data.UserName = sim->Device(index)->Config().user;
    data.Password = sim->Device(index)->Config().password;
    std::unique_ptr<CIDevice> device(CreateAdapterDevice(DEVTYPE_VORN, &data));
    EXPECT_EQ(device->Login(1), 1);
    return device;
  }

  // What the output opened last received, once it holds at least bytes.
  QByteArray Heard(qsizetype bytes) {
    QByteArray pcm;
    WaitUntil(
        [&] {
          const auto outputs = audio.Outputs();
          pcm = outputs.empty() ? QByteArray() : outputs.back().pcm;
          return pcm.size() >= bytes;
        },
        kAudioWaitMs);
    return pcm;
  }

  FakeAudio audio;
  std::unique_ptr<DeviceSimulator> sim;
};

} // namespace

TEST_F(DeviceAudioTest, SoundPlaysTheChannelsToneDecodedAtTheVolumeSet) {
  for (int index : {0, 1}) { // 16-bit samples, then mu-law codes on the wire
    SCOPED_TRACE(index ? "g711u" : "pcm");
    std::unique_ptr<CIDevice> device = LoggedIn(index);
    const size_t before = audio.Outputs().size();
    ASSERT_EQ(device->StartLiveView(HWND(), 2), 1);
    device->SetVolume(60, 2);
    ASSERT_EQ(device->OpenAudio(1, 2), 1);
    EXPECT_EQ(device->IsOpenAudio(2), 1);
    ASSERT_EQ(audio.Outputs().size(), before + 1);
    const QByteArray pcm = Heard(4 * kBlockBytes);
    ASSERT_GE(pcm.size(), 4 * kBlockBytes);
    const QByteArray last = pcm.right(kBlockBytes);
    EXPECT_NEAR(ToneHz(last), DeviceToneHz(2), 3);
    EXPECT_NEAR(Peak(pcm), 8000, 400) << "the device's amplitude, decoded";
    EXPECT_EQ(audio.Outputs().back().volume, 60);
    device->SetVolume(35, 2);
    EXPECT_EQ(audio.Outputs().back().volume, 35);

    ASSERT_EQ(device->OpenAudio(0, 2), 1);
    EXPECT_EQ(device->IsOpenAudio(2), 0);
    EXPECT_EQ(audio.OpenOutputs(), 0);
    ASSERT_EQ(device->OpenAudio(1, 2), 1);
    EXPECT_EQ(audio.Outputs().back().volume, 35) << "the channel keeps its volume";
    ASSERT_EQ(device->StopLiveView(2), 1);
    EXPECT_EQ(audio.OpenOutputs(), 0) << "the sound ends with the live view";
  }
}

TEST_F(DeviceAudioTest, TalkSendsTheMicrophonesSamplesUntilItStops) {
  std::unique_ptr<CIDevice> device = LoggedIn(0);
  ASSERT_EQ(device->StartLiveView(HWND(), 1), 1);
  ASSERT_EQ(device->StartTalk(1, 1), 1);
  EXPECT_EQ(device->IsTalking(1), 1);
  EXPECT_EQ(audio.OpenInputs(), 1);
  ASSERT_TRUE(WaitUntil([&] { return sim->Device(0)->Talk(1).frames >= 3; }, kAudioWaitMs));
  const SimDevice::TalkLog talk = sim->Device(0)->Talk(1);
  EXPECT_TRUE(IsMicBlock(talk.last, talk.frames + 8)) << "the microphone's own samples";
  EXPECT_NEAR(ToneHz(talk.last), FakeAudio::kMicHz, 3);
  const QString line = sim->Execute("talk 0 1");
  EXPECT_TRUE(line.startsWith("OK frames=")) << line.toStdString();
  EXPECT_TRUE(line.contains(" last=" + talk.last.left(256).toHex())) << line.toStdString();
  EXPECT_EQ(sim->Device(0)->Talk(2).frames, 0u);

  ASSERT_EQ(device->StartTalk(0, 1), 1);
  EXPECT_EQ(device->IsTalking(1), 0);
  EXPECT_EQ(audio.OpenInputs(), 0);

  // The live view's end ends the talk too.
  ASSERT_EQ(device->StartTalk(1, 1), 1);
  ASSERT_EQ(device->OpenAudio(1, 1), 1);
  device->DisConnectLiveView();
  EXPECT_EQ(audio.OpenInputs(), 0);
  EXPECT_EQ(audio.OpenOutputs(), 0);
  EXPECT_EQ(device->IsTalking(1), 0);
}

TEST_F(DeviceAudioTest, AFailedOpenOnEitherSideLeavesNothingOpen) {
  std::unique_ptr<CIDevice> device = LoggedIn(0);
  ASSERT_EQ(device->StartLiveView(HWND(), 1), 1);
  ASSERT_EQ(device->StartLiveView(HWND(), 2), 1);

  audio.FailOutput(true);
  EXPECT_EQ(device->OpenAudio(1, 1), 0);
  EXPECT_EQ(device->GetLastErrorMsg(), RETURN_FAILED);
  audio.FailOutput(false);
  EXPECT_EQ(sim->Execute("fail 0 audio"), "OK");
  EXPECT_EQ(device->OpenAudio(1, 1), 0) << "the device refuses";
  EXPECT_EQ(device->IsOpenAudio(1), 0);
  EXPECT_EQ(audio.OpenOutputs(), 0) << "the output opened for it is closed again";

  audio.FailInput(true);
  EXPECT_EQ(device->StartTalk(1, 1), 0);
  audio.FailInput(false);
  EXPECT_EQ(sim->Execute("fail 0 talk"), "OK");
  EXPECT_EQ(device->StartTalk(1, 1), 0) << "the device refuses";
  EXPECT_EQ(device->IsTalking(1), 0);
  EXPECT_EQ(audio.OpenInputs(), 0);

  // The device was told to stop again: audio of channel 1 sent now is not taken, while channel
  // 2's after it is (one link, in order).
  AudioFrame stray{1, 0, 0, AudioCodec::Pcm16, 8000, QByteArray(640, '\1')};
  ASSERT_TRUE(AdapterEngine(device.get())->Session().SendTalkAudio(stray));
  ASSERT_EQ(device->StartTalk(1, 2), 1);
  ASSERT_TRUE(WaitUntil([&] { return sim->Device(0)->Talk(2).frames >= 1; }, kAudioWaitMs));
  EXPECT_EQ(sim->Device(0)->Talk(1).frames, 0u);

  // And channel 1's sound still opens, heard at once.
  ASSERT_EQ(device->OpenAudio(1, 1), 1);
  EXPECT_NEAR(ToneHz(Heard(2 * kBlockBytes).right(kBlockBytes)), DeviceToneHz(1), 3);
}

#pragma once
// Sound devices for tests. Installed, outputs keep every sample they were given and the volume
// they were set to; microphones deliver a steady tone (kMicHz) in 40 ms blocks from a thread of
// their own; either can be made to fail to open. The test main installs silent ones, so that no
// test plays to or records from the machine's own devices.

#include "platform/AudioDevices.h"

#include <QByteArray>

#include <memory>
#include <mutex>
#include <vector>

// Outputs that take and drop everything, and microphones that never deliver.
AudioDevices SilentAudioDevices();

// The frequency of the single tone in 16-bit PCM at 8000 samples a second (0 for silence).
double ToneHz(const QByteArray& pcm);

class FakeAudio {
public:
  static constexpr double kMicHz = 1000;
  static constexpr int kMicAmplitude = 6000;

  struct Output {
    QByteArray pcm;
    int volume = -1;
    bool open = true;
  };
  struct State;

  FakeAudio();  // installs itself
  ~FakeAudio(); // puts the silent devices back
  FakeAudio(const FakeAudio&) = delete;
  FakeAudio& operator=(const FakeAudio&) = delete;

  void FailOutput(bool fail);
  void FailInput(bool fail);
  // Every output opened so far, in the order of opening.
  std::vector<Output> Outputs() const;
  int OpenOutputs() const;
  int OpenInputs() const;
  // Sample n of the microphone's tone.
  static short MicSample(std::uint64_t n);

private:
  std::shared_ptr<State> state_;
};

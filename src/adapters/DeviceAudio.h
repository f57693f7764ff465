#pragma once
// The sound of a device's channels, played to an audio output, and the microphone sent to the
// device while a channel talks (platform/AudioDevices.h). One per device engine; channels are
// numbered 1 to 32.
//
// Threads: the device's audio arrives on the session's dispatcher, the microphone's blocks on the
// input's thread, the rest from the callers of the device operations. An output or input is
// taken out of the tables under the lock and closed outside it, so closing never waits while
// holding what a delivery needs.

#include "adapters/DevsimProtocol.h"
#include "platform/AudioDevices.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>

// The samples of a device's audio frame as 16-bit PCM at 8000 a second (G.711 mu-law decoded);
// empty for a frame without any or at another rate.
QByteArray DecodeDeviceAudio(const devsim::AudioFrame& frame);

class DeviceAudio {
public:
  using TalkSender = std::function<void(const devsim::AudioFrame&)>;

  DeviceAudio() = default;
  ~DeviceAudio() { CloseAll(); }
  DeviceAudio(const DeviceAudio&) = delete;
  DeviceAudio& operator=(const DeviceAudio&) = delete;

  // Opens the channel's output at the channel's volume (one that is open stays); false when no
  // output opens.
  bool OpenSound(long channel);
  void CloseSound(long channel);
  // Plays a frame of a channel whose sound is open; other frames are dropped.
  void Play(const devsim::AudioFrame& frame);
  // 0 to 100 (100 at first), kept for the channel's later opens.
  void SetVolume(long channel, int volume);
  // Opens the microphone for the channel (one that is open stays); its blocks go to send as PCM
  // frames of the channel. false when no microphone opens.
  bool StartTalk(long channel, TalkSender send);
  void StopTalk(long channel);

  struct Closed {
    bool sound = false;
    bool talk = false;
  };
  // Ends the channel's sound and talk; what was open.
  Closed Close(long channel);
  void CloseAll();

private:
  template <class T> void CloseEntry(std::map<long, std::unique_ptr<T>>& table, long channel);

  mutable std::mutex mutex_;
  std::map<long, std::unique_ptr<IAudioOutput>> outputs_;
  std::map<long, std::unique_ptr<IAudioInput>> inputs_;
  std::map<long, int> volumes_;
};

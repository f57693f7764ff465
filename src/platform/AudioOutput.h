#pragma once
// Where a device's sound goes: a stream of 16-bit mono PCM at 8000 samples a second (the devices'
// format), little-endian, played as it comes.

#include <QByteArray>

inline constexpr int kAudioSampleRate = 8000;

class IAudioOutput {
public:
  // Stops; nothing written before is heard afterwards.
  virtual ~IAudioOutput() = default;
  // Queues samples behind those written before; from any thread. What the sound device cannot
  // take in time is dropped rather than delaying what follows.
  virtual void Write(const QByteArray& pcm) = 0;
  // 0 silent to 100 full; from any thread.
  virtual void SetVolume(int volume) = 0;
};

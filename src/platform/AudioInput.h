#pragma once
// The microphone: 16-bit mono PCM at 8000 samples a second (AudioOutput.h), delivered in blocks
// of 40 ms.

#include <QByteArray>

#include <functional>

inline constexpr int kAudioBlockSamples = 320;

// Receives each block on the input's own thread, one at a time.
using AudioBlockSink = std::function<void(const QByteArray& pcm)>;

class IAudioInput {
public:
  // Stops; no block reaches the sink after it returns. Never called from the sink.
  virtual ~IAudioInput() = default;
};

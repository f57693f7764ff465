#pragma once
// Opens the sound output and the microphone. The system's go through Qt Multimedia: each on a
// thread of its own whose event loop the audio objects need, every call queued to it. With no
// sound device (a server, the test machine) an open fails at once, and is no error otherwise.
// Tests install openers of their own.

#include "platform/AudioInput.h"
#include "platform/AudioOutput.h"

#include <functional>
#include <memory>

struct AudioDevices {
  // Null when the output (the microphone) cannot be opened.
  std::function<std::unique_ptr<IAudioOutput>()> openOutput;
  std::function<std::unique_ptr<IAudioInput>(AudioBlockSink)> openInput;
};

// The default output and microphone of the machine.
AudioDevices SystemAudioDevices();
// Replaces the openers for every later open; an empty opener falls back to the system's.
void SetAudioDevices(AudioDevices devices);
std::unique_ptr<IAudioOutput> OpenAudioOutput();
std::unique_ptr<IAudioInput> OpenAudioInput(AudioBlockSink sink);

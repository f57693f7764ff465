#pragma once
// What stands for PlaySound: a WAV file played looped and in the background, or silence. The
// system player plays through Qt Multimedia on the thread that made it (a sound effect needs an
// event loop); with no audio device nothing is heard and nothing fails. Tests give a fake.

#include <QString>

#include <memory>

class ISoundPlayer {
public:
  virtual ~ISoundPlayer() = default;
  // Plays the file looped until Stop or the next PlayLooped; a file that cannot be played is
  // silently not heard.
  virtual void PlayLooped(const QString& file) = 0;
  virtual void Stop() = 0;
};

std::unique_ptr<ISoundPlayer> MakeSystemSoundPlayer();

#pragma once
// The alarm sound: PlayAlarmSound sets a file and how long it rings, StopAlarmSound silences it,
// and the sound thread plays it looped, checking about once a second, so a sound starts within a
// second of being asked for, a newer call extends it or replaces its file, and it stops within a
// second of its end or of StopAlarmSound.
//
// The times are the process clock's 64-bit ticks, so nothing wraps after 49 days. The state is
// under the sound lock; only the sound thread talks to the player.

#include "platform/SoundPlayer.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

// What the sound thread knows and does, one pass at a time, without lock or thread.
class AlarmSoundState {
public:
  void Play(const QString& file, int seconds, std::int64_t now);
  void Stop();

  enum Wait { kWaitSecond, kWaitEvent };
  // One pass of the thread at now: starts the current file when it differs from the one
  // playing, or, with no sound due, silences the player and asks to wait for the next call.
  Wait Pass(std::int64_t now, ISoundPlayer& player);
  // After the wait for a call: the current file plays unless the call was a stop.
  void Woken(ISoundPlayer& player);

  std::int64_t EndTick() const { return endTick_; }
  int Stopped() const { return stopped_; }

private:
  std::int64_t endTick_ = 0; // 0 = no sound
  int duration_ = 0;         // kept, not read
  QString current_;
  QString playing_;
  int stopped_ = 0;
};

class TAlarmSound {
public:
  explicit TAlarmSound(std::unique_ptr<ISoundPlayer> player);
  ~TAlarmSound(); // ends and joins the thread

  void PlayAlarmSound(const QString& file, int seconds);
  void StopAlarmSound();
  // Starts the sound thread once; 1.
  int Start();

private:
  void Run();

  std::unique_ptr<ISoundPlayer> player_;
  std::mutex lock_; // the sound lock
  std::condition_variable wake_;
  bool signalled_ = false;
  bool quit_ = false;
  AlarmSoundState state_;
  std::thread thread_;
};

// The sound of the process, which the main frame owns and installs; calls without one do nothing.
void InstallAlarmSound(TAlarmSound* sound);
void PlayAlarmSound(const QString& file, int seconds);
void StopAlarmSound();

/*
 * Keeps callers away from the player: they change the state under the lock and signal, and the
 * thread compares that state with what it last started. While a sound is due the thread makes a
 * pass about once a second; with none due it sleeps until a call signals.
 */
#include "events/AlarmSound.h"

#include "platform/Clock.h"

#include <atomic>
#include <chrono>

void AlarmSoundState::Play(const QString& file, int seconds, std::int64_t now) {
  // Widened before the multiplication, so a long ring does not overflow an int: 30 seconds asked
  // for at tick 5000 end at tick 35000.
  endTick_ = now + std::int64_t(seconds) * 1000;
  duration_ = seconds;
  current_ = file;
  stopped_ = 0;
}

void AlarmSoundState::Stop() {
  endTick_ = 0;
  duration_ = 0;
  current_.clear();
  stopped_ = 1;
}

AlarmSoundState::Wait AlarmSoundState::Pass(std::int64_t now, ISoundPlayer& player) {
  if (endTick_ > now) {
    // A repeated call for the same file only moves the end tick; the loop plays on without a
    // restart.
    if (current_ != playing_) {
      player.Stop();
      player.PlayLooped(current_);
      playing_ = current_;
    }
    return kWaitSecond;
  }
  player.Stop();
  playing_.clear();
  return kWaitEvent;
}

void AlarmSoundState::Woken(ISoundPlayer& player) {
  if (stopped_ || current_.isEmpty())
    return;
  playing_ = current_;
  player.PlayLooped(current_);
}

TAlarmSound::TAlarmSound(std::unique_ptr<ISoundPlayer> player) : player_(std::move(player)) {}

TAlarmSound::~TAlarmSound() {
  {
    // Set under the lock, so the thread cannot test the flag, miss the notification and then sleep
    // on.
    std::lock_guard lock(lock_);
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable())
    thread_.join();
}

void TAlarmSound::PlayAlarmSound(const QString& file, int seconds) {
  const std::int64_t now = Clock::instance().tickMs();
  {
    std::lock_guard lock(lock_);
    state_.Play(file, seconds, now);
    signalled_ = true;
  }
  wake_.notify_all();
}

void TAlarmSound::StopAlarmSound() {
  {
    std::lock_guard lock(lock_);
    state_.Stop();
    signalled_ = true;
  }
  wake_.notify_all();
}

int TAlarmSound::Start() {
  if (!thread_.joinable() && player_)
    thread_ = std::thread([this] { Run(); });
  return 1;
}

void TAlarmSound::Run() {
  std::unique_lock lock(lock_);
  signalled_ = false;
  while (!quit_) {
    if (state_.Pass(Clock::instance().tickMs(), *player_) == AlarmSoundState::kWaitEvent) {
      // A call made while the sound rang has been seen by this pass; only a later one wakes.
      signalled_ = false;
      wake_.wait(lock, [this] { return signalled_ || quit_; });
      if (quit_)
        break;
      state_.Woken(*player_);
    }
    // Calls do not cut this pause short, only quitting does; the lock is free meanwhile, so
    // callers get in.
    wake_.wait_for(lock, std::chrono::seconds(1), [this] { return quit_; });
  }
  player_->Stop();
}

namespace {
std::atomic<TAlarmSound*> g_sound{nullptr};
}

// Only the pointer is kept: install null before the object is destroyed.
void InstallAlarmSound(TAlarmSound* sound) { g_sound.store(sound); }

void PlayAlarmSound(const QString& file, int seconds) {
  if (TAlarmSound* sound = g_sound.load())
    sound->PlayAlarmSound(file, seconds);
}

void StopAlarmSound() {
  if (TAlarmSound* sound = g_sound.load())
    sound->StopAlarmSound();
}

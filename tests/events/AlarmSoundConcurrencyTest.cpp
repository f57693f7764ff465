// The alarm-sound thread on the system clock: a sound asked for on the user-interface thread is
// played by the sound thread, ends by itself, and a stop silences it; the thread ends at once.
#include "events/AlarmSound.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

class SharedLog {
public:
  void Add(const QString& entry, std::thread::id thread) {
    std::lock_guard lock(m_);
    entries_.push_back(entry);
    threads_.push_back(thread);
  }
  std::vector<QString> Entries() const {
    std::lock_guard lock(m_);
    return entries_;
  }
  bool AllFrom(std::thread::id thread) const {
    std::lock_guard lock(m_);
    for (std::thread::id t : threads_)
      if (t != thread)
        return false;
    return true;
  }
  std::thread::id AnyThread() const {
    std::lock_guard lock(m_);
    return threads_.empty() ? std::thread::id() : threads_.front();
  }

private:
  mutable std::mutex m_;
  std::vector<QString> entries_;
  std::vector<std::thread::id> threads_;
};

class FakePlayer : public ISoundPlayer {
public:
  explicit FakePlayer(SharedLog* log) : log_(log) {}
  void PlayLooped(const QString& file) override {
    log_->Add("play " + file, std::this_thread::get_id());
  }
  void Stop() override { log_->Add("stop", std::this_thread::get_id()); }

private:
  SharedLog* log_;
};

bool EndsWith(const std::vector<QString>& entries, const QString& last) {
  return !entries.empty() && entries.back() == last;
}

} // namespace

TEST(AlarmSoundThread, PlaysEndsAndStopsOnItsOwnThread) {
  SharedLog log;
  {
    TAlarmSound sound(std::make_unique<FakePlayer>(&log));
    InstallAlarmSound(&sound);
    sound.Start();
    PlayAlarmSound("a.wav", 1);
    ASSERT_TRUE(WaitUntil([&] { return EndsWith(log.Entries(), "play a.wav"); }, 10000));
    // One second of sound: the thread silences it by itself.
    ASSERT_TRUE(WaitUntil([&] { return EndsWith(log.Entries(), "stop"); }, 10000));

    PlayAlarmSound("b.wav", 600);
    ASSERT_TRUE(WaitUntil([&] { return EndsWith(log.Entries(), "play b.wav"); }, 10000));
    StopAlarmSound();
    ASSERT_TRUE(WaitUntil([&] { return EndsWith(log.Entries(), "stop"); }, 10000));
    InstallAlarmSound(nullptr);
    PlayAlarmSound("c.wav", 5); // no sound installed: nothing
  }
  EXPECT_TRUE(log.AllFrom(log.AnyThread()));
  EXPECT_NE(log.AnyThread(), std::this_thread::get_id());
  for (const QString& entry : log.Entries())
    EXPECT_NE(entry, "play c.wav");
}

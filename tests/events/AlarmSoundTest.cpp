// The alarm-sound thread's passes, run on simulated time: a pass about every second, a wait for
// the next call when nothing is due. What the player was told, and when, is the sound heard.
#include "events/AlarmSound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

struct Heard {
  std::int64_t at;
  QString file; // empty: silence
  friend bool operator==(const Heard&, const Heard&) = default;
};

std::ostream& operator<<(std::ostream& out, const Heard& h) {
  return out << "{" << h.at << ", \"" << h.file.toStdString() << "\"}";
}

// The thread's loop on a simulated clock, as TAlarmSound runs it.
class SoundRun : public ISoundPlayer {
public:
  explicit SoundRun(std::int64_t start) : now_(start) { Pass(); }

  void PlayLooped(const QString& file) override { Hear(file); }
  void Stop() override { Hear(QString()); }

  void RunTo(std::int64_t t) {
    while (!waiting_ && next_ <= t) {
      now_ = next_;
      Pass();
    }
    now_ = t;
  }
  void Play(std::int64_t at, const QString& file, int seconds) {
    RunTo(at);
    state_.Play(file, seconds, now_);
    Wake();
  }
  void StopSound(std::int64_t at) {
    RunTo(at);
    state_.Stop();
    Wake();
  }
  // The changes of what is heard, starting from silence.
  const std::vector<Heard>& Changes() const { return heard_; }

private:
  void Pass() {
    if (state_.Pass(now_, *this) == AlarmSoundState::kWaitEvent)
      waiting_ = true;
    else
      next_ = now_ + 1000;
  }
  void Wake() {
    if (!waiting_)
      return; // the thread is in its second's wait, which only the quit flag ends
    waiting_ = false;
    state_.Woken(*this);
    next_ = now_ + 1000;
  }
  void Hear(const QString& file) {
    // A stop and a play in one pass are one change.
    if (!heard_.empty() && heard_.back().at == now_)
      heard_.pop_back();
    const QString was = heard_.empty() ? QString() : heard_.back().file;
    if (file != was)
      heard_.push_back({now_, file});
  }

  AlarmSoundState state_;
  std::int64_t now_;
  std::int64_t next_ = 0;
  bool waiting_ = false;
  std::vector<Heard> heard_;
};

} // namespace

// A sound starts at the call, a second one within a second replaces it and stops about seven
// seconds after the first call; a stop silences within a second.
TEST(AlarmSound, ReplacesExtendsAndStopsWithinASecond) {
  const std::int64_t T = 100000; // the process has run a while
  {
    SoundRun run(T - 500);
    run.Play(T + 0, "a.wav", 5);
    run.Play(T + 2000, "b.wav", 5);
    run.RunTo(T + 20000);
    EXPECT_EQ(run.Changes(),
              (std::vector<Heard>{{T + 0, "a.wav"}, {T + 3000, "b.wav"}, {T + 7000, ""}}));
  }
  {
    SoundRun run(T - 500);
    run.Play(T + 0, "a.wav", 30);
    run.StopSound(T + 2500);
    run.RunTo(T + 40000);
    EXPECT_EQ(run.Changes(), (std::vector<Heard>{{T + 0, "a.wav"}, {T + 3000, ""}}));
  }
  {
    // The same file again extends the sound without restarting it.
    SoundRun run(T - 500);
    run.Play(T + 0, "a.wav", 5);
    run.Play(T + 4000, "a.wav", 5);
    run.RunTo(T + 20000);
    EXPECT_EQ(run.Changes(), (std::vector<Heard>{{T + 0, "a.wav"}, {T + 9000, ""}}));
  }
  {
    // A call while idle after a finished sound starts it again at once.
    SoundRun run(T - 500);
    run.Play(T + 0, "a.wav", 2);
    run.Play(T + 10500, "c.wav", 3);
    run.RunTo(T + 30000);
    EXPECT_EQ(run.Changes(),
              (std::vector<Heard>{
                  {T + 0, "a.wav"}, {T + 2000, ""}, {T + 10500, "c.wav"}, {T + 13500, ""}}));
  }
}

// Ticks past 2^32 ms (49.7 days up) neither end a sound early nor let it ring on.
TEST(AlarmSound, KeepsItsTimingAcrossThe32BitTickBoundary) {
  const std::int64_t wrap = std::int64_t(1) << 32;
  SoundRun run(wrap - 3500);
  run.Play(wrap - 3000, "a.wav", 5);
  run.RunTo(wrap + 60000);
  EXPECT_EQ(run.Changes(), (std::vector<Heard>{{wrap - 3000, "a.wav"}, {wrap + 2000, ""}}));
}

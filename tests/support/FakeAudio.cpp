/*
 * Provides two sets of sound devices, silent ones and ones that record output and generate a
 * microphone tone, and measures the frequency of recorded sound. FakeAudio installs two factories
 * that share one State with it and with each device they open. The shared pointer keeps that State
 * alive for a device that outlives FakeAudio, and its mutex guards the fields against use from
 * several threads.
 */
#include "support/FakeAudio.h"

#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <numbers>
#include <thread>

namespace {

class SilentOutput : public IAudioOutput {
public:
  void Write(const QByteArray&) override {}
  void SetVolume(int) override {}
};

class SilentInput : public IAudioInput {};

} // namespace

AudioDevices SilentAudioDevices() {
  return {[] { return std::make_unique<SilentOutput>(); },
          [](AudioBlockSink) { return std::make_unique<SilentInput>(); }};
}

// At 8000 samples a second a 1000 Hz tone has w = pi/4, so the two neighbours of a sample add up
// to 1.414 times it. The ratio cross / (2 * power) is then 0.707, whose arc cosine pi/4 converts
// back to 1000. A block of fewer than three samples gives 0.
double ToneHz(const QByteArray& pcm) {
  // A sampled sine obeys s[n-1] + s[n+1] = 2 cos(w) s[n]; least squares over the block.
  const qsizetype n = pcm.size() / 2;
  const auto* raw = reinterpret_cast<const uchar*>(pcm.constData());
  auto at = [raw](qsizetype i) { return double(qFromLittleEndian<qint16>(raw + 2 * i)); };
  double cross = 0, power = 0;
  for (qsizetype i = 1; i + 1 < n; ++i) {
    cross += at(i) * (at(i - 1) + at(i + 1));
    power += at(i) * at(i);
  }
  if (power == 0)
    return 0;
  // Rounding and the block's edges can push the ratio slightly past 1, where acos would give NaN.
  return std::acos(std::clamp(cross / (2 * power), -1.0, 1.0)) * kAudioSampleRate /
         (2 * std::numbers::pi);
}

struct FakeAudio::State {
  std::mutex mutex;
  // Entries are never removed, so an index stays valid and the sound can be read after its output
  // has closed.
  std::vector<Output> outputs;
  int openInputs = 0;
  bool failOutput = false;
  bool failInput = false;
};

namespace {

class RecordingOutput : public IAudioOutput {
public:
  // Keeps an index, not a reference, because opening another output may reallocate the vector.
  RecordingOutput(std::shared_ptr<FakeAudio::State> state, size_t index)
      : state_(std::move(state)), index_(index) {}
  ~RecordingOutput() override {
    std::lock_guard lock(state_->mutex);
    state_->outputs[index_].open = false;
  }
  void Write(const QByteArray& pcm) override {
    std::lock_guard lock(state_->mutex);
    state_->outputs[index_].pcm += pcm;
  }
  void SetVolume(int volume) override {
    std::lock_guard lock(state_->mutex);
    state_->outputs[index_].volume = volume;
  }

private:
  const std::shared_ptr<FakeAudio::State> state_;
  const size_t index_;
};

// Delivers the tone, a block each 20 ms (twice real time, so tests wait less).
class ToneInput : public IAudioInput {
public:
  ToneInput(std::shared_ptr<FakeAudio::State> state, AudioBlockSink sink)
      : state_(std::move(state)), thread_([this, sink = std::move(sink)] { Run(sink); }) {}
  // The inner block releases mutex_ before the join; Run needs it to wake and see stop_, so
  // holding it would deadlock.
  ~ToneInput() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    std::lock_guard lock(state_->mutex);
    --state_->openInputs;
  }

private:
  void Run(const AudioBlockSink& sink) {
    std::uint64_t sample = 0;
    std::unique_lock lock(mutex_);
    // A timeout with stop_ still false delivers a block; a set stop_ ends the loop at once.
    while (!wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stop_; })) {
      // The sink runs without the lock, so a slow one does not hold up the setting of stop_.
      lock.unlock();
      QByteArray block(kAudioBlockSamples * 2, Qt::Uninitialized);
      for (int i = 0; i < kAudioBlockSamples; ++i)
        qToLittleEndian<qint16>(FakeAudio::MicSample(sample++), block.data() + 2 * i);
      sink(block);
      lock.lock();
    }
  }

  const std::shared_ptr<FakeAudio::State> state_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_; // last: starts once the rest stands
};

} // namespace

FakeAudio::FakeAudio() : state_(std::make_shared<State>()) {
  SetAudioDevices({[state = state_]() -> std::unique_ptr<IAudioOutput> {
                     std::lock_guard lock(state->mutex);
                     if (state->failOutput)
                       return nullptr;
                     state->outputs.push_back({});
                     return std::make_unique<RecordingOutput>(state, state->outputs.size() - 1);
                   },
                   [state = state_](AudioBlockSink sink) -> std::unique_ptr<IAudioInput> {
                     {
                       std::lock_guard lock(state->mutex);
                       if (state->failInput)
                         return nullptr;
                       // Counted here and taken back by the ToneInput destructor.
                       ++state->openInputs;
                     }
                     return std::make_unique<ToneInput>(state, std::move(sink));
                   }});
}

FakeAudio::~FakeAudio() { SetAudioDevices(SilentAudioDevices()); }

void FakeAudio::FailOutput(bool fail) {
  std::lock_guard lock(state_->mutex);
  state_->failOutput = fail;
}

void FakeAudio::FailInput(bool fail) {
  std::lock_guard lock(state_->mutex);
  state_->failInput = fail;
}

std::vector<FakeAudio::Output> FakeAudio::Outputs() const {
  std::lock_guard lock(state_->mutex);
  return state_->outputs;
}

int FakeAudio::OpenOutputs() const {
  std::lock_guard lock(state_->mutex);
  return int(std::count_if(state_->outputs.begin(), state_->outputs.end(),
                           [](const Output& o) { return o.open; }));
}

int FakeAudio::OpenInputs() const {
  std::lock_guard lock(state_->mutex);
  return state_->openInputs;
}

// One period is 8 samples: n = 0, 1, 2 give 0, 4243, 6000. ToneInput counts n on across blocks, so
// the tone has no jump between them.
short FakeAudio::MicSample(std::uint64_t n) {
  return short(std::lround(kMicAmplitude *
                           std::sin(2 * std::numbers::pi * kMicHz * double(n) / kAudioSampleRate)));
}

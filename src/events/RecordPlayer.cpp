#include "events/RecordPlayer.h"

#include "adapters/RecordFile.h"
#include "events/RegularFile.h"
#include "platform/Thread.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int kDefaultFps = 25;
// A file written to this recently may still grow: its end is waited for (as for one a recorder
// holds, however long its next frame takes).
constexpr auto kGrowingGrace = std::chrono::seconds(2);
constexpr auto kGrowthPoll = std::chrono::milliseconds(100);
// Pictures the UI has not taken yet; beyond them a frame is not posted (the play goes on).
constexpr int kMaxFramesInFlight = 3;

bool WrittenRecently(const QString& path) {
  std::error_code error;
  const auto written = std::filesystem::last_write_time(path.toStdString(), error);
  return !error && std::filesystem::file_time_type::clock::now() - written < kGrowingGrace;
}

} // namespace

// The worker's side: the open file, the positions of its frames as far as they are known, the
// frame shown and the pace.
class RecordPlayer::Worker {
public:
  explicit Worker(RecordPlayer& player) : player_(player) {}

  void Handle(const Command& c) {
    switch (c.kind) {
    case Command::Open: Open(c.path); break;
    case Command::Play:
      if (!open_)
        return;
      if (index_ + 1 >= qint64(frames_.size()))
        Scan();
      if (index_ + 1 >= qint64(frames_.size()) && !WrittenRecently(path_))
        Show(0); // at the end: plays again from the start
      playing_ = true;
      due_ = SteadyClock::now();
      undecodable_ = 0;
      player_.PostState(State::Playing, {});
      break;
    case Command::Pause:
      if (open_ && playing_) {
        playing_ = false;
        player_.PostState(State::Paused, {});
      }
      break;
    case Command::Stop:
      if (!open_)
        return;
      playing_ = false;
      index_ = -1;
      player_.PostFrame({QImage(), -1, qint64(frames_.size()), fps_});
      player_.PostState(State::Stopped, {});
      break;
    case Command::Seek: Goto(c.value); break;
    case Command::Step:
      if (!open_)
        return;
      if (playing_) {
        playing_ = false;
        player_.PostState(State::Paused, {});
      }
      Goto(std::max<qint64>(index_, 0) + (index_ < 0 ? 0 : c.value));
      break;
    case Command::Close:
    case Command::Quit:
      open_ = playing_ = false;
      frames_.clear();
      player_.PostState(State::Closed, {});
      break;
    }
  }

  // How long the worker may sleep before its next frame is due; zero when nothing is due.
  bool NextDue(SteadyClock::time_point* when) const {
    *when = due_;
    return open_ && playing_;
  }

  void Tick() {
    if (!playing_ || SteadyClock::now() < due_)
      return;
    if (index_ + 1 >= qint64(frames_.size()))
      Scan();
    if (index_ + 1 < qint64(frames_.size())) {
      Show(index_ + 1, true);
      due_ += std::chrono::milliseconds(1000 / fps_);
      if (due_ < SteadyClock::now())
        due_ = SteadyClock::now(); // a slow machine plays slower, it does not rush to catch up
      return;
    }
    if (WrittenRecently(path_) || RecordFile::IsBeingWritten(path_)) {
      due_ =
          SteadyClock::now() + kGrowthPoll; // the recording goes on: its next frame is waited for
      return;
    }
    playing_ = false;
    if (scanError_.isEmpty())
      player_.PostState(State::Ended, undecodable_ == 0 ? QString()
                                                        : QStringLiteral("%1 frames could not be "
                                                                         "decoded")
                                                              .arg(undecodable_));
    else
      player_.PostState(State::Damaged, scanError_);
  }

private:
  void Open(const QString& path) {
    playing_ = false;
    frames_.clear();
    index_ = -1;
    scanError_.clear();
    path_ = path;
    undecodable_ = 0;
    QString error;
    // A FIFO or device in the file's place would hold the worker in open() for ever.
    RegularFile held;
    open_ = held.Hold(path, &error) && reader_.Open(held.Path(), &error);
    if (!open_) {
      player_.PostState(State::Damaged, error);
      return;
    }
    fps_ = reader_.FrameRate() > 0 ? reader_.FrameRate() : kDefaultFps;
    scanAt_ = reader_.Position();
    Scan();
    if (frames_.empty()) {
      player_.PostFrame({QImage(), -1, 0, fps_});
      player_.PostState(scanError_.isEmpty() ? State::Paused : State::Damaged, scanError_);
      return;
    }
    Show(0);
    player_.PostState(State::Paused, {});
  }

  // Indexes the frames from where the last scan ended; a recording being written adds more.
  void Scan() {
    if (!reader_.Seek(scanAt_))
      return;
    bool key = false;
    for (;;) {
      const qint64 at = reader_.Position();
      if (!reader_.Next(nullptr, &key, &scanError_))
        break;
      frames_.push_back(at);
      scanAt_ = reader_.Position();
    }
  }

  void Goto(qint64 index) {
    if (!open_)
      return;
    if (index >= qint64(frames_.size()))
      Scan();
    if (frames_.empty())
      return;
    Show(std::clamp<qint64>(index, 0, qint64(frames_.size()) - 1));
    due_ = SteadyClock::now() + std::chrono::milliseconds(1000 / fps_);
  }

  // A frame of the running play may be left out when the UI lags; a chosen one never is.
  void Show(qint64 index, bool droppable = false) {
    index_ = index;
    QByteArray payload;
    bool key = false;
    QString error;
    if (!reader_.Seek(frames_[size_t(index)]) || !reader_.Next(&payload, &key, &error)) {
      playing_ = false;
      player_.PostState(State::Damaged, error);
      return;
    }
    PlayerFrame frame{QImage::fromData(payload, "JPEG"), index, qint64(frames_.size()), fps_};
    frame.undecodable = frame.picture.isNull();
    if (frame.undecodable) {
      ++undecodable_;
      droppable = false; // the operator hears of it
    }
    player_.PostFrame(frame, droppable);
  }

  RecordPlayer& player_;
  RecordFileReader reader_;
  QString path_;
  bool open_ = false;
  bool playing_ = false;
  int fps_ = kDefaultFps;
  std::vector<qint64> frames_;
  qint64 scanAt_ = 0;
  QString scanError_;
  qint64 index_ = -1;
  int undecodable_ = 0; // frames of the play at hand
  SteadyClock::time_point due_;
};

RecordPlayer::RecordPlayer(QObject* parent) : QObject(parent) {
  thread_ = StartProgramThread("record player", [this] { Run(); });
}

RecordPlayer::~RecordPlayer() {
  Send({Command::Quit});
  thread_.join();
}

void RecordPlayer::Open(const QString& path) { Send({Command::Open, 0, path}); }
void RecordPlayer::Play() { Send({Command::Play}); }
void RecordPlayer::Pause() { Send({Command::Pause}); }
void RecordPlayer::Stop() { Send({Command::Stop}); }
void RecordPlayer::Seek(qint64 index) { Send({Command::Seek, index}); }
void RecordPlayer::Step(int delta) { Send({Command::Step, delta}); }
void RecordPlayer::Close() { Send({Command::Close}); }

qint64 RecordPlayer::FrameTimeMs(qint64 index, int fps) {
  return fps > 0 && index > 0 ? index * 1000 / fps : 0;
}

void RecordPlayer::Send(Command command) {
  {
    std::lock_guard lock(mutex_);
    // A newer position makes an older one that has not been reached yet pointless.
    if (command.kind == Command::Seek && !commands_.empty() &&
        commands_.back().kind == Command::Seek)
      commands_.back() = command;
    else
      commands_.push_back(std::move(command));
  }
  wake_.notify_one();
}

void RecordPlayer::Run() {
  Worker worker(*this);
  for (;;) {
    std::deque<Command> batch;
    {
      std::unique_lock lock(mutex_);
      SteadyClock::time_point due;
      if (commands_.empty()) {
        if (worker.NextDue(&due))
          wake_.wait_until(lock, due);
        else
          wake_.wait(lock, [this] { return !commands_.empty(); });
      }
      batch.swap(commands_);
    }
    for (const Command& command : batch) {
      worker.Handle(command);
      if (command.kind == Command::Quit)
        return;
    }
    worker.Tick();
  }
}

void RecordPlayer::PostFrame(const PlayerFrame& frame, bool droppable) {
  if (droppable && framesInFlight_.load() >= kMaxFramesInFlight)
    return;
  ++framesInFlight_;
  QMetaObject::invokeMethod(
      this,
      [this, frame] {
        --framesInFlight_;
        if (OnFrame)
          OnFrame(frame);
      },
      Qt::QueuedConnection);
}

void RecordPlayer::PostState(State state, const QString& note) {
  QMetaObject::invokeMethod(
      this,
      [this, state, note] {
        if (OnState)
          OnState(state, note);
      },
      Qt::QueuedConnection);
}

#pragma once
// Plays one local recording at the file's own frame rate. A worker thread of the player reads and
// decodes the frames and posts each picture to the player's thread (the UI), where OnFrame gets
// it; the UI never reads or decodes. The file is only read: a recording still being written plays
// on as it grows and ends once it has stopped growing; a broken chunk ends the playing after the
// frames before it, with the reason. Only a regular file is opened (RegularFile). A frame that
// does not decode (damaged, or larger than a picture may be) is told with the frame, and the end
// of the play says how many there were.

#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

struct PlayerFrame {
  QImage picture; // null after Stop
  qint64 index = -1;
  qint64 count = 0; // frames known so far
  int fps = 0;
  bool undecodable = false; // the frame's picture could not be decoded
};

class RecordPlayer : public QObject {
public:
  enum class State { Closed, Paused, Playing, Stopped, Ended, Damaged };

  explicit RecordPlayer(QObject* parent = nullptr);
  ~RecordPlayer() override;
  RecordPlayer(const RecordPlayer&) = delete;
  RecordPlayer& operator=(const RecordPlayer&) = delete;

  // Opens the file and shows its first frame, paused.
  void Open(const QString& path);
  void Play();
  void Pause();
  // Pauses at the start and clears the picture.
  void Stop();
  void Seek(qint64 index);
  // Pauses and shows the frame delta frames away.
  void Step(int delta);
  void Close();

  // On the player's thread. note tells why a file could not be opened or where it broke.
  std::function<void(const PlayerFrame&)> OnFrame;
  std::function<void(State, const QString& note)> OnState;

  // The time of a frame from the file's start, in milliseconds.
  static qint64 FrameTimeMs(qint64 index, int fps);

private:
  struct Command {
    enum Kind { Open, Play, Pause, Stop, Seek, Step, Close, Quit } kind;
    qint64 value = 0;
    QString path = {};
  };
  class Worker;

  void Send(Command command);
  void Run();
  void PostFrame(const PlayerFrame& frame, bool droppable = false);
  void PostState(State state, const QString& note);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Command> commands_;
  std::atomic<int> framesInFlight_{0};
  std::thread thread_;
};

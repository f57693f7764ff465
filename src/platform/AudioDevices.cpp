/*
 * Plays and records sound through Qt Multimedia behind two replaceable openers. An open output or
 * microphone has an AudioThread of its own, on which its Qt objects are made, used and deleted:
 * opening and closing block the caller until that thread has done the work, while writes and
 * volume changes are only queued. The open functions copy the installed openers under g_mutex and
 * use the system's in place of an empty one. A system open that fails gives null and takes its
 * thread down again.
 */
#include "platform/AudioDevices.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QThread>

#include <algorithm>
#include <mutex>

namespace {

// The thread that owns one audio object. The objects are children of its anchor; calls reach
// them queued. What is still queued when it goes is dropped with the anchor.
class AudioThread {
public:
  explicit AudioThread(const char* name) {
    thread_.setObjectName(QString::fromLatin1(name));
    thread_.start();
    // moveToThread must be called from the thread that owns the object, which is still the
    // constructing one here, and needs an object without a parent.
    anchor_->moveToThread(&thread_);
  }
  ~AudioThread() {
    thread_.quit();
    thread_.wait();
    delete anchor_; // its thread has ended: safe from here
  }
  AudioThread(const AudioThread&) = delete;
  AudioThread& operator=(const AudioThread&) = delete;

  QObject* Anchor() const { return anchor_; }
  // Never from the thread itself.
  void Run(const std::function<void()>& fn) {
    // Blocks until fn has returned, which is why Open can let its lambda write to a local by
    // reference.
    QMetaObject::invokeMethod(anchor_, fn, Qt::BlockingQueuedConnection);
  }
  void Post(std::function<void()> fn) {
    // Queued and blocking calls to the anchor run in the order they were made, so the Run in an
    // owner's destructor comes after every earlier Post, and those lambdas still find their object
    // alive.
    QMetaObject::invokeMethod(anchor_, std::move(fn), Qt::QueuedConnection);
  }

private:
  QThread thread_;
  QObject* const anchor_ = new QObject;
};

QAudioFormat DeviceFormat() {
  QAudioFormat format;
  format.setSampleRate(kAudioSampleRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  return format;
}

// A quarter of a second ahead at most: enough for the network's jitter, little delay.
constexpr qsizetype kOutputBufferBytes = kAudioSampleRate / 4 * 2;

class QtAudioOutput : public IAudioOutput {
public:
  bool Open() {
    bool ok = false;
    thread_.Run([&] { ok = Create(); });
    return ok;
  }
  ~QtAudioOutput() override {
    thread_.Run([this] {
      if (sink_)
        sink_->stop();
      delete sink_;
      sink_ = nullptr;
      io_ = nullptr;
    });
  }

  void Write(const QByteArray& pcm) override {
    thread_.Post([this, pcm] {
      if (!io_)
        return;
      // Takes only what fits and rounds down to whole 16-bit samples: with 321 bytes free, 320 are
      // written. An odd count would shift the bytes of every later sample.
      const qint64 room = std::min<qint64>(pcm.size(), sink_->bytesFree()) & ~qint64(1);
      if (room > 0)
        io_->write(pcm.constData(), room);
    });
  }
  void SetVolume(int volume) override {
    // The volume counts as loudness as heard, not as amplitude: 50 becomes about 0.15 linear, 100
    // becomes 1.
    const qreal linear =
        QAudio::convertVolume(std::clamp(volume, 0, 100) / 100.0, QAudio::LogarithmicVolumeScale,
                              QAudio::LinearVolumeScale);
    thread_.Post([this, linear] {
      if (sink_)
        sink_->setVolume(linear);
    });
  }

private:
  bool Create() {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(DeviceFormat()))
      return false;
    // The anchor is the parent, and a child must be made on its parent's thread, so Create is
    // called only through Run.
    sink_ = new QAudioSink(device, DeviceFormat(), thread_.Anchor());
    // Set before start() to take effect: 4000 bytes are 2000 samples, 250 ms.
    sink_->setBufferSize(kOutputBufferBytes);
    io_ = sink_->start();
    if (io_ && sink_->error() == QAudio::NoError)
      return true;
    // Leaves both pointers null again; the queued lambdas and the destructor test them.
    delete sink_;
    sink_ = nullptr;
    io_ = nullptr;
    return false;
  }

  AudioThread thread_{"audio out"};
  QAudioSink* sink_ = nullptr; // the thread's
  QIODevice* io_ = nullptr;    // the sink's
};

class QtAudioInput : public IAudioInput {
public:
  explicit QtAudioInput(AudioBlockSink sink) : sink_(std::move(sink)) {}
  bool Open() {
    bool ok = false;
    thread_.Run([&] { ok = Create(); });
    return ok;
  }
  ~QtAudioInput() override {
    // A Read in progress finishes first, since it shares the thread. With the source deleted no
    // readyRead can follow, and a rest shorter than a block is discarded.
    thread_.Run([this] {
      if (source_)
        source_->stop();
      delete source_;
      source_ = nullptr;
      io_ = nullptr;
    });
  }

private:
  bool Create() {
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull() || !device.isFormatSupported(DeviceFormat()))
      return false;
    source_ = new QAudioSource(device, DeviceFormat(), thread_.Anchor());
    io_ = source_->start();
    if (!io_ || source_->error() != QAudio::NoError) {
      delete source_;
      source_ = nullptr;
      io_ = nullptr;
      return false;
    }
    // The anchor as context makes Read, and so the sink, run on the audio thread.
    QObject::connect(io_, &QIODevice::readyRead, thread_.Anchor(), [this] { Read(); });
    return true;
  }
  void Read() {
    if (!io_)
      return;
    pending_ += io_->readAll();
    constexpr qsizetype kBlockBytes = kAudioBlockSamples * 2;
    // A block is 640 bytes: 1500 pending bytes give two blocks and leave 220 for the next call.
    while (pending_.size() >= kBlockBytes) {
      sink_(pending_.first(kBlockBytes));
      pending_.remove(0, kBlockBytes);
    }
  }

  const AudioBlockSink sink_;
  AudioThread thread_{"audio in"};
  QAudioSource* source_ = nullptr; // the thread's
  QIODevice* io_ = nullptr;        // the source's
  QByteArray pending_;             // less than a block
};

std::mutex g_mutex;
AudioDevices g_devices;

AudioDevices Current() {
  // The copy lets an opener run without the mutex held, so a slow open holds up nobody and an
  // opener may itself call SetAudioDevices.
  std::lock_guard lock(g_mutex);
  return g_devices;
}

} // namespace

AudioDevices SystemAudioDevices() {
  return {[]() -> std::unique_ptr<IAudioOutput> {
            if (!QCoreApplication::instance())
              return nullptr;
            auto output = std::make_unique<QtAudioOutput>();
            return output->Open() ? std::move(output) : nullptr;
          },
          [](AudioBlockSink sink) -> std::unique_ptr<IAudioInput> {
            if (!QCoreApplication::instance() || !sink)
              return nullptr;
            auto input = std::make_unique<QtAudioInput>(std::move(sink));
            return input->Open() ? std::move(input) : nullptr;
          }};
}

void SetAudioDevices(AudioDevices devices) {
  std::lock_guard lock(g_mutex);
  g_devices = std::move(devices);
}

std::unique_ptr<IAudioOutput> OpenAudioOutput() {
  AudioDevices devices = Current();
  return devices.openOutput ? devices.openOutput() : SystemAudioDevices().openOutput();
}

std::unique_ptr<IAudioInput> OpenAudioInput(AudioBlockSink sink) {
  AudioDevices devices = Current();
  // Only one branch is evaluated, so the sink is moved once.
  return devices.openInput ? devices.openInput(std::move(sink))
                           : SystemAudioDevices().openInput(std::move(sink));
}

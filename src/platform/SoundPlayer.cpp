#include "platform/SoundPlayer.h"

#include <QSoundEffect>
#include <QThread>
#include <QUrl>

namespace {

class QtSoundPlayer : public ISoundPlayer {
public:
  QtSoundPlayer() {
    thread_.setObjectName(QStringLiteral("sound player"));
    thread_.start();
    // The effect lives on the player's own thread, whose event loop its backend needs.
    QMetaObject::invokeMethod(
        &anchor_, [this] { effect_ = new QSoundEffect; }, Qt::BlockingQueuedConnection);
  }
  ~QtSoundPlayer() override {
    QMetaObject::invokeMethod(
        &anchor_,
        [this] {
          delete effect_;
          effect_ = nullptr;
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }

  void PlayLooped(const QString& file) override {
    QMetaObject::invokeMethod(&anchor_, [this, file] {
      effect_->stop();
      effect_->setSource(QUrl::fromLocalFile(file));
      effect_->setLoopCount(QSoundEffect::Infinite);
      effect_->play();
    });
  }
  void Stop() override {
    QMetaObject::invokeMethod(&anchor_, [this] { effect_->stop(); });
  }

private:
  struct Anchor : QObject {
    explicit Anchor(QThread* thread) { moveToThread(thread); }
  };
  QThread thread_;
  Anchor anchor_{&thread_};
  QSoundEffect* effect_ = nullptr; // touched only on thread_
};

} // namespace

std::unique_ptr<ISoundPlayer> MakeSystemSoundPlayer() { return std::make_unique<QtSoundPlayer>(); }

#include "platform/SoundPlayer.h"

#include <QSoundEffect>
#include <QUrl>

namespace {

class QtSoundPlayer : public ISoundPlayer {
public:
  // The effect lives on the creating thread, whose event loop its backend needs; callers on other
  // threads queue their calls to it. Calls still queued when the player goes are dropped with
  // the anchor.
  QtSoundPlayer() : effect_(new QSoundEffect(&anchor_)) {}

  void PlayLooped(const QString& file) override {
    QMetaObject::invokeMethod(&anchor_, [effect = effect_, file] {
      effect->stop();
      effect->setSource(QUrl::fromLocalFile(file));
      effect->setLoopCount(QSoundEffect::Infinite);
      effect->play();
    });
  }
  void Stop() override {
    QMetaObject::invokeMethod(&anchor_, [effect = effect_] { effect->stop(); });
  }

private:
  QObject anchor_;
  QSoundEffect* const effect_; // a child of the anchor
};

} // namespace

std::unique_ptr<ISoundPlayer> MakeSystemSoundPlayer() { return std::make_unique<QtSoundPlayer>(); }

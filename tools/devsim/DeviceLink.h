#pragma once
// The device side of one client connection: the protocol state machine of a simulated device,
// without sockets. It takes the bytes the client sent and returns the bytes to send back.
//
// A link must greet (Hello) first and log in before anything else; malformed or out-of-order
// input is answered with an Error and ends the link. The device thread owns the socket and
// asks the link which streams and audio it subscribed to.

#include "adapters/DevsimProtocol.h"

#include <QByteArray>
#include <QString>

#include <set>
#include <utility>

class SimDevice;

class DeviceLink {
public:
  explicit DeviceLink(SimDevice& device);

  // Takes received bytes; appends replies to out. False when the link must close (after out
  // has been sent): a protocol error, a refused login or a logout. CloseReason() tells why.
  bool OnBytes(const char* data, qsizetype size, QByteArray* out);
  QString CloseReason() const { return closeReason_; }

  bool LoggedIn() const { return loggedIn_; }
  bool WantsVideo(int channel, devsim::StreamKind kind) const {
    return streams_.count({channel, int(kind)}) != 0;
  }
  bool WantsAudio(int channel) const { return audio_.count(channel) != 0; }
  const std::set<std::pair<int, int>>& Streams() const { return streams_; }
  const std::set<int>& AudioChannels() const { return audio_; }
  // A completed firmware upload waiting to be installed; cleared by the call.
  bool TakeUpgrade(QString* name);

private:
  // The reply to one frame (empty for none); sets close when the link must end.
  QByteArray Handle(const devsim::Frame& frame, bool* close);
  QByteArray HandleLoggedIn(const devsim::Frame& frame, bool* close);
  QByteArray HandleUpgrade(const devsim::Frame& frame);

  SimDevice& device_;
  devsim::FrameDecoder decoder_;
  QByteArray nonce_;
  bool greeted_ = false;
  bool loggedIn_ = false;
  std::set<std::pair<int, int>> streams_;
  std::set<int> audio_;
  std::set<int> talk_;
  bool uploading_ = false;
  std::uint32_t uploadSize_ = 0;
  std::uint32_t uploaded_ = 0;
  QString uploadName_;
  bool upgradeReady_ = false;
  QString closeReason_;
};

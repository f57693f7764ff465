/*
 * Runs one thread per handle that joins a TCP port and then sleeps until it is asked for a capture
 * or told to stop. A start files a Session in a map under a new handle; the capture and stop calls
 * find it there, change it under its own mutex and wake the thread, which alone runs the callback.
 * The map's mutex and a session's mutex are never held together, and callbacks run with neither
 * held by their thread.
 */
#include "adapters/NetClient.h"

#include "adapters/DevsimSocket.h"
#include "foundation/AtomicWrite.h"
#include "platform/Thread.h"

#include <QIODevice>
#include <QImage>
#include <QPainter>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct Session {
  QString host;
  std::uint16_t port = 0;
  int channel = 0;
  NET_CLIENT_CALLBACK callback = nullptr;
  void* user = nullptr;
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  bool connected = false;
  QByteArray capture; // a file asked for, empty: none
  std::thread thread;
};

std::mutex sessionsMutex;
std::map<int, std::shared_ptr<Session>> sessions;
int lastHandle = 0;

// Whether the picture is whole in the file.
bool WritePicture(const QByteArray& file, const Session& s) {
  QImage picture(352, 288, QImage::Format_RGB32);
  picture.fill(Qt::black);
  QPainter painter(&picture);
  painter.setPen(Qt::white);
  painter.drawText(picture.rect(), Qt::AlignCenter,
                   QStringLiteral("%1:%2 ch%3").arg(s.host).arg(s.port).arg(s.channel));
  painter.end();
  return ReplaceFileWhole(QString::fromUtf8(file),
                          [&](QIODevice& out, QString*) { return picture.save(&out, "JPG"); });
}

void RunSession(int handle, const std::shared_ptr<Session>& s) {
  devsim::ConnectResult result{};
  QString error;
  const devsim::Socket socket =
      devsim::ConnectTcp(s->host, s->port, kNetClientConnectMs, false, &result, &error);
  std::unique_lock lock(s->mutex);
  // The connect ran without the lock, so a stop may have come meanwhile. After a failed connect,
  // connected stays false, so captures are refused, and the session stays in the map until
  // NET_ClientStop.
  if (!socket.valid() || s->stop)
    return;
  // Set before the callback, so that a capture asked for from within it is accepted; the unlock
  // lets that call take the mutex.
  s->connected = true;
  lock.unlock();
  s->callback(handle, kNetClientConnected, long(handle), s->user);
  lock.lock();
  while (!s->stop) {
    s->wake.wait(lock, [&] { return s->stop || !s->capture.isEmpty(); });
    if (s->stop)
      break;
    // Emptied before the write, so a request that arrives during it is kept, and the wait's
    // condition finds it without another wake-up.
    const QByteArray file = std::exchange(s->capture, QByteArray());
    lock.unlock();
    const bool written = WritePicture(file, *s);
    s->callback(handle, written ? kNetClientCaptured : kNetClientCaptureFailed, long(handle),
                s->user);
    lock.lock();
  }
}

int Start(const char* host, int port, int channel, NET_CLIENT_CALLBACK callback, void* user) {
  if (!host || !*host || port <= 0 || port > 65535 || !callback)
    return 0;
  auto s = std::make_shared<Session>();
  s->host = QString::fromUtf8(host);
  s->port = std::uint16_t(port);
  s->channel = channel;
  s->callback = callback;
  s->user = user;
  // Held until the session is in the map: the new thread may already call back, and a capture from
  // there must find the handle.
  std::lock_guard lock(sessionsMutex);
  const int handle = ++lastHandle;
  s->thread = StartProgramThread("net-client", [handle, s] { RunSession(handle, s); });
  sessions[handle] = s;
  return handle;
}

std::shared_ptr<Session> Find(int handle) {
  std::lock_guard lock(sessionsMutex);
  const auto found = sessions.find(handle);
  return found == sessions.end() ? nullptr : found->second;
}

} // namespace

int _NET_ClientStart_Trans(const char* serverIp, int serverPort, const char* host, int dataPort,
                           int, const char* userName, const char* password, int channel,
                           NET_CLIENT_CALLBACK callback, void* user) {
  // The server reaches the device with its address and login; the stand-in only joins the server.
  if (!host || !*host || dataPort <= 0 || !userName || !password)
    return 0;
  return Start(serverIp, serverPort, channel, callback, user);
}

int NET_ClientStart(const char* host, int dataPort, int, int channel, NET_CLIENT_CALLBACK callback,
                    void* user) {
  return Start(host, dataPort, channel, callback, user);
}

int NET_ClientStop(int handle) {
  std::shared_ptr<Session> s;
  {
    std::lock_guard lock(sessionsMutex);
    const auto found = sessions.find(handle);
    if (found == sessions.end())
      return 0;
    s = found->second;
    sessions.erase(found);
  }
  {
    std::lock_guard lock(s->mutex);
    s->stop = true;
  }
  s->wake.notify_all();
  // Joining ensures that no callback runs afterwards; it also means that a callback must not stop
  // its own handle, as a thread cannot join itself.
  if (s->thread.joinable())
    s->thread.join();
  return 1;
}

int NET_ClientCapture(int handle, const char* file) {
  const std::shared_ptr<Session> s = Find(handle);
  if (!s || !file || !*file)
    return 0;
  {
    std::lock_guard lock(s->mutex);
    if (!s->connected || s->stop)
      return 0;
    // Copies the name, so the caller's text may go. One request is held: a second one replaces a
    // first that the thread has not yet taken.
    s->capture = file;
  }
  s->wake.notify_all();
  return 1;
}

int NetClientsRunning() {
  std::lock_guard lock(sessionsMutex);
  return int(sessions.size());
}

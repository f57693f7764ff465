#pragma once
// The playback control of the main screen's playback page. The control itself is an outside
// component; this stands in its place with the members the system calls, by their numbers, and
// the one event it raises. It remembers what it was handed; it plays nothing.

#include "platform/WinTypes.h"
#include "widgets/EmptyPanel.h"

#include <QString>

#include <functional>
#include <memory>

namespace db {
class Connection;
}

class CPlayBackOcx : public QWidget {
public:
  static constexpr UINT IDC = 12526;

  explicit CPlayBackOcx(QWidget* parent = nullptr) : QWidget(parent) {
    MakeEmptyPanel(this, "PlayBackocx", SkinPalette::WindowDeep);
  }

  // Member 13: stops playing in a window; -1 stops every window.
  void StopPlay(long window) {
    ++m_stops;
    m_lastStopped = window;
  }
  // Member 22: makes the control ready for the page.
  void Prepare() { ++m_prepares; }
  // Member 38: the application's database.
  void SetConnection(std::shared_ptr<db::Connection> connection) {
    m_connection = std::move(connection);
  }
  // Member 39: the current user.
  void SetUserID(int userId) { m_userId = userId; }
  // Member 41: the login of the device the control asked for.
  void SetLoginHandle(long handle) { m_loginHandle = handle; }

  // Event 5: the control asks for the login of the device of a host name.
  std::function<void(const QString& host)> LoginRequest;
  void RaiseLoginRequest(const QString& host) {
    if (LoginRequest)
      LoginRequest(host);
  }

  int Stops() const { return m_stops; }
  long LastStopped() const { return m_lastStopped; }
  int Prepares() const { return m_prepares; }
  const std::shared_ptr<db::Connection>& Connection() const { return m_connection; }
  int UserID() const { return m_userId; }
  long LoginHandle() const { return m_loginHandle; }

private:
  int m_stops = 0;
  long m_lastStopped = 0;
  int m_prepares = 0;
  std::shared_ptr<db::Connection> m_connection;
  int m_userId = 0;
  long m_loginHandle = -1;
};

#pragma once
// The connections that the vendor SDK functions name by a handle: the login handle of an adapter
// device (GetLoginHandle) or the handle that an SDK open call gave its caller. Handles are
// process-wide numbers from 1, never given twice; 0 names nothing.
//
// A call holds the connection's session while it runs, so a connection that another thread
// closes meanwhile fails that call instead of vanishing under it. Device messages (firmware
// progress and end, alarms) reach the listener that the handle's owner set, on the session's
// dispatcher thread; a listener already running when it is replaced still finishes.

#include "adapters/DevsimSession.h"

#include <functional>
#include <memory>

class SdkConnections {
public:
  using Listener = std::function<void(const devsim::Event&)>;

  // A session that a device object logged in; its owner removes it again.
  static long Add(std::shared_ptr<DevsimSession> session);
  // Logs a new session in for an SDK open call; its handle, or 0 with error (a DevsimError).
  // families: the type codes the call accepts (empty: any).
  static long Open(const QString& host, std::uint16_t port, const QString& user,
                   const QString& password, const QList<std::uint32_t>& families, int* error);
  // Forgets a handle; a session that Open logged in is logged out. False for an unknown handle
  // or, with ownOnly, for a device object's session (an SDK close cannot log a device out).
  static bool Remove(long handle, bool ownOnly = false);
  // The session of a handle, or null.
  static std::shared_ptr<DevsimSession> Session(long handle);

  static bool SetListener(long handle, Listener listener);
  // Hands a device message to the handle's listener, and to a firmware upgrade waiting on it.
  static void Deliver(long handle, const devsim::Event& event);
  // Uploads firmware and waits until the device reports the end of its installation (or the
  // link ends, or waitMs passes): true when it installed the firmware.
  static bool Upgrade(long handle, const QByteArray& firmware, const QString& name, int waitMs);
};

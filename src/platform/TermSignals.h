#pragma once
// A request from outside to end the process (SIGTERM: a session's end, a service stop; SIGHUP;
// SIGINT) is turned into an event of the user-interface thread, so that the program ends as its
// own exit does (every recording closed with its row) instead of at once. The signal handler
// only writes to a pipe.

#include <QObject>

#include <functional>

// Calls handler on the event loop of context's thread at each request; a second call replaces
// the handler and context. False when the pipe or the handlers could not be set up.
bool OnTerminationRequest(QObject* context, std::function<void()> handler);

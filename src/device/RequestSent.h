#pragma once
// A device call blocks until its answer, but its request leaves for the device before that. A
// caller that must order another request after it (a stop after the press it ends) watches for
// that moment: the adapters tell the calling thread's watch once the request is written, or once
// it is plain that it never will be (no link).

#include <functional>

class REQUEST_SENT_WATCH {
public:
  explicit REQUEST_SENT_WATCH(std::function<void()> sent);
  ~REQUEST_SENT_WATCH(); // the thread's previous watch takes over again
  REQUEST_SENT_WATCH(const REQUEST_SENT_WATCH&) = delete;
  REQUEST_SENT_WATCH& operator=(const REQUEST_SENT_WATCH&) = delete;

private:
  std::function<void()> m_previous;
};

// The adapters' side, on the calling thread.
void TellRequestSent();

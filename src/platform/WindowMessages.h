#pragma once
// Numbered window messages between the system's windows and threads.
//
// A MessageTarget gets a window handle when it is built and receives messages on the thread that
// built it (the UI thread for every window). PostMessage may be called from any thread; it queues
// the message and returns at once, and returns FALSE without effect when the handle names no live
// target. SendMessage runs WindowProc directly on the target's own thread and otherwise hands the
// message over and blocks until it was handled (0 when the target goes away first).
// Messages posted to one target are delivered in the order they were posted.

#include "platform/WinTypes.h"

#include <QByteArray>

#include <atomic>
#include <memory>

class MessageTarget {
public:
  MessageTarget();
  virtual ~MessageTarget();
  MessageTarget(const MessageTarget&) = delete;
  MessageTarget& operator=(const MessageTarget&) = delete;

  HWND GetSafeHwnd() const { return hwnd_; }
  struct Receiver; // the delivery object, private to the implementation

  // Receives every message sent or posted to this target.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
  // Stops delivery before the derived object's members are destroyed; the base destructor calls it
  // too, but a derived class whose WindowProc uses its own members should call it first.
  void DetachMessages();

private:
  HWND hwnd_;
  Receiver* receiver_ = nullptr;
};

BOOL PostMessage(HWND target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Posts with a copy of text that the message owns: the receiver's lParam points at its bytes,
// NUL-terminated, for the time of its WindowProc, and the copy goes with the message (also when
// it is never delivered). A null text posts lParam 0.
BOOL PostMessageWithText(HWND target, UINT message, WPARAM wParam, const QByteArray& text);
// Posts as PostMessageWithText while fewer than limit messages so posted with the same count
// wait for delivery; a flood thus waits in a bounded queue and the rest is refused.
enum class PostResult { Posted, Full, NoTarget };
PostResult PostMessageWithin(HWND target, UINT message, WPARAM wParam, const QByteArray& text,
                             std::atomic<int>& waiting, int limit);
LRESULT SendMessage(HWND target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
BOOL IsWindow(HWND target);
MessageTarget* TargetFromHandle(HWND target);

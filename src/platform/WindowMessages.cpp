#include "platform/WindowMessages.h"

#include "platform/ThreadHandoff.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <unordered_map>

namespace {

// Completion of one cross-thread SendMessage; finished by the handler or, when the event is
// discarded with its receiver, by the event's destructor.
struct SendState {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  LRESULT result = 0;

  void finish(LRESULT value) {
    std::lock_guard lock(mutex);
    if (!finished) {
      finished = true;
      result = value;
    }
    done.notify_all();
  }
};

QEvent::Type messageEventType() {
  static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
  return type;
}

class MessageEvent : public QEvent {
public:
  MessageEvent(UINT message, WPARAM wParam, LPARAM lParam, std::shared_ptr<SendState> send = {},
               std::atomic<int>* waiting = nullptr)
      : QEvent(messageEventType()), message(message), wParam(wParam), lParam(lParam),
        send(std::move(send)), waiting(waiting) {
    HandoffRelease(this);
  }
  // lParam points at the message's own copy of text; no byte is shared with the poster's.
  MessageEvent(UINT message, WPARAM wParam, const QByteArray& copied,
               std::atomic<int>* waiting = nullptr)
      : QEvent(messageEventType()), message(message), wParam(wParam),
        text(copied.constData(), copied.size()), lParam(reinterpret_cast<LPARAM>(text.constData())),
        waiting(waiting) {
    HandoffRelease(this);
  }
  ~MessageEvent() override {
    if (send)
      send->finish(0);
    if (waiting)
      --*waiting;
  }
  const UINT message;
  const WPARAM wParam;
  const QByteArray text;
  const LPARAM lParam;
  std::shared_ptr<SendState> send;
  std::atomic<int>* const waiting; // the count of a bounded poster, while queued
};

std::atomic<std::uintptr_t> nextHandle{1};

} // namespace

struct MessageTarget::Receiver : QObject {
  explicit Receiver(MessageTarget* owner) : owner(owner) {}
  bool event(QEvent* e) override {
    HandoffAcquire(e); // before the first read of the event, its type included
    if (e->type() != messageEventType())
      return QObject::event(e);
    auto* m = static_cast<MessageEvent*>(e);
    const LRESULT result = owner->WindowProc(m->message, m->wParam, m->lParam);
    if (m->send)
      m->send->finish(result);
    return true;
  }
  MessageTarget* owner;
};

namespace {

// Handle -> receiver. Posting happens under this lock so that a receiver is never deleted while an
// event is being queued to it.
std::mutex registryMutex;
std::unordered_map<std::uintptr_t, MessageTarget::Receiver*>& registry() {
  static std::unordered_map<std::uintptr_t, MessageTarget::Receiver*> map;
  return map;
}

} // namespace

MessageTarget::MessageTarget() : hwnd_(nextHandle.fetch_add(1)), receiver_(new Receiver(this)) {
  std::lock_guard lock(registryMutex);
  registry()[hwnd_.value()] = receiver_;
}

MessageTarget::~MessageTarget() { DetachMessages(); }

void MessageTarget::DetachMessages() {
  Receiver* receiver = nullptr;
  {
    std::lock_guard lock(registryMutex);
    registry().erase(hwnd_.value());
    receiver = std::exchange(receiver_, nullptr);
  }
  // Deleting the receiver discards its pending events, which releases any blocked sender.
  delete receiver;
}

BOOL PostMessage(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard lock(registryMutex);
  auto it = registry().find(target.value());
  if (it == registry().end())
    return FALSE;
  QCoreApplication::postEvent(it->second, new MessageEvent(message, wParam, lParam));
  return TRUE;
}

namespace {

// waiting, when given, was counted up for this message; the message counts it down as it goes.
BOOL postWithText(HWND target, UINT message, WPARAM wParam, const QByteArray& text,
                  std::atomic<int>* waiting) {
  auto* event = text.isNull() ? new MessageEvent(message, wParam, 0, {}, waiting)
                              : new MessageEvent(message, wParam, text, waiting);
  std::lock_guard lock(registryMutex);
  auto it = registry().find(target.value());
  if (it == registry().end()) {
    delete event;
    return FALSE;
  }
  QCoreApplication::postEvent(it->second, event);
  return TRUE;
}

} // namespace

BOOL PostMessageWithText(HWND target, UINT message, WPARAM wParam, const QByteArray& text) {
  return postWithText(target, message, wParam, text, nullptr);
}

PostResult PostMessageWithin(HWND target, UINT message, WPARAM wParam, const QByteArray& text,
                             std::atomic<int>& waiting, int limit) {
  if (++waiting > limit) {
    --waiting;
    return PostResult::Full;
  }
  return postWithText(target, message, wParam, text, &waiting) ? PostResult::Posted
                                                               : PostResult::NoTarget;
}

LRESULT SendMessage(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
  auto state = std::make_shared<SendState>();
  MessageTarget* direct = nullptr;
  {
    std::lock_guard lock(registryMutex);
    auto it = registry().find(target.value());
    if (it == registry().end())
      return 0;
    MessageTarget::Receiver* receiver = it->second;
    if (receiver->thread() == QThread::currentThread())
      direct = receiver->owner; // only this thread can destroy it, so it outlives the call
    else
      QCoreApplication::postEvent(receiver, new MessageEvent(message, wParam, lParam, state));
  }
  if (direct)
    return direct->WindowProc(message, wParam, lParam);
  std::unique_lock lock(state->mutex);
  state->done.wait(lock, [&] { return state->finished; });
  return state->result;
}

BOOL IsWindow(HWND target) {
  std::lock_guard lock(registryMutex);
  return registry().count(target.value()) ? TRUE : FALSE;
}

MessageTarget* TargetFromHandle(HWND target) {
  std::lock_guard lock(registryMutex);
  auto it = registry().find(target.value());
  return it == registry().end() ? nullptr : it->second->owner;
}

namespace {

class FunctionEvent : public QEvent {
public:
  explicit FunctionEvent(std::function<void()> fn) : QEvent(QEvent::User), fn(std::move(fn)) {
    HandoffRelease(this);
  }
  // An event never delivered (the application ends first) is destroyed without its event().
  ~FunctionEvent() override { HandoffAcquire(this); }
  std::function<void()> fn;
};

struct UiRunner : QObject {
  bool event(QEvent* e) override {
    HandoffAcquire(e); // before the first read of the event, its type included
    if (e->type() != QEvent::User)
      return QObject::event(e);
    auto* f = static_cast<FunctionEvent*>(e);
    f->fn();
    return true;
  }
};

} // namespace

bool PostToUiThread(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app)
    return false;
  static UiRunner* runner = [app] {
    auto* r = new UiRunner;
    r->moveToThread(app->thread());
    r->setParent(app);
    return r;
  }();
  QCoreApplication::postEvent(runner, new FunctionEvent(std::move(fn)));
  return true;
}

/*
 * Keeps a control's id and notification target as dynamic properties on the widget, and posts or
 * sends messages to the window found from them. Both message calls go through GetNotifyWindow, so
 * they resolve the target afresh each time.
 */
#include "widgets/ControlWindow.h"

#include "platform/WindowMessages.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr const char* kCtrlIdProperty = "vzCtrlId";
constexpr const char* kNotifyProperty = "vzNotifyWindow";
} // namespace

void SetDlgCtrlID(QWidget* widget, int id) {
  if (widget)
    widget->setProperty(kCtrlIdProperty, id);
}

int GetDlgCtrlID(const QWidget* widget) {
  return widget ? widget->property(kCtrlIdProperty).toInt() : 0;
}

void SetNotifyWindow(QWidget* widget, HWND window) {
  if (widget)
    widget->setProperty(kNotifyProperty, QVariant::fromValue<qulonglong>(window.value()));
}

HWND GetNotifyWindow(const QWidget* widget) {
  if (!widget)
    return {};
  const QVariant set = widget->property(kNotifyProperty);
  // A stored null handle still makes a valid variant, so setting one returns the null handle here
  // and stops the search through the ancestors.
  if (set.isValid())
    return HWND(std::uintptr_t(set.toULongLong()));
  // The walk starts at the parent, so a widget that is itself a MessageTarget is not its own
  // receiver.
  for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
    if (auto* target = dynamic_cast<const MessageTarget*>(w))
      return target->GetSafeHwnd();
  return {};
}

BOOL PostToParent(const QWidget* widget, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessage(GetNotifyWindow(widget), message, wParam, lParam);
}

LRESULT SendToParent(const QWidget* widget, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessage(GetNotifyWindow(widget), message, wParam, lParam);
}

/*
 * Works on sets of sibling widgets picked by geometry: what lies inside a group box's rectangle is
 * enabled, shown or checked as a numbered group. The helpers build the list anew on each call
 * through InsideGroupBox, so the numbers follow the parent's present child order and layout.
 * Widgets that cannot be checked are numbered too, but setting a check on them does nothing. A
 * separate helper traces where controls stand, from a delayed timer.
 */
#include "widgets/WindowHelpers.h"

#include "foundation/DebugTrace.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace {

// The group box's siblings (the box included) that lie wholly inside it, in child order; empty
// for anything that is not a group box with a parent.
std::vector<QWidget*> InsideGroupBox(QWidget* groupBox) {
  std::vector<QWidget*> inside;
  if (!qobject_cast<QGroupBox*>(groupBox) || !groupBox->parentWidget())
    return inside;
  const QRect box = groupBox->geometry();
  for (QObject* child : groupBox->parentWidget()->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    // Windows are left out because their geometry is in screen coordinates, not in the parent's. A
    // rectangle contains itself, which is how the box gets into its own list.
    if (w && !w->isWindow() && box.contains(w->geometry()))
      inside.push_back(w);
  }
  return inside;
}

void SetCheck(QWidget* w, int state) {
  if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isCheckable())
    button->setChecked(state != BST_UNCHECKED);
}

int GetCheck(const QWidget* w) {
  const auto* button = qobject_cast<const QAbstractButton*>(w);
  return button && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

} // namespace

void MoveWindowToRect(QWidget* window, const QRect& rect, BOOL repaint) {
  if (!window)
    return;
  window->setGeometry(rect);
  if (repaint)
    window->update();
}

int EnableGroupBoxContents(QWidget* groupBox, BOOL enable) {
  const auto inside = InsideGroupBox(groupBox);
  for (QWidget* w : inside)
    w->setEnabled(enable != FALSE);
  return int(inside.size());
}

int ShowGroupBoxRange(QWidget* groupBox, int first, int last, int check) {
  const auto inside = InsideGroupBox(groupBox);
  for (int n = 1; n <= int(inside.size()); ++n) {
    QWidget* w = inside[size_t(n - 1)];
    // With first 2, last 4 and check 3, windows 2 to 4 are shown and 3 is checked and disabled.
    // The hidden ones keep their check and enabled states.
    const bool inRange = n >= first && n <= last;
    w->setVisible(inRange);
    if (!inRange)
      continue;
    if (n == check)
      SetCheck(w, BST_CHECKED);
    w->setEnabled(n != check);
  }
  if (!inside.empty())
    groupBox->parentWidget()->update();
  return int(inside.size());
}

int SetGroupBoxChecks(QWidget* groupBox, int state, int check) {
  const auto inside = InsideGroupBox(groupBox);
  // A check of 0 matches no window, so all of them get the state.
  for (int n = 1; n <= int(inside.size()); ++n)
    SetCheck(inside[size_t(n - 1)], n == check ? BST_CHECKED : state);
  return int(inside.size());
}

int GetGroupBoxCheckMask(QWidget* groupBox, int first, int last) {
  const auto inside = InsideGroupBox(groupBox);
  if (inside.empty())
    return -1;
  int mask = 0;
  int checked = 0;
  for (int n = std::max(first, 1); n <= last && n <= int(inside.size()); ++n) {
    QWidget* w = inside[size_t(n - 1)];
    // Asking for the mask also shows the windows of the range.
    w->show();
    if (const int state = GetCheck(w)) {
      mask |= state << (n - 1);
      ++checked;
    }
  }
  if (checked == 0)
    return -1;
  // For first 1 and last 3, checks on 1 and 3 give 1 | 4 = 5, while checks on all three give 0.
  return checked == last - first + 1 ? 0 : mask;
}

void TraceControlPlaces(QWidget* window, const QString& owner) {
  constexpr int kLaidOutMs = 300;
  if (!DebugTraceEnabled())
    return;
  // The window is the timer's context object, so the call is dropped when the window is destroyed
  // before the delay ends.
  QTimer::singleShot(kLaidOutMs, window, [window = QPointer<QWidget>(window), owner] {
    if (!window || !window->isVisible())
      return;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
      const QString name = w->objectName();
      if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || !w->isVisibleTo(window) ||
          !w->isVisible())
        continue;
      const QPoint at = w->mapToGlobal(w->rect().center());
      const auto* button = qobject_cast<const QAbstractButton*>(w);
      DebugTrace(u"%s: control %s at %d,%d %s\n", owner, name, at.x(), at.y(),
                 button ? button->text() : QString());
    }
  });
}

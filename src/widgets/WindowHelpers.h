#pragma once
// Small helpers on windows: moving one to a rectangle, and working on the windows that lie inside
// a group box (the box's siblings whose rectangle lies wholly inside the box's, the box itself
// included, numbered from 1 in the parent's child order).
//
// A "group box" is a QGroupBox; any other widget makes the helpers answer as for no group box.

#include "platform/WinTypes.h"

#include <QRect>

class QWidget;

inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;

void MoveWindowToRect(QWidget* window, const QRect& rect, BOOL repaint);
// Traces where the named controls of a shown window stand on the screen ("owner: control NAME
// at X,Y TEXT": their centres, a numbered control's name is its id, a button's text follows),
// once the window had a moment to be laid out and mapped; whole-program runs click them there.
void TraceControlPlaces(QWidget* window, const QString& owner);
// Enables or disables every window inside the box; the number changed, 0 for no group box.
int EnableGroupBoxContents(QWidget* groupBox, BOOL enable);
// Shows the windows numbered first..last and hides the others; the one numbered check is checked
// and disabled, the rest of the range enabled. The number of windows inside the box.
int ShowGroupBoxRange(QWidget* groupBox, int first, int last, int check);
// Checks the window numbered check and gives the others the state. The number inside the box.
int SetGroupBoxChecks(QWidget* groupBox, int state, int check);
// The check states of the windows numbered first..last as a mask (bit n - 1 for window n); -1
// when none is checked or for no group box, 0 when all of them are.
int GetGroupBoxCheckMask(QWidget* groupBox, int first, int last);

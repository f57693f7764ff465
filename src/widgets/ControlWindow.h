#pragma once
// What a widget needs to speak to its parent window the way a dialog control does: a control id
// and the handle of the window its notifications go to. Both are kept on the widget itself, so
// any widget (also a plain QLineEdit that another object attaches to) can carry them.

#include "platform/WinTypes.h"

class QWidget;

void SetDlgCtrlID(QWidget* widget, int id);
// 0 when none was set.
int GetDlgCtrlID(const QWidget* widget);

// Names the window that receives the widget's notifications. Without one, the nearest ancestor
// widget that is a MessageTarget receives them.
void SetNotifyWindow(QWidget* widget, HWND window);
HWND GetNotifyWindow(const QWidget* widget);

BOOL PostToParent(const QWidget* widget, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendToParent(const QWidget* widget, UINT message, WPARAM wParam, LPARAM lParam);

#pragma once
// The messages and commands of the map view and its pins.
//
// Mouse messages reach the view from its own area and, relayed, from its pins; lParam carries the
// point in the view's client coordinates (MakePointParam), as the platform's mouse messages do.

#include "device/DeviceTreeMessages.h"
#include "platform/WinTypes.h"

#include <QPoint>

inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;

// Posted by a pin after each step of a drag: wParam = PinID, lParam 0.
inline constexpr UINT WM_MAPPIN_MOVED = 2028;

// The pin menu.
inline constexpr UINT ID_PIN_EDIT = 32915;
inline constexpr UINT ID_PIN_DELETE = 32895;

inline LPARAM MakePointParam(QPoint p) {
  return LPARAM((quint32(quint16(p.y())) << 16) | quint16(p.x()));
}
inline QPoint PointFromParam(LPARAM lParam) {
  return QPoint(qint16(quint16(quint32(lParam) & 0xFFFF)), qint16(quint16(quint32(lParam) >> 16)));
}

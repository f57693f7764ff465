#pragma once
// The colours of the console look, and the height of its dialog caption. The skin painter paints
// its images with them and the application style gives them to every plain widget, so that both
// agree; change them here only.

#include <QRgb>

namespace SkinPalette {
inline constexpr QRgb Window = qRgb(0x1f, 0x24, 0x2b);     // pages, panels and dialog bodies
inline constexpr QRgb WindowDeep = qRgb(0x17, 0x1b, 0x20); // bars and panels below a page
inline constexpr QRgb Base = qRgb(0x14, 0x17, 0x1c);       // edit fields, lists and trees
inline constexpr QRgb AlternateBase = qRgb(0x1a, 0x1e, 0x24);
inline constexpr QRgb Button = qRgb(0x30, 0x37, 0x41);
inline constexpr QRgb Caption = qRgb(0x26, 0x2c, 0x34); // the caption strip of a dialog
inline constexpr QRgb Text = qRgb(0xe6, 0xec, 0xf2);
inline constexpr QRgb Muted = qRgb(0x8a, 0x94, 0xa3);
inline constexpr QRgb Line = qRgb(0x2d, 0x34, 0x3d);
inline constexpr QRgb Frame = qRgb(0x45, 0x50, 0x5e); // the edge of a dialog
inline constexpr QRgb Accent = qRgb(0x3f, 0xa7, 0xd6);
inline constexpr QRgb AccentDeep = qRgb(0x2b, 0x7b, 0xb5);
inline constexpr QRgb Refusal = qRgb(0xf0, 0x7a, 0x6c); // refused input and errors
inline constexpr QRgb Video = qRgb(0x00, 0x00, 0x00);   // an empty video window

// The height of a dialog's caption strip, painted into the dialog images and drawn by the frame.
inline constexpr int CaptionHeight = 30;
} // namespace SkinPalette

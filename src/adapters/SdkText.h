#pragma once
// The narrow texts of the vendor SDK calls: "ANSI" texts (UTF-8 here) of at most kMaxSdkText
// bytes. A longer text is refused, never cut: a cut host or password would name something else.

#include <QByteArray>
#include <QString>

inline constexpr int kMaxSdkText = 259;

// The text of a call's argument; false when it is missing or too long.
bool FromSdkText(const char* text, QString* out);
// A text for a call's argument; false when it is too long.
bool ToSdkText(const QString& text, QByteArray* out);

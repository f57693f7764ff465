#pragma once
// Conversions between UTF-8 and the "ANSI" code page by way of UTF-16. The ANSI code page is
// UTF-8 here, so they pass the text through, with invalid sequences made into U+FFFD.

#include <QByteArray>

QByteArray Utf8ToAnsi(const char* utf8);
// Into out, which holds count bytes: the text, cut without splitting a character, and a NUL.
void AnsiToUtf8(char* out, const char* ansi, int count);

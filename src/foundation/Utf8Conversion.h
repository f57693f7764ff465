#pragma once
// Conversions between UTF-8 and the "ANSI" code page by way of UTF-16. The ANSI code page is
// UTF-8 here, so they pass the text through, with invalid sequences made into U+FFFD.

#include <QByteArray>

QByteArray Utf8ToAnsi(const char* utf8);
// Into out, which holds count bytes: the text, cut without splitting a character, and a NUL.
void AnsiToUtf8(char* out, const char* ansi, int count);
// The whole text with its NUL in code page codePage (0, the ANSI code page, and 65001 are UTF-8;
// 936 GBK; others windows-<n>) into out, which holds outSize bytes. out becomes an empty text
// first; null when a pointer is null, the text does not fit or the code page cannot hold it.
char* WideToCodePage(char* out, const char16_t* text, int outSize, int codePage);

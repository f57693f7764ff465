#pragma once
// Reading a number at the start of a text the way the C runtime's string-to-long conversion
// does: leading blanks, an optional sign, then digits of the base; trailing characters are
// ignored and no digits give 0. Results are clamped to the 32-bit range.

#include <QStringView>

// The value, and in *digits (when given) how many digits were read.
long long WideToLongLong(QStringView text, int base = 10, int* digits = nullptr);
int WideToInt(QStringView text, int base = 10, int* digits = nullptr);

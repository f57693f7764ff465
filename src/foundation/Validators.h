#pragma once
// Checks of names, passwords, numbers and addresses typed by the user. They report by their
// result only; the dialogs show the refusal texts.

#include "platform/WinTypes.h"

#include <QString>

// TRUE when every character is an ASCII letter or digit (also for the empty text).
BOOL IsAlphaNumeric(const QString& text);
// TRUE when the name holds one of the characters the system refuses in names.
BOOL HasIllegalChars(const QString& name);
// The characters HasIllegalChars looks for, in its order (28, with '^' and '+' twice).
const QString& IllegalNameChars();
// 0 for a usable dotted IPv4 address; -1 for "255.255.255.255"; -2 when the text has not three
// dots or a part is negative or above 255; -3 when it ends with a dot.
int CheckIpAddress(const QString& ip);
// TRUE for an optional '-' followed only by decimal digits; FALSE for a null or empty text.
BOOL IsInteger(const char* text);
// TRUE when every character is '0'..'9' (also for the empty text).
BOOL IsDigits(const QString& text);

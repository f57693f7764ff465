#pragma once
// The diagnostic trace and the conversions between "ANSI" (UTF-8 here) and wide text.
//
// A trace line is the local time "YYYY-MM-DD hh:mm:ss:mmmm " followed by the formatted message and
// a line feed, at most 1,023 characters. Lines go to standard error when VORNZUD_TRACE is set and
// nowhere otherwise.

#include "platform/Format.h"

#include <QDateTime>
#include <QString>

#include <cstddef>

inline constexpr int kTraceLineMax = 1024; // characters, terminator included

// The whole line for a message traced at time t.
QString DebugTraceLine(const QDateTime& t, const QString& message);
void DebugTraceWrite(const QString& message);
bool DebugTraceEnabled();

// Returns 0 (nothing written) for a null format, else 1.
template <class... A> int DebugTrace(const char16_t* format, const A&... args) {
  if (!format)
    return 0;
  if (DebugTraceEnabled())
    DebugTraceWrite(FormatText(QString::fromUtf16(format), args...));
  return 1;
}

// Conversions into caller buffers of dstSize units; the result is always terminated and cut to
// fit. They return 0 when a pointer is null or dstSize is 0, else 1.
int AnsiToWide(char16_t* dst, size_t dstSize, const char* src);
int WideToAnsi(char* dst, size_t dstSize, const char16_t* src);
QString AnsiToWide(const QByteArray& src);
QByteArray WideToAnsi(const QString& src);

inline constexpr int kWideToAnsiBoundedMax = 510;   // characters
inline constexpr int kAnsiToWideBoundedMax = 1023;  // characters with the terminator
// A buffer that always holds the converted text of kWideToAnsiBoundedMax characters.
inline constexpr size_t kWideToAnsiBoundedBuffer = 3 * kWideToAnsiBoundedMax + 1;

// Refuses (null, nothing written) a text longer than 510 characters or one that does not fit.
char* WideToAnsiBounded(const char16_t* text, char* buffer, size_t bufferSize);
// Refuses (null) when the converted text with its terminator needs more than 1,023 characters
// or more than bufferSize.
char16_t* AnsiToWideBounded(const char* text, char16_t* buffer, size_t bufferSize);

#pragma once
// The text of a crash report, made inside a signal handler: no allocation, no locks, no stdio.
// Lines are built as UTF-8 in a fixed buffer and written as UTF-16 little-endian, each with its
// CR LF, in one write.

#include <cstdint>

inline constexpr int kReportLineMax = 1024; // bytes of UTF-8; a longer line is cut

class ReportLine {
public:
  ReportLine& Text(const char* text);
  ReportLine& Repeat(char c, int count);
  // Upper-case hexadecimal, zero-padded to width digits.
  ReportLine& Hex(std::uint64_t value, int width);
  // Decimal, padded to width with pad.
  ReportLine& Dec(std::int64_t value, int width = 0, char pad = '0');

  const char* Data() const { return text_; }
  int Size() const { return size_; }

private:
  ReportLine& put(char c);

  char text_[kReportLineMax + 1] = {};
  int size_ = 0;
};

// UTF-8 to UTF-16 little-endian bytes; a byte that starts no valid character becomes U+FFFD.
// Returns the bytes written, at most outSize (whole characters only).
int Utf8ToUtf16Le(const char* text, int size, char* out, int outSize);

// Writes the line and CR LF in UTF-16 little-endian with one write. False on a failed write.
bool WriteReportLine(int fd, const ReportLine& line);

struct CivilTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// The calendar fields of a count of seconds since 1970-01-01 00:00 (negative counts too).
CivilTime CivilTimeOf(std::int64_t seconds);

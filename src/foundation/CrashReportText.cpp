/*
 * Builds the lines of a crash report and writes them as UTF-16, using only stack and member
 * buffers. A caller chains the ReportLine methods, which all add through put and so share its
 * length limit, then hands the line to WriteReportLine for conversion and output. CivilTimeOf
 * turns a count of seconds into date and time by integer arithmetic alone, without the C library's
 * time functions.
 */
#include "foundation/CrashReportText.h"

#include <unistd.h>

// Past the limit characters are dropped silently, and the text stays NUL-terminated after each
// call; the buffer's one extra byte is for that NUL.
ReportLine& ReportLine::put(char c) {
  if (size_ < kReportLineMax)
    text_[size_++] = c;
  text_[size_] = 0;
  return *this;
}

ReportLine& ReportLine::Text(const char* text) {
  for (; text && *text; ++text)
    put(*text);
  return *this;
}

ReportLine& ReportLine::Repeat(char c, int count) {
  for (int i = 0; i < count; ++i)
    put(c);
  return *this;
}

// Digits come out lowest first and are put in reverse. The do loop gives zero one digit, and width
// only pads, never cuts: 0x1F with width 4 is "001F".
ReportLine& ReportLine::Hex(std::uint64_t value, int width) {
  char digits[16];
  int n = 0;
  do {
    digits[n++] = "0123456789ABCDEF"[value & 15];
    value >>= 4;
  } while (value && n < 16);
  Repeat('0', width - n);
  while (n > 0)
    put(digits[--n]);
  return *this;
}

ReportLine& ReportLine::Dec(std::int64_t value, int width, char pad) {
  const bool negative = value < 0;
  // Negating as unsigned also works for the smallest 64-bit value, which has no positive
  // counterpart. The sign counts towards the width: -5 with width 3 is "-05".
  std::uint64_t magnitude = negative ? 0 - std::uint64_t(value) : std::uint64_t(value);
  char digits[20];
  int n = 0;
  do {
    digits[n++] = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (negative)
    put('-');
  Repeat(pad, width - n - int(negative));
  while (n > 0)
    put(digits[--n]);
  return *this;
}

namespace {

// Decodes one character at text[*at]; U+FFFD for a byte that starts none.
std::uint32_t nextCodePoint(const unsigned char* text, int size, int* at) {
  const unsigned char lead = text[*at];
  if (lead < 0x80) {
    ++*at;
    return lead;
  }
  // The lead byte's top bits tell how many bytes follow; 0 here means a stray continuation byte or
  // an impossible lead. Such a byte, or a sequence cut off by the end, is skipped alone so that
  // decoding resumes at the next byte.
  const int extra = (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : 0;
  if (extra == 0 || *at + extra >= size) {
    ++*at;
    return 0xFFFD;
  }
  std::uint32_t cp = lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    if ((text[*at + i] & 0xC0) != 0x80) {
      ++*at;
      return 0xFFFD;
    }
    cp = (cp << 6) | (text[*at + i] & 0x3F);
  }
  static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  *at += extra + 1;
  // Refuses overlong forms, surrogates and values above U+10FFFF. The bytes C0 80 decode to 0,
  // below the 0x80 a two-byte form needs, and give one U+FFFD.
  const bool valid = cp >= kLeast[extra] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
  return valid ? cp : 0xFFFD;
}

void putUnit(char* out, int* written, std::uint32_t unit) {
  out[(*written)++] = char(unit & 0xFF);
  out[(*written)++] = char(unit >> 8);
}

} // namespace

int Utf8ToUtf16Le(const char* text, int size, char* out, int outSize) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  int written = 0;
  for (int at = 0; at < size;) {
    const std::uint32_t cp = nextCodePoint(bytes, size, &at);
    if (cp >= 0x10000) {
      if (written + 4 > outSize)
        break;
      // A surrogate pair: U+1F600 less 0x10000 is 0xF600, which splits into 0xD83D and 0xDE00.
      putUnit(out, &written, 0xD800 + ((cp - 0x10000) >> 10));
      putUnit(out, &written, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      if (written + 2 > outSize)
        break;
      putUnit(out, &written, cp);
    }
  }
  return written;
}

bool WriteReportLine(int fd, const ReportLine& line) {
  char wide[4 * kReportLineMax + 4]; // the handler runs on a stack with room for it
  int n = Utf8ToUtf16Le(line.Data(), line.Size(), wide, 4 * kReportLineMax);
  n += Utf8ToUtf16Le("\r\n", 2, wide + n, 4);
  // Goes round again only after a short write, continuing behind the bytes already taken.
  for (int done = 0; done < n;) {
    const ssize_t w = ::write(fd, wide + done, size_t(n - done));
    if (w <= 0)
      return false;
    done += int(w);
  }
  return true;
}

CivilTime CivilTimeOf(std::int64_t seconds) {
  // Division truncates towards zero, so a negative rest borrows a day: -1 becomes day -1 with
  // 86399 seconds, 1969-12-31 23:59:59.
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  if (rest < 0)
    rest += 86400, --days;
  // Days to a date of the proleptic Gregorian calendar, eras of 400 years.
  days += 719468;
  // Days now count from 1 March of year 0. Years that start in March have the leap day at their
  // end, so it does not shift the months before it. 146097 is the number of days in 400 years.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  CivilTime t;
  t.day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  t.month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  // January and February close a March-based year, so they belong to the next calendar year. For 0
  // seconds the steps give era 4, year 369 and day 306 of it, which is 1 January 1970.
  t.year = int(yearOfEra + era * 400 + (t.month <= 2));
  t.hour = int(rest / 3600);
  t.minute = int(rest / 60 % 60);
  t.second = int(rest % 60);
  return t;
}

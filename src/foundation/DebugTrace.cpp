/*
 * Stamps trace messages and hands them to two independent outlets, an atomic process-wide tap and
 * standard error, and converts text between UTF-8 and UTF-16. DebugTrace asks DebugTraceEnabled
 * before it formats a message, so silent tracing costs little; DebugTraceWrite then serves the tap
 * first and standard error second. Of the conversions into caller buffers, one kind cuts the text
 * to fit and the Bounded kind refuses it whole.
 */
#include "foundation/DebugTrace.h"
#include "foundation/DebugTraceTap.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <unistd.h>

QString DebugTraceLine(const QDateTime& t, const QString& message) {
  const QDate d = t.date();
  const QTime tm = t.time();
  QString line = FormatText(u"%04d-%02d-%02d %02d:%02d:%02d:%04d ", d.year(), d.month(), d.day(),
                            tm.hour(), tm.minute(), tm.second(), tm.msec());
  // With a four-digit year the stamp takes 25 characters, which leaves 1024 - 1 - 25 = 998 for the
  // message.
  const qsizetype room = kTraceLineMax - 1 - line.size(); // the terminator takes one place
  line += message.left(room);
  if (!line.endsWith('\n')) {
    // A message that filled the room gives up its last character, so that the line feed still fits
    // within 1,023.
    if (line.size() > kTraceLineMax - 2)
      line.truncate(kTraceLineMax - 2);
    line += '\n';
  }
  return line;
}

namespace {
bool TraceToStandardError() {
  // Read once, at the first call; a later change of the environment has no effect.
  static const bool enabled = !qEnvironmentVariableIsEmpty("VORNZUD_TRACE");
  return enabled;
}
std::atomic<DebugTraceTap> traceTap{nullptr};
} // namespace

void SetDebugTraceTap(DebugTraceTap tap) { traceTap.store(tap); }

bool DebugTraceEnabled() { return TraceToStandardError() || traceTap.load() != nullptr; }

void DebugTraceWrite(const QString& message) {
  // The tap gets the bare message, without stamp or cut. Loading the pointer once keeps it from
  // turning null between test and call.
  if (const DebugTraceTap tap = traceTap.load())
    tap(message);
  if (!TraceToStandardError())
    return;
  const QByteArray bytes = DebugTraceLine(QDateTime::currentDateTime(), message).toUtf8();
  // One write per line, so that lines of several threads never mix.
  [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, bytes.constData(), size_t(bytes.size()));
}

int AnsiToWide(char16_t* dst, size_t dstSize, const char* src) {
  if (!dst || !src || dstSize == 0)
    return 0;
  const QString text = QString::fromUtf8(src);
  const size_t n = std::min(size_t(text.size()), dstSize - 1);
  std::memcpy(dst, text.utf16(), n * sizeof(char16_t));
  dst[n] = 0;
  return 1;
}

namespace {
// The longest prefix of utf8 that fits in size - 1 bytes without splitting a character.
size_t fittingUtf8(const QByteArray& utf8, size_t size) {
  size_t n = std::min(size_t(utf8.size()), size - 1);
  // A first dropped byte of the form 10xxxxxx means the cut lies inside a character. "aé" is three
  // bytes; with size 3, n starts at 2 and steps back to 1, keeping "a". The size must not be 0, or
  // size - 1 wraps.
  while (n > 0 && n < size_t(utf8.size()) && (uchar(utf8[qsizetype(n)]) & 0xC0) == 0x80)
    --n;
  return n;
}
} // namespace

int WideToAnsi(char* dst, size_t dstSize, const char16_t* src) {
  if (!dst || !src || dstSize == 0)
    return 0;
  const QByteArray utf8 = QString::fromUtf16(src).toUtf8();
  const size_t n = fittingUtf8(utf8, dstSize);
  std::memcpy(dst, utf8.constData(), n);
  dst[n] = 0;
  return 1;
}

QString AnsiToWide(const QByteArray& src) { return QString::fromUtf8(src); }

QByteArray WideToAnsi(const QString& src) { return src.toUtf8(); }

char* WideToAnsiBounded(const char16_t* text, char* buffer, size_t bufferSize) {
  if (!text || !buffer)
    return nullptr;
  const QString wide = QString::fromUtf16(text);
  if (wide.size() > kWideToAnsiBoundedMax)
    return nullptr;
  const QByteArray utf8 = wide.toUtf8();
  if (size_t(utf8.size()) + 1 > bufferSize)
    return nullptr;
  // The extra byte is the terminator that QByteArray keeps behind its data.
  std::memcpy(buffer, utf8.constData(), size_t(utf8.size()) + 1);
  return buffer;
}

char16_t* AnsiToWideBounded(const char* text, char16_t* buffer, size_t bufferSize) {
  if (!text || !buffer)
    return nullptr;
  const QString wide = QString::fromUtf8(text);
  const size_t needed = size_t(wide.size()) + 1;
  if (needed > size_t(kAnsiToWideBoundedMax) || needed > bufferSize)
    return nullptr;
  std::memcpy(buffer, wide.utf16(), needed * sizeof(char16_t));
  return buffer;
}

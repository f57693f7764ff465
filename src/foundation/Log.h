#pragma once
// The file logger of long-running services.
//
// Open(root) makes a new file "<root>/<YYYY-MM-DD>/<YYYYMMDDhhmmss>.txt" named by the moment of
// opening, creating the root and day folders as needed. Each Write appends one entry,
// "[YYYY-MM-DD hh:mm:ss]<level> <message>\r\n\r\n" in UTF-8, by opening, appending to and closing
// the file, so the file can be read while the service runs. Writes of several threads are
// serialised and never interleave; the file stays the same until the next Open, also across
// midnight. A second Open within the same second reuses that file and keeps what it holds.

#include "foundation/Mutex.h"
#include "platform/Format.h"

#include <QDateTime>
#include <QString>

class TLog {
public:
  // The level, blank, message and first line end take at most this many characters; a longer
  // message is cut so that the entry keeps both line ends.
  static constexpr int kTextMax = 1023;

  TLog();
  virtual ~TLog();
  TLog(const TLog&) = delete;
  TLog& operator=(const TLog&) = delete;

  // The process's logger.
  static TLog& Instance();

  // 1 when the file was created, 0 otherwise (the logger is then left as it was). The folder may
  // end with '/' or '\'; an empty folder is refused.
  virtual int Open(const QString& folder);
  // Appends an entry whose message is the text as it stands. Returns the result of releasing the
  // logger's mutex, or the wait result when the mutex was not obtained; a lost entry is not
  // reported.
  virtual int Write(int level, const QString& message);
  int Write(int level, const char16_t* message) {
    return Write(level, QString::fromUtf16(message));
  }
  // Formats the arguments into the format (platform/Format.h) and appends that.
  template <class F, class... A>
  requires(sizeof...(A) > 0) int Write(int level, const F& format, const A&... args) {
    return Write(level, FormatText(format, args...));
  }

  QString FilePath() const;
  QString DayFolder() const;

  // The entry bytes for a write at time t.
  static QByteArray Entry(const QDateTime& t, int level, const QString& message);

  // "[YYYY-MM-DD hh:mm:ss]" of time t.
  static QString TimeStamp(const QDateTime& t);

private:
  MutexHandle mutex_;
  QString filePath_;
  QString dayFolder_;
};

// Appends "[YYYY-MM-DD hh:mm:ss]", the text and a line feed to the file at path (null: the program
// folder's "errorlog.log"). length 0 takes the text up to its NUL. 0, or -1 when the file cannot be
// opened.
int AppendErrorLog(const char* text, int length = 0, const char* path = nullptr);

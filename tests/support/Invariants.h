#pragma once
// The truths every test and every walk of the program checks, each one function over a program
// folder and its database. Each returns the problems it found, one line each; empty when it holds.
// A folder without a database passes the checks that read one.
//
// Every test that runs the program or a devsim device checks them all when its program folder
// goes away (see NoteProgramRuns); a test whose check meets a fault that is known and not yet
// mended marks it with ExpectKnownFault, naming the fault in words.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

enum class Invariant {
  RecordingLedger,    // every record file has one start row and, once closed, one stop row
  DeviceIdentity,     // no two devices share a name, a folder or a camera
  UserScope,          // an ordinary user changes and sees only what he is given
  DatabaseIntegrity,  // the file checks whole and every row's references hold
  NoticeOncePerCause, // no notice twice within 10 s for one cause
  LogRowsTrue,        // every row under a user's name is of that user
};
inline constexpr Invariant kAllInvariants[] = {
    Invariant::RecordingLedger,   Invariant::DeviceIdentity,     Invariant::UserScope,
    Invariant::DatabaseIntegrity, Invariant::NoticeOncePerCause, Invariant::LogRowsTrue};
QString InvariantName(Invariant invariant);

// (1) Every record file below the folder's recording folders that is closed has one start row and
// one stop row naming it, the stop with its cause in brackets (a name used again after its empty
// file was taken away: a pair for each use); with the program running, a file may still run: a
// start row and no stop. A row naming a file that is not there passes only in a closed pair, with
// its cause, of a file the disk thread may have deleted (a record file closed before its first
// frame, or of the oldest day) or whose folder went (a disk taken away): such a pair of a file
// that never existed is not caught. Files planted by the test are left out.
// A program that runs in this process may name the files it writes now (writing): only those then
// keep a start row without a stop.
QStringList CheckRecordingLedger(const QString& home, bool programRunning = false,
                                 const QSet<QString>& planted = {},
                                 const std::function<bool(const QString&)>& writing = {});

// (2) No two devices share a name (trimmed, compared as a person reads it) or a folder, and one
// camera (type, address in any of its forms, port) is stored once.
QStringList CheckDeviceIdentity(const QString& home);

// (3) The rows of what an ordinary user is not given, taken while he is logged in (the rows of the
// devices, channels, areas, pins and group members he is not given, whoever's, the saved windows,
// schedules and plans that their channels use, and the other users' assignments); CheckUserScope
// sees that none of them changed, that no log or alarm row his views read names a device he is not
// given, and that none of the texts shown to him (lists, trees, map, log views) does.
struct ScopeSnapshot {
  int userId = 0;
  QStringList rows;        // every column of every row he is not given
  QStringList hiddenNames; // the names of the devices he is not given
};
ScopeSnapshot TakeScope(const QString& home, int userId);
QStringList CheckUserScope(const QString& home, const ScopeSnapshot& before,
                           const QStringList& shownTexts = {});
// The same for every ordinary user of the folder, with no snapshot: the rows his views read.
QStringList CheckUserScope(const QString& home);

// (4) The database passes "PRAGMA integrity_check" and its foreign keys, and every row's reference
// to a device, channel, area, map, group or user finds it.
QStringList CheckDatabaseIntegrity(const QString& home);

// (5) No notice text is shown twice within 10 s (one text stands for one cause).
struct ShownNotice {
  QDateTime at;
  QString text;
  // Not a notice: the cause told in text's scope (a device's name, a folder) ended, so that its
  // next notice tells a cause of its own.
  bool causeOver = false;
  QString cause = {}; // the cause the program named for this notice ("Notice cause: ..."), if any
};
QStringList CheckNoticeOncePerCause(const QList<ShownNotice>& shown);
// The notices the program traced ("Notice: <text>", with the cause a "Notice cause: <cause>" line
// before it names) and the ends of told causes ("Notice cause over: <scope>"), with the trace's
// own times.
QList<ShownNotice> NoticesOfTrace(const QString& trace);
// The notices seen in this process since the test began, and those of whole-program runs.
QList<ShownNotice> NoticesSeen();
void KeepShownNotices(const QList<ShownNotice>& notices);
// One line of the trace of this process: a notice, its cause or a cause's end.
void WatchTraceLine(const QString& line);
void ForgetNotices();

// (6) Every log and alarm row is true of its user: a row under no user names none, a row under a
// user's id carries that user's name, and is of the user logged in when it was written (the last
// login row before it, or the next one's: a run writes a few rows before its login row).
QStringList CheckLogRowsTrue(const QString& home);

// Every invariant over the folder (the notices seen as well), each problem led by the invariant's
// name; the program has ended.
QStringList CheckAllInvariants(const QString& home);

// While it lives, the checks of this thread share one connection to the folder's database (each
// opening derives the key, which takes its time).
class SharedDatabase {
public:
  explicit SharedDatabase(const QString& home);
  ~SharedDatabase();
  SharedDatabase(const SharedDatabase&) = delete;
  SharedDatabase& operator=(const SharedDatabase&) = delete;

private:
  bool nested_ = false;
};

// A fault the running test is known to meet in one invariant, described in words, and the problems
// it gives (a regular expression; empty: every problem of the invariant). They are printed and do
// not fail the test until the mark is taken away.
struct KnownFault {
  Invariant invariant;
  QString fault;
  QString problems;
};
void ExpectKnownFault(Invariant invariant, const QString& fault, const QString& problems = {});
// The problems that no known fault explains; the others go to explained, by fault.
QStringList UnexplainedProblems(Invariant invariant, const QStringList& problems,
                                const QList<KnownFault>& known,
                                QMap<QString, QStringList>* explained);
// Takes back every mark (each test starts without).
void ForgetKnownFaults();

// The running test runs the program: the fixtures that start it call this (a start of the program
// in this process, and a devsim device serving in it, count by themselves). Such a test checks
// every invariant over each program folder that goes while it runs (TempHome's tear-down), and
// over the process's own at its end when none went; problems fail the test unless marked known.
void NoteProgramRuns();
void CheckInvariantsAtTearDown(const QString& home);
void CheckInvariantsAtTestEnd();
// A record file the test writes itself, not the recorder, or a folder of such files: the ledger
// leaves them out.
void NotePlantedRecordFile(const QString& path);
// The program ran on the folder until a signal ended it: the files it was writing then keep their
// start row without a stop, which the tear-down allows.
void NoteProgramEndedBySignal(const QString& home);
// The scope snapshot of a test's ordinary user, checked at the tear-down as well.
void WatchScope(const QString& home, int userId);

/*
 * Crashes copies of a helper program and reads back the report files they leave, then checks the
 * parts of the report code by direct calls. For a crash the path runs through reportLines, which
 * decodes the file and checks its encoding, then reports, which cuts the lines into single
 * reports, and often expectReportLayout, which checks one of them line by line. The remaining
 * tests feed fixed input to the functions for report paths, line formatting, UTF-16 conversion,
 * calendar times, memory maps and exception names, so a failure there points at one function
 * without any crash.
 */
#include "foundation/CrashReportText.h"
#include "foundation/ModuleMap.h"
#include "foundation/PelvoExceptionHandler.h"
#include "support/CrashingProgram.h"
#include "support/TestPaths.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The same rule opens and closes a report, so only its position tells the two apart.
const QString kRule(74, '=');

// The report file as lines, after checking its encoding: UTF-16 LE, no byte-order mark, CR LF.
QStringList reportLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  const QByteArray bytes = file.readAll();
  EXPECT_EQ(bytes.size() % 2, 0);
  EXPECT_FALSE(bytes.startsWith("\xFF\xFE")) << "no byte-order mark";
  // The size is halved because fromUtf16 counts 16-bit units, not bytes. Without a byte-order mark
  // it reads in the host's byte order, so this decoding expects a little-endian machine.
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
  EXPECT_TRUE(text.endsWith("\r\n"));
  EXPECT_EQ(text.count('\n'), text.count("\r\n")) << "every line ends with CR LF";
  QStringList lines = text.split("\r\n");
  // Text that ends in CR LF splits into one empty string too many. A file ending in rule, CR LF,
  // CR LF gives the rule and two empty strings; dropping one leaves the empty line that really
  // closes the report.
  lines.removeLast();
  return lines;
}

// The reports of a file: each from its opening rule to the empty line after its closing one.
std::vector<QStringList> reports(const QStringList& lines) {
  std::vector<QStringList> all;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (lines[i] != kRule)
      continue;
    // An opening rule without a closing one ends the search, so a report cut off midway is not
    // counted and the callers' size checks fail.
    const qsizetype end = lines.indexOf(kRule, i + 1);
    if (end < 0)
      break;
    all.push_back(lines.mid(i, end - i + 2));
    // This is the index of the empty line, and the loop's increment then steps past it. Going on
    // from i + 1 instead would take the closing rule for the opening of another report.
    i = end + 1;
  }
  return all;
}

// Checks the lines of a report; faultModule is the module of the faulting instruction, and the
// program, when given, must have return addresses on the stack.
void expectReportLayout(const QStringList& report, const QString& faultModule,
                        const QString& program = {}) {
  // Guards the fixed indexes below, up to report[9]. A failed ASSERT leaves only this function, so
  // the calling test still runs on.
  ASSERT_GE(report.size(), 12);
  EXPECT_EQ(report.first(), kRule);
  EXPECT_EQ(report[report.size() - 2], kRule);
  EXPECT_EQ(report.last(), "");
  EXPECT_TRUE(QRegularExpression(R"(^    System Version:\d+\.\d\d+\.\d+ 0 Linux .+$)")
                  .match(report[1])
                  .hasMatch())
      << report[1].toStdString();
  EXPECT_EQ(report[2], "    ComputerName:" + QSysInfo::machineHostName());
  const QRegularExpression time(
      R"(^    Time:(\d{4})-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}       Version 6\.0\.0\.5$)");
  const auto timeMatch = time.match(report[3]);
  ASSERT_TRUE(timeMatch.hasMatch()) << report[3].toStdString();
  EXPECT_EQ(timeMatch.captured(1).toInt(), QDate::currentDate().year());
  EXPECT_TRUE(report[4].startsWith("Exception code: "));
  // Two hex digits for each byte of a pointer, so 16 digits in a 64-bit build; the same pattern
  // serves the fault address, the registers and the stack entries.
  const QString address = QString(R"([0-9A-F]{%1})").arg(sizeof(void*) * 2);
  const QRegularExpression fault("^Fault address:  " + address + " [0-9A-F]{2}:" + address +
                                 " (.*)$");
  const auto faultMatch = fault.match(report[5]);
  ASSERT_TRUE(faultMatch.hasMatch()) << report[5].toStdString();
  // Comparing only the end lets a caller pass a full program path or just "/libc.so.6", whose
  // folder differs between systems.
  EXPECT_TRUE(faultMatch.captured(1).endsWith(faultModule)) << report[5].toStdString();
#if defined(__x86_64__)
  EXPECT_TRUE(QRegularExpression("^RAX:" + address + "  RBX:" + address + "  RCX:" + address +
                                 "  RDX:" + address + "$")
                  .match(report[6])
                  .hasMatch())
      << report[6].toStdString();
  EXPECT_TRUE(report[7].startsWith("RDI:") && report[8].startsWith("R8: ") &&
              report[9].startsWith("R12:"));
#endif
  // The heading must come after the fault line at index 5. The column titles follow it, so the
  // entries begin at scan + 2 and stop before the closing rule and the empty line.
  const qsizetype scan = report.indexOf("Call stack:");
  ASSERT_GT(scan, 5);
  EXPECT_TRUE(report[scan + 1].startsWith("Address ") && report[scan + 1].endsWith("Module"));
  const QRegularExpression entry("^" + address + "  " + address + "  [0-9A-F]{4}:" + address +
                                 " (.*)$");
  int programEntries = 0;
  for (qsizetype i = scan + 2; i < report.size() - 2; ++i) {
    const auto match = entry.match(report[i]);
    // A line that is no stack entry may only be the file time belonging to a module, indented by
    // 17 blanks; anything else in this part of the report is a failure.
    if (!match.hasMatch()) {
      EXPECT_TRUE(QRegularExpression(R"(^ {17}CreateTime:\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)")
                      .match(report[i])
                      .hasMatch())
          << report[i].toStdString();
      continue;
    }
    if (match.captured(1) == program) {
      ++programEntries;
      // Reading i + 1 stays in range even for the last entry, since the closing rule and the empty
      // line still follow it.
      EXPECT_TRUE(report[i + 1].contains("CreateTime:")) << "the program's file time follows";
    }
    if (match.captured(1).endsWith("/libc.so.6")) {
      EXPECT_FALSE(report[i + 1].contains("CreateTime:")) << "no file time of the C library";
    }
  }
  // Callers leave the program empty when its frames need not be on the stack, which skips this
  // count but none of the other checks.
  if (!program.isEmpty()) {
    EXPECT_GE(programEntries, 1) << "return addresses into the program are on its stack";
  }
}

} // namespace

TEST(CrashReport, SegmentationFaultLeavesAReportBesideTheProgram) {
  CrashingProgram program(CRASH_HELPER, "vornzud");
  ASSERT_TRUE(program.Crash("segv"));
  EXPECT_TRUE(program.Unchanged()) << "the report never goes into the program itself";
  const QStringList lines = reportLines(program.Path() + ".RPT");
  const auto all = reports(lines);
  ASSERT_EQ(all.size(), 1u) << lines.join('\n').toStdString();
  // The one report accounts for all lines of the file, so nothing stands before or after it.
  EXPECT_EQ(all[0].size(), lines.size());
  expectReportLayout(all[0], program.Path(), program.Path());
  // A null store arrives as a segmentation fault but is reported under the Windows code and name.
  EXPECT_EQ(all[0][4], "Exception code: C0000005 ACCESS_VIOLATION");
  // Neither the group nor others may read the report; the mask leaves the remaining permission
  // bits unchecked.
  EXPECT_EQ(
      QFileInfo(program.Path() + ".RPT").permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

// The program is named Zud.exe here, so its report is Zud.RPT, and the last check makes sure that
// no Zud.exe.RPT appears. The two crashes differ in kind, which proves that all[1] really is the
// second one: its code must be the division, while the lines read after the first crash must still
// open the file unchanged.
TEST(CrashReport, EachCrashAppendsItsReport) {
  CrashingProgram program(CRASH_HELPER, "Zud.exe");
  ASSERT_TRUE(program.Crash("segv"));
  const QStringList first = reportLines(program.Folder() + "/Zud.RPT");
  ASSERT_TRUE(program.Crash("divide"));
  const QStringList both = reportLines(program.Folder() + "/Zud.RPT");
  EXPECT_EQ(both.mid(0, first.size()), first) << "the first report stays as it was";
  const auto all = reports(both);
  ASSERT_EQ(all.size(), 2u);
  expectReportLayout(all[1], program.Path(), program.Path());
  EXPECT_EQ(all[1][4], "Exception code: C0000094 INT_DIVIDE_BY_ZERO");
  EXPECT_FALSE(QFile::exists(program.Path() + ".RPT"));
}

TEST(CrashReport, KindsOfCrash) {
  // An empty faultModule stands for the program's path, which is known only once the copy exists.
  // For abort the faulting instruction lies in the C library, while the program must still be
  // found among the return addresses.
  struct Case {
    const char* mode;
    const char* exception;
    const char* faultModule; // empty: the program
    bool programOnStack;
  } cases[] = {
      {"worker-segv", "C0000005 ACCESS_VIOLATION", "", false}, // reached by tail calls
      // reported from the worker's alternate stack, its frames above the guard page listed
      {"overflow", "C00000FD STACK_OVERFLOW", "", true},
      {"thread-overflow", "C00000FD STACK_OVERFLOW", "", true}, // a thread not a worker
      {"abort", "40000015 Aborted", "/libc.so.6", true},
  };
  for (const Case& c : cases) {
    CrashingProgram program(CRASH_HELPER, "vornzud");
    ASSERT_TRUE(program.Crash(c.mode)) << c.mode;
    const auto all = reports(reportLines(program.Path() + ".RPT"));
    ASSERT_EQ(all.size(), 1u) << c.mode;
    EXPECT_EQ(all[0][4], QString("Exception code: ") + c.exception) << c.mode;
    expectReportLayout(all[0], *c.faultModule ? c.faultModule : program.Path(),
                       c.programOnStack ? program.Path() : QString());
  }
}

// The helper's redirect mode installs a second filter after the report handler and then writes
// through a null pointer. The second filter prints a line when it runs, so the absence of that
// line, together with exactly one report, shows that the first handler stayed in charge. The trace
// lines on the error output are the only effect the later installation may have.
TEST(CrashReport, LaterFilterInstallationsOnlyTrace) {
  CrashingProgram program(CRASH_HELPER, "vornzud");
  ASSERT_TRUE(program.Crash("redirect", true));
  const QByteArray errors = program.Errors();
  EXPECT_TRUE(errors.contains(" SetUnhandledExceptionFilter Return 0\n")) << errors.constData();
  EXPECT_TRUE(QRegularExpression(R"( MyDummySetUnhandledExceptionFilter [0-9A-F]+\n)")
                  .match(QString::fromUtf8(errors))
                  .hasMatch())
      << errors.constData();
  EXPECT_FALSE(errors.contains("the other filter ran"));
  EXPECT_EQ(reports(reportLines(program.Path() + ".RPT")).size(), 1u);
}

// Before the program folder is known the report never lands beside the executable: it goes to
// the runtime folder, else the temporary folder.
TEST(CrashReport, AnEarlyCrashReportsInTheRuntimeOrTemporaryFolder) {
  CrashingProgram program(CRASH_HELPER, "vornzud");
  QTemporaryDir runtime, temp;
  program.SetFolders(runtime.path());
  ASSERT_TRUE(program.Crash("segv"));
  EXPECT_FALSE(QFile::exists(program.Path() + ".RPT")) << "nothing beside the program";
  EXPECT_EQ(reports(reportLines(runtime.path() + "/vornzud.RPT")).size(), 1u);
  program.SetFolders("-", temp.path());
  ASSERT_TRUE(program.Crash("segv"));
  EXPECT_EQ(reports(reportLines(temp.path() + "/vornzud.RPT")).size(), 1u);
  EXPECT_FALSE(QFile::exists(program.Path() + ".RPT"));
}

// Only the file name of the first argument is kept. A runtime folder that is null, empty or not
// absolute is passed over for the temporary one, and without either the path falls back to /tmp.
TEST(CrashReportPath, EarlyInTheRuntimeFolderElseTheTemporaryOne) {
  struct Case {
    const char* runtime;
    const char* temp;
    const char* path;
  } cases[] = {
      {"/run/user/1000", "/var/tmp", "/run/user/1000/vornzud.RPT"},
      {nullptr, "/var/tmp", "/var/tmp/vornzud.RPT"},
      {"", "/var/tmp", "/var/tmp/vornzud.RPT"},
      {"relative", nullptr, "/tmp/vornzud.RPT"},
      {nullptr, nullptr, "/tmp/vornzud.RPT"},
  };
  for (const Case& c : cases) {
    char out[64];
    ASSERT_TRUE(EarlyCrashReportPath("/opt/vz/vornzud.RPT", c.runtime, c.temp, out, sizeof out));
    EXPECT_STREQ(out, c.path);
  }
  // The full path "/run/vornzud.RPT" takes 16 characters and a terminator, so 10 bytes are too
  // few. The call must then fail and leave an empty string, not a shortened path that names some
  // other file.
  char small[10];
  EXPECT_FALSE(EarlyCrashReportPath("/opt/vz/vornzud.RPT", "/run", nullptr, small, sizeof small));
  EXPECT_STREQ(small, "");
}

// An extension needs a dot inside the file name with something on both sides of it: ".hidden" and
// "prog." therefore get .RPT appended. A program already ending in .RPT gets a second one, since
// replacing it would give the program's own path.
TEST(CrashReportPath, ReplacesTheExtensionOrAppendsOne) {
  struct Case {
    const char* program;
    const char* report;
  } cases[] = {
      {"/opt/vz/VornZUD", "/opt/vz/VornZUD.RPT"},
      {"/opt/vz/Zud.exe", "/opt/vz/Zud.RPT"},
      {"/opt/vz/zud.x", "/opt/vz/zud.RPT"},
      {"/opt/v.z/prog", "/opt/v.z/prog.RPT"}, // a dot of a folder is no extension
      {"/opt/vz/.hidden", "/opt/vz/.hidden.RPT"},
      {"/opt/vz/prog.", "/opt/vz/prog..RPT"},
      {"/opt/vz/prog.RPT", "/opt/vz/prog.RPT.RPT"},
      {"prog", "prog.RPT"},
  };
  for (const Case& c : cases) {
    char out[PATH_MAX];
    ASSERT_TRUE(CrashReportPathFor(c.program, out, sizeof out)) << c.program;
    EXPECT_STREQ(out, c.report);
  }
  // "/a/VornZUD.RPT" is 14 characters, so with its terminator it fills the 15 bytes exactly;
  // "/opt/vz/VornZUD.RPT" would need 20.
  char small[15];
  EXPECT_FALSE(CrashReportPathFor("/opt/vz/VornZUD", small, sizeof small));
  EXPECT_TRUE(CrashReportPathFor("/a/VornZUD", small, sizeof small));
  EXPECT_STREQ(small, "/a/VornZUD.RPT");
}

TEST(CrashReportText, LinesAndNumbers) {
  EXPECT_STREQ(ReportLine().Text("EAX:").Hex(0xBEEF, 8).Data(), "EAX:0000BEEF");
  EXPECT_STREQ(ReportLine().Hex(0xFFFFFFFFFFFFFFFFull, 16).Data(), "FFFFFFFFFFFFFFFF");
  EXPECT_STREQ(ReportLine().Hex(0, 1).Data(), "0");
  EXPECT_STREQ(ReportLine().Dec(7, 2).Text(":").Dec(5, 3).Data(), "07:005");
  // The width is a minimum and the fill defaults to zero: 42 in width 4 with blanks becomes two
  // blanks and the digits.
  EXPECT_STREQ(ReportLine().Dec(2024, 4, ' ').Dec(42, 4, ' ').Data(), "2024  42");
  // The sign counts towards the width, so -12 in width 4 is "-012". INT64_MIN is the edge case
  // because its magnitude does not fit into a signed 64-bit number, so simply negating it would
  // overflow.
  EXPECT_STREQ(ReportLine().Dec(-12, 4).Dec(INT64_MIN).Data(), "-012-9223372036854775808");
  // Text beyond the capacity of a line is dropped, so the size stops at kReportLineMax instead of
  // growing to 5000.
  const ReportLine full = ReportLine().Repeat('x', 5000);
  EXPECT_EQ(full.Size(), kReportLineMax);
}

TEST(CrashReportText, Utf16LittleEndian) {
  // The room is given in bytes, not characters, and the conversion returns the number of bytes it
  // wrote, which may be less.
  const auto convert = [](const QByteArray& utf8, int room = 256) {
    std::vector<char> out(static_cast<size_t>(room));
    const int n = Utf8ToUtf16Le(utf8.constData(), int(utf8.size()), out.data(), room);
    return QByteArray(out.data(), n);
  };
  const auto utf16 = [](const QString& s) {
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
  };
  for (const char* text : {"C0000005 ACCESS_VIOLATION", "/home/Камера/大门/zud", "😀 ok", ""})
    EXPECT_EQ(convert(text), utf16(QString::fromUtf8(text))) << text;
  // The literal is split because a hex escape takes all hex digits that follow, and "b" would
  // otherwise become part of \xFF.
  EXPECT_EQ(convert("a\xFF"
                    "b"),
            utf16(QString("a\uFFFD"
                          "b")));
  // The two bytes begin a three-byte character whose last byte is absent; each becomes its own
  // replacement character, while the overlong pair below gives just one.
  EXPECT_EQ(convert("\xE5\xA4"), utf16(QString("\uFFFD\uFFFD"))) << "a character cut short";
  EXPECT_EQ(convert("\xC0\xAF"), utf16(QString("\uFFFD"))) << "an overlong form";
  // Two letters take 4 bytes and the emoji needs 4 more for its surrogate pair. With room for 6,
  // the output must end after the letters although one half would fit.
  EXPECT_EQ(convert("ab😀", 6), utf16("ab")) << "no half of a surrogate pair";
}

// The value -1 needs rounding down to the day before, where plain integer division would land on
// day 0. The third case is midnight of 29 February 2000 plus 3723 seconds, that is 3600 + 120 + 3,
// or 01:02:03.
TEST(CrashReportText, CalendarOfSeconds) {
  struct Case {
    std::int64_t seconds;
    CivilTime t;
  } cases[] = {
      {0, {1970, 1, 1, 0, 0, 0}},
      {-1, {1969, 12, 31, 23, 59, 59}},
      {951782400 + 3723, {2000, 2, 29, 1, 2, 3}},
      {4102444799, {2099, 12, 31, 23, 59, 59}},
      {-2208988800, {1900, 1, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const CivilTime t = CivilTimeOf(c.seconds);
    EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second}),
              std::vector<int>({c.t.year, c.t.month, c.t.day, c.t.hour, c.t.minute, c.t.second}))
        << c.seconds;
  }
}

TEST(CrashModuleMap, CodeLocationsFromMapsLines) {
  const char* lines[] = {
      "5600000000-5600001000 r--p 00000000 fd:01 42   /opt/vz/my prog",
      "5600001000-5600005000 r-xp 00001000 fd:01 42   /opt/vz/my prog",
      "5600005000-5600006000 rw-p 00005000 fd:01 42   /opt/vz/my prog",
      "5600006000-5600007000 rwxp 00000000 00:00 0 ",
      "7f0000000000-7f0000001000 r--p 00000000 fd:01 7   /usr/lib/libc.so.6",
      "7f0000001000-7f0000002000 r-xp 00001000 fd:01 7   /usr/lib/libc.so.6",
      "7ffc00000000-7ffc00021000 rw-p 00000000 00:00 0   [stack]",
      "7ffc00030000-7ffc00032000 r-xp 00000000 00:00 0   [vdso]",
      "not a maps line",
  };
  auto map = std::make_unique<ModuleMap>();
  // The stack is found by this address, not by its name: the end of the mapping that contains it
  // becomes StackEnd.
  const std::uintptr_t sp = 0x7ffc00010008;
  for (const char* line : lines)
    map->AddLine(line, int(std::strlen(line)), sp);
  // Counted are the executable mappings of the program, the C library and [vdso]. The executable
  // one without a name is left out, and the line that is no mapping at all must do no harm.
  EXPECT_EQ(map->CodeMappings(), 3);
  EXPECT_EQ(map->StackEnd(), 0x7ffc00021000u);
  CodeLocation at;
  ASSERT_TRUE(map->Find(0x5600001234, &at));
  // Sections count the mappings of one file from 1, including those without code, so the code is
  // the second. The offset 0x1234 is the distance from the file's first mapping, here equal to
  // file offset 0x1000 plus 0x234.
  EXPECT_EQ(at.section, 2);
  EXPECT_EQ(at.offset, 0x1234u);
  EXPECT_STREQ(at.path, "/opt/vz/my prog");
  ASSERT_TRUE(map->Find(0x7f0000001fff, &at));
  EXPECT_EQ(at.section, 2);
  EXPECT_STREQ(at.path, "/usr/lib/libc.so.6");
  ASSERT_TRUE(map->Find(0x7ffc00030010, &at));
  EXPECT_STREQ(at.path, "[vdso]");
  // In turn: a read-only mapping of the program, the executable one without a name, the first
  // address after the C library's code, and an address in no mapping. The third shows that the end
  // of a mapping is exclusive, as 0x7f0000001fff was still found.
  for (const std::uintptr_t outside : {std::uintptr_t(0x5600000010), std::uintptr_t(0x5600006010),
                                       std::uintptr_t(0x7f0000002000), std::uintptr_t(0x10)})
    EXPECT_FALSE(map->Find(outside, &at)) << std::hex << outside;
}

TEST(CrashModuleMap, ThisProcess) {
  auto map = std::make_unique<ModuleMap>();
  int local = 0;
  // The address of a local variable serves as the stack pointer, so the real maps must contain the
  // mapping it lies in.
  ASSERT_TRUE(map->LoadProcessMaps(std::uintptr_t(&local)));
  CodeLocation at;
  ASSERT_TRUE(map->Find(std::uintptr_t(&CrashReportPathFor), &at));
  EXPECT_EQ(QFileInfo(at.path).canonicalFilePath(),
            QFileInfo("/proc/self/exe").canonicalFilePath());
  EXPECT_GT(map->StackEnd(), std::uintptr_t(&local));
  EXPECT_FALSE(map->Find(std::uintptr_t(&local), &at)) << "the stack is no code";
  // The stack base may lie below the end of the mapping, but by no more than four pages of 4096
  // bytes.
  EXPECT_GE(GetStackBase(), map->StackEnd() - 4096 * 4);
}

TEST(CrashReport, ExceptionNames) {
  using H = CPelvoExceptionHandler;
  EXPECT_STREQ(H::GetExceptionName(0xC0000005), "ACCESS_VIOLATION");
  EXPECT_STREQ(H::GetExceptionName(0x80000001), "GUARD_PAGE");
  EXPECT_STREQ(H::GetExceptionName(0xC00000FD), "STACK_OVERFLOW");
  EXPECT_STREQ(H::GetExceptionName(0xC0000094), "INT_DIVIDE_BY_ZERO");
  // With a signal number given, this code takes the signal's own name; the unknown code below
  // gives an empty string, not null.
  EXPECT_STREQ(H::GetExceptionName(0x40000015, SIGABRT), "Aborted");
  EXPECT_STREQ(H::GetExceptionName(0x12345678), "");
}

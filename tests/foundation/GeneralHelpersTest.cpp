/*
 * Pins down the small helpers that other code relies on: input checks, number and colour parsing,
 * Base64, time arithmetic, code page conversion, AVI length, system information and the autostart
 * entry. Most tests walk a table of inputs with their expected results, edge cases included. Where
 * a helper writes into a caller's buffer, the buffer is filled with a marker first, so that a
 * write too far or a result left over from before can be seen.
 */
#include "foundation/AviDuration.h"
#include "foundation/Base64.h"
#include "foundation/ColorText.h"
#include "foundation/LeadingNumber.h"
#include "foundation/RunEntry.h"
#include "foundation/SystemInfo.h"
#include "foundation/TimeHelpers.h"
#include "foundation/Utf8Conversion.h"
#include "foundation/Validators.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <climits>
#include <cstring>
#include <unistd.h>

TEST(Validators, IsAlphaNumeric) {
  // Empty text passes, so a caller that needs a value must test for that separately. Letters
  // outside ASCII fail, and so do the no-break space and the emoji, which takes two UTF-16 units.
  struct Case {
    QString text;
    BOOL ok;
  } cases[] = {{"", TRUE},         {"admin123", TRUE}, {"ABCxyz09", TRUE}, {"#admin", FALSE},
               {"ad min", FALSE},  {"pass_1", FALSE},  {"é", FALSE},       {"管理员", FALSE},
               {"x\u00A0", FALSE}, {"😀", FALSE}};
  for (const Case& c : cases)
    EXPECT_EQ(IsAlphaNumeric(c.text), c.ok) << c.text.toStdString();
}

TEST(Validators, HasIllegalCharsKnowsTheWholeList) {
  // The fixed count makes a change to the list show up here, since the loop below follows whatever
  // the list holds.
  EXPECT_EQ(IllegalNameChars().size(), 28);
  for (const QChar c : IllegalNameChars())
    EXPECT_TRUE(HasIllegalChars(QString("Gate ") + c + "1")) << int(c.unicode());
  EXPECT_TRUE(HasIllegalChars("O'Brien"));
  for (const char* ok : {"", "Gate 1", "Камера 2", "大门", "a-b_c.d%"})
    EXPECT_FALSE(HasIllegalChars(QString::fromUtf8(ok))) << ok;
}

TEST(Validators, CheckIpAddress) {
  struct Case {
    const char* ip;
    int result;
  } cases[] = {
      {"192.168.1.10", 0}, {"0.0.0.0", 0},
      {"10.0.0.255", 0},   {"255.255.255.255", -1},
      {"192.168.1", -2},   {"192.168.1.300", -2},
      {"1.2.3.4.5", -2},   {"192.168.1.", -3},
      {"1.-2.3.4", -2},    {"", -2},
      {"a.b.c.d", 0},      {"1..2.3", 0}, // parts read by their digits
      {"256.1.1.1", -2},   {"99999999999.1.1.1", -2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckIpAddress(c.ip), c.result) << c.ip;
}

TEST(Validators, IntegersAndDigits) {
  EXPECT_TRUE(IsInteger("-42"));
  EXPECT_TRUE(IsInteger("007"));
  EXPECT_FALSE(IsInteger(nullptr));
  EXPECT_FALSE(IsInteger(""));
  EXPECT_FALSE(IsInteger("4-2"));
  EXPECT_FALSE(IsInteger("+4"));
  // Unlike IsInteger, IsDigits accepts empty text, as no character in it breaks the rule.
  EXPECT_TRUE(IsDigits(""));
  EXPECT_TRUE(IsDigits("0123"));
  EXPECT_FALSE(IsDigits("-1"));
  EXPECT_FALSE(IsDigits("１")) << "full-width digits are no digits";
}

TEST(LeadingNumber, ReadsLikeAtoi) {
  // Leading blanks and one sign are skipped, and reading stops at the first other character. The C
  // standard leaves atoi undefined on overflow; here the value is held at INT_MAX or INT_MIN.
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"12ab", 12},
               {"  -7", -7},
               {"+5", 5},
               {"x1", 0},
               {"", 0},
               {"-", 0},
               {"99999999999", INT_MAX},
               {"-99999999999", INT_MIN}};
  for (const Case& c : cases)
    EXPECT_EQ(LeadingDecimal(QString(c.text)), c.value) << c.text;
}

TEST(Base64, EncodesTheRfcVectors) {
  struct Case {
    const char* plain;
    const char* encoded;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"},
               {"admin:", "YWRtaW46"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Base64Encode(QByteArray(c.plain)), c.encoded);
    char out[64];
    std::memset(out, 'z', sizeof out);
    const int n = int(std::strlen(c.plain));
    Base64Encode(c.plain, n, out);
    EXPECT_STREQ(out, c.encoded);
    // The stated size includes the NUL. For "f" the text is Zg==, 4 characters plus the NUL, so
    // index 5 is the first byte that must keep its marker.
    EXPECT_EQ(out[Base64EncodedSize(n)], 'z') << "nothing past the stated size";
    QByteArray decoded;
    EXPECT_TRUE(Base64Decode(QByteArray(c.encoded), &decoded));
    EXPECT_EQ(decoded, c.plain);
  }
  // The length is given because the first byte is a NUL, at which a plain C string would end.
  const QByteArray binary("\x00\xff\x10\x80\x7f", 5);
  QByteArray back;
  ASSERT_TRUE(Base64Decode(Base64Encode(binary), &back));
  EXPECT_EQ(back, binary);
}

TEST(Base64, BadInputFailsCleanly) {
  // Covers missing padding, padding with no data before it, data after padding, and characters
  // outside the alphabet, line feeds and blanks included. Both forms must drop the old output: one
  // empties the array, the other returns -1 and ends the buffer at its start.
  for (const char* bad : {"Zg", "Zg=", "Zm9", "Z===", "====", "Zg==Zg==", "Zm=v",
                          "Zm9v!A==", "Zm9v\nYg==", "YWRt aW46", "Zg=A"}) {
    QByteArray out = "old";
    EXPECT_FALSE(Base64Decode(QByteArray(bad), &out)) << bad;
    EXPECT_TRUE(out.isEmpty()) << bad;
    char buffer[32];
    std::memset(buffer, 'z', sizeof buffer);
    const int length = int(std::strlen(bad));
    EXPECT_EQ(Base64Decode(length, buffer, bad), -1) << bad;
    EXPECT_EQ(buffer[0], 0);
  }
  char buffer[8];
  // 8 characters decode to 6 bytes, which leaves room for the NUL in the 8-byte buffer.
  EXPECT_EQ(Base64Decode(8, buffer, "YWRtaW46"), 6);
  EXPECT_STREQ(buffer, "admin:");
  EXPECT_EQ(Base64Decode(4, buffer, "Zm9vYmFy"), 3) << "only the stated length is read";
  EXPECT_STREQ(buffer, "foo");
}

TEST(ColorText, BothDirections) {
  // The text puts red first, while a COLORREF keeps red in its lowest byte. #456abb reads as 0x45
  // = 69 red, 0x6a = 106 green and 0xbb = 187 blue.
  struct Case {
    const char* text;
    COLORREF color;
  } cases[] = {{"#ff0000", RGB(255, 0, 0)},
               {"#05ff00", RGB(5, 255, 0)},
               {"#0000ff", RGB(0, 0, 255)},
               {"#456abb", RGB(69, 106, 187)},
               {"#000000", RGB(0, 0, 0)}};
  for (const Case& c : cases) {
    EXPECT_EQ(ColorToText(c.color), c.text);
    EXPECT_EQ(ColorFromText(c.text), c.color) << c.text;
  }
  EXPECT_EQ(ColorFromText("#FF8000"), RGB(255, 128, 0));
  // Text of the wrong length gives 0, the same value as black, so a caller can't tell the two
  // apart from the result.
  EXPECT_EQ(ColorFromText("#ff00001"), 0u) << "8 characters";
  EXPECT_EQ(ColorFromText("#ff000000"), 0u);
  EXPECT_EQ(ColorFromText(""), 0u);
}

TEST(ColorText, CompareThreeBytesLowestFirst) {
  // The lowest byte decides first: 01 beats 00 although the other number is far larger. In the
  // last case the lowest bytes are equal, so 01 against 02 in the middle gives -1 before the top
  // byte is reached.
  EXPECT_EQ(CompareThreeBytes(0x000001, 0xFFFF00), 1);
  EXPECT_EQ(CompareThreeBytes(0x010203, 0x010203), 0);
  EXPECT_EQ(CompareThreeBytes(0xFF010203, 0x00010203), 0) << "the fourth byte is not looked at";
  EXPECT_EQ(CompareThreeBytes(0x020100, 0x010200), -1);
}

TEST(TimeHelpers, CompareDiffAndPacking) {
  // The third field is the day of the week and the last one milliseconds; both are ignored. So a
  // and b lie 1 ms apart but count as one second apart, and a equals a time with another weekday
  // and 0 ms.
  const SYSTEMTIME a{2026, 12, 0, 13, 10, 0, 0, 999}, b{2026, 12, 3, 13, 10, 0, 1, 0};
  EXPECT_EQ(CompareSystemTime(a, b), -1);
  EXPECT_EQ(CompareSystemTime(b, a), 1);
  EXPECT_EQ(CompareSystemTime(a, SYSTEMTIME{2026, 12, 5, 13, 10, 0, 0, 0}), 0);
  EXPECT_EQ(GetSystemTimeDiff(b, a), 1);
  EXPECT_EQ(GetSystemTimeDiff(SYSTEMTIME{2026, 12, 0, 14, 10, 0, 0, 0}, a), 86400);
  const SYSTEMTIME old{1899, 1, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(GetSystemTimeDiff(old, old), 0);
  // The day takes the low 5 bits and the month the 4 above them, so packed dates sort in calendar
  // order. This one is 32428 * 32 + 13 = 1037709.
  EXPECT_EQ(PackDate(2026, 12, 13), (2026 * 16 + 12) * 32 + 13);
  EXPECT_EQ(TimeToSeconds(23, 59, 59), 86399);
}

TEST(TimeHelpers, DigitsToArrayStaysInsideTheArray) {
  int values[4] = {-9, -9, -9, -9};
  DigitsToArray("1020", values, 4);
  EXPECT_EQ(values[0] * 1000 + values[1] * 100 + values[2] * 10 + values[3], 1020);
  // The array has one element more than the size passed on, and that third element serves as the
  // guard.
  int small[3] = {-9, -9, -9};
  DigitsToArray("123456", small, 2);
  EXPECT_EQ(small[1], 2);
  EXPECT_EQ(small[2], -9);
}

TEST(Utf8Conversion, PassesTextThroughWithinBounds) {
  EXPECT_EQ(Utf8ToAnsi("Камера 大门"), QByteArray("Камера 大门"));
  EXPECT_TRUE(Utf8ToAnsi(nullptr).isEmpty());
  // The byte ff can't occur in UTF-8 and is replaced by U+FFFD, which is ef bf bd.
  EXPECT_EQ(Utf8ToAnsi("a\xff"), QByteArray("a\xef\xbf\xbd"));
  char out[5];
  // The letter, one 3-byte character and the NUL fill the 5 bytes, so the second character is
  // dropped whole.
  AnsiToUtf8(out, "a大门", sizeof out);
  EXPECT_STREQ(out, "a\xe5\xa4\xa7") << "cut without splitting a character";
}

TEST(Utf8Conversion, WideToCodePageWritesTheWholeTextOrNothing) {
  struct Case {
    const char16_t* text;
    int size;
    int codePage;
    const char* expect; // null: refused, out left empty
  };
  // 65001 is UTF-8, 936 simplified Chinese, 1251 Cyrillic and 1252 Western European. The last has
  // no Chinese characters, so that text is refused instead of being written with substitutes. CAM1
  // needs 5 bytes and is refused at 4.
  const Case cases[] = {
      {u"CAM1", 16, 0, "CAM1"},
      {u"大门", 16, 65001, "\xe5\xa4\xa7\xe9\x97\xa8"},
      {u"大门", 16, 936, "\xb4\xf3\xc3\xc5"},
      {u"Камера", 16, 1251, "\xca\xe0\xec\xe5\xf0\xe0"},
      {u"CAM1", 4, 0, nullptr}, // no room for the NUL
      {u"大门", 16, 1252, nullptr},
  };
  for (const Case& c : cases) {
    char out[16] = "junk";
    char* result = WideToCodePage(out, c.text, c.size, c.codePage);
    if (c.expect) {
      EXPECT_EQ(result, out);
      EXPECT_STREQ(out, c.expect) << c.codePage;
    } else {
      EXPECT_EQ(result, nullptr) << c.codePage;
      EXPECT_STREQ(out, "");
    }
  }
  EXPECT_EQ(WideToCodePage(nullptr, u"a", 4, 0), nullptr);
}

TEST(AviDuration, ReadsTheVideoStreamHeader) {
  QByteArray head(1024, '\0');
  // Stores the number lowest byte first, the order used in AVI files.
  auto put = [&head](qsizetype at, quint32 v) {
    for (int i = 0; i < 4; ++i)
      head[at + i] = char(v >> (8 * i));
  };
  // The fields are found relative to this tag: the rate 24 bytes after it and the frame count 32
  // bytes after it. 25000000 / 1000000 is 25 frames a second, and 2250 frames at 25 last 90
  // seconds.
  head.replace(100, 4, "vids");
  put(124, 25000000); // rate / 1,000,000 = 25
  put(132, 25 * 90);  // frames
  int seconds = 0;
  EXPECT_TRUE(GetAviDurationFromHead(head, &seconds));
  EXPECT_EQ(seconds, 90);
  put(124, 0); // no rate: 25
  EXPECT_TRUE(GetAviDurationFromHead(head, &seconds));
  EXPECT_EQ(seconds, 90);
  put(132, 3);
  EXPECT_FALSE(GetAviDurationFromHead(head, &seconds)) << "under a second";

  QByteArray late(1024, '\0');
  // With the tag at 1000, the frame count would start at 1032, beyond the 1024 bytes given.
  late.replace(1000, 4, "vids");
  EXPECT_FALSE(GetAviDurationFromHead(late, &seconds)) << "fields past what was read";
  EXPECT_FALSE(GetAviDurationFromHead(QByteArray("vids"), &seconds));
  EXPECT_FALSE(GetAviDuration("/nonexistent.avi", &seconds));

  QTemporaryDir tmp;
  QFile f(tmp.path() + "/r.avi");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The rate is still 0 from above, so the 7 seconds rest on the fallback of 25: 175 / 25.
  put(132, 25 * 7);
  f.write(head);
  f.close();
  EXPECT_TRUE(GetAviDuration(f.fileName(), &seconds));
  EXPECT_EQ(seconds, 7);
}

TEST(SystemInfo, VersionText) {
  QString text;
  EXPECT_TRUE(GetFileVersionText(&text));
  EXPECT_EQ(text, "6.0.0.5");
  EXPECT_FALSE(GetFileVersionText(nullptr));
}

TEST(SystemInfo, LocalAddressesPutLoopbackLastAndSkipDownInterfaces) {
  // The entry already present must stay in front, as the function appends to the list. In each
  // input the first flag says that the interface is up and the second that it is the loopback.
  std::vector<std::string> out{"kept"};
  OrderLocalAddresses({{"127.0.0.1", true, true},
                       {"192.168.1.5", true, false},
                       {"10.0.0.9", false, false},
                       {"172.16.0.2", true, false}},
                      &out);
  EXPECT_EQ(out, (std::vector<std::string>{"kept", "192.168.1.5", "172.16.0.2", "127.0.0.1"}));

  std::vector<std::string> real;
  GetLocalIpList(&real);
  ASSERT_FALSE(real.empty()) << "at least the loopback interface";
  for (const std::string& a : real) {
    in_addr parsed{};
    EXPECT_EQ(inet_pton(AF_INET, a.c_str(), &parsed), 1) << a;
  }
}

TEST(SystemInfo, CpuUsageIsTheShareSinceThePreviousSample) {
  CpuUsageMeter meter;
  // The first sample sets the base. The next one adds 50 of process time to 200 of total time,
  // hence 25 percent.
  meter.Sample(100, 1000);
  EXPECT_EQ(meter.Sample(150, 1200), 25);
  EXPECT_EQ(meter.Sample(150, 1200), 0) << "no processor time passed";
  EXPECT_EQ(meter.Sample(0, 1300), 0) << "another process asked last: never negative";
  EXPECT_EQ(meter.Sample(500, 1400), 100) << "never above 100";

  const int first = GetProcessCpuUsage(DWORD(::getpid()));
  EXPECT_GE(first, 0);
  EXPECT_LE(first, 100);
  // The number is far above the highest process id Linux hands out, so no process can have it.
  EXPECT_EQ(GetProcessCpuUsage(0x7FFFFFF0), 0) << "an unknown process";
}

TEST(RunEntry, WritesAndRemovesTheAutostartFile) {
  QTemporaryDir tmp;
  const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
  // Points the autostart folder into the temporary one, so the user's real entry is neither
  // written nor removed.
  qputenv("XDG_CONFIG_HOME", tmp.path().toUtf8());
  const QString path = RunEntryPath();
  EXPECT_EQ(path, tmp.path() + "/autostart/VornZUD.desktop");
  EXPECT_TRUE(AddRunEntry());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray entry = f.readAll();
  EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
  // The quotes keep a program path with blanks together as one argument.
  EXPECT_TRUE(entry.contains("\nExec=\"")) << entry.constData();
  f.close();
  EXPECT_TRUE(RemoveRunEntry());
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(RemoveRunEntry()) << "nothing left to remove";
  // qgetenv gives a null array for a variable that was not set, so it is unset again and not left
  // behind as empty.
  if (previous.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", previous);
}

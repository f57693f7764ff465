/*
 * Checks how a trace message becomes one dated line, and how text moves between narrow UTF-8
 * buffers and UTF-16 ones. The line tests pass a fixed moment, so the expected text does not
 * depend on the clock. The conversion tests then press on buffer sizes, null pointers and length
 * limits.
 */
#include "foundation/DebugTrace.h"

#include <gtest/gtest.h>

namespace {
const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7, 9));
}

TEST(DebugTrace, LineHasTimePrefixAndExactlyOneLineFeed) {
  EXPECT_EQ(DebugTraceLine(at, "hello"), "2026-03-04 05:06:07:0009 hello\n");
  EXPECT_EQ(DebugTraceLine(at, "done\n"), "2026-03-04 05:06:07:0009 done\n");
  EXPECT_EQ(DebugTraceLine(at, ""), "2026-03-04 05:06:07:0009 \n");
}

TEST(DebugTrace, LongMessagesAreCutAndStillEndWithLineFeed) {
  // The bound is one below kTraceLineMax, and the cut has to come out of the message, because the
  // line feed must survive it.
  for (int length : {997, 998, 999, 5000}) {
    const QString line = DebugTraceLine(at, QString(length, 'x'));
    EXPECT_LE(line.size(), kTraceLineMax - 1) << length;
    EXPECT_TRUE(line.endsWith('\n')) << length;
    EXPECT_EQ(line.count('\n'), 1) << length;
  }
}

TEST(DebugTrace, NullFormatWritesNothing) {
  EXPECT_EQ(DebugTrace(nullptr), 0);
  EXPECT_EQ(DebugTrace(u"TLogServer::StartDiskSrvr error %d\n", 5), 1);
}

TEST(TextConversion, RoundTripsEveryInterfaceLanguage) {
  for (const char* text : {"Device 1", "设备一", "Câmera ação", "Камера"}) {
    char16_t wide[260];
    ASSERT_EQ(AnsiToWide(wide, 260, text), 1);
    char back[1024];
    ASSERT_EQ(WideToAnsi(back, sizeof back, wide), 1);
    EXPECT_STREQ(back, text);
  }
}

TEST(TextConversion, NullPointersAndSmallBuffersAreSafe) {
  char16_t wide[4] = {u'z', u'z', u'z', u'z'};
  EXPECT_EQ(AnsiToWide(nullptr, 4, "a"), 0);
  EXPECT_EQ(AnsiToWide(wide, 4, nullptr), 0);
  EXPECT_EQ(wide[0], u'z');
  ASSERT_EQ(AnsiToWide(wide, 4, "abcdef"), 1);
  EXPECT_EQ(QString::fromUtf16(wide), "abc");

  char narrow[5];
  // The letter takes 1 byte and each Chinese character 3, so 5 bytes hold one of them and the NUL:
  // 1 + 3 + 1.
  ASSERT_EQ(WideToAnsi(narrow, sizeof narrow, u"a设备"), 1);
  EXPECT_STREQ(narrow, "a\xe8\xae\xbe") << "a character is never split";
  EXPECT_EQ(WideToAnsi(nullptr, 5, u"a"), 0);
}

TEST(TextConversion, BoundedVariantsRefuseAtTheirLimits) {
  char buffer[kWideToAnsiBoundedBuffer];
  const std::u16string chinese510(510, u'设');
  EXPECT_NE(WideToAnsiBounded(chinese510.c_str(), buffer, sizeof buffer), nullptr);
  EXPECT_EQ(QByteArray(buffer).size(), 1530);
  const std::u16string text511(511, u'a');
  // The marker shows that a refusal leaves the caller's buffer as it was.
  buffer[0] = 'q';
  EXPECT_EQ(WideToAnsiBounded(text511.c_str(), buffer, sizeof buffer), nullptr);
  EXPECT_EQ(buffer[0], 'q');

  char16_t wide[1100];
  // Both texts would fit in 1100 units, so the refusal at 1023 comes from a length limit and not
  // from the buffer.
  const std::string ok(1022, 'a'), tooLong(1023, 'a');
  EXPECT_NE(AnsiToWideBounded(ok.c_str(), wide, 1100), nullptr);
  EXPECT_EQ(AnsiToWideBounded(tooLong.c_str(), wide, 1100), nullptr);
  EXPECT_EQ(AnsiToWideBounded(ok.c_str(), wide, 100), nullptr) << "never past the buffer";
}

/*
 * Compares the text that FormatText and FormatAnsi build from printf-style formats with the exact
 * expected output, including formats whose arguments are missing or of another type. FormatArg
 * decides at compile time which argument types are accepted.
 */
#include "platform/Format.h"

#include <gtest/gtest.h>

#include <type_traits>

TEST(Format, ConversionsAsTheWindowsPrintfFamily) {
  const QString wide = QString::fromUtf8("Камера 1");
  // The results are computed while the table is built. A star takes its width from the arguments,
  // so 4, 7 gives "   7"; %.2s cuts "xyz" to "xy"; %u shows -1 as 32 bits.
  const struct {
    QString got;
    QString expected;
  } cases[] = {
      {FormatText(u"%d_%d", 16, 5), "16_5"},
      {FormatText(u"%d_%d_%d", 2, 5, 3), "2_5_3"},
      {FormatText(u"%04d-%02d-%02d %02d:%02d:%02d", 2005, 4, 8, 9, 5, 0), "2005-04-08 09:05:00"},
      {FormatText(u"DeleteNode Name:%s\n", wide), "DeleteNode Name:" + wide + "\n"},
      {FormatText(u"[%s] [%S]", "narrow", u"wide"), "[narrow] [wide]"},
      {FormatText(u"%-6s|%6s|%.2s", "ab", "cd", "xyz"), "ab    |    cd|xy"},
      {FormatText(u"%u", -1), "4294967295"},
      {FormatText(u"%x %X %08x", 255, 255, 0xBEEF), "ff FF 0000beef"},
      {FormatText(u"%I64d %lld", Q_INT64_C(-9000000000), Q_INT64_C(9000000000)),
       "-9000000000 9000000000"},
      {FormatText(u"%.2f %5.1f", 3.14159, 2.0), "3.14   2.0"},
      {FormatText(u"%c%c", 'o', QChar(u'К')), QString::fromUtf8("oК")},
      {FormatText(u"100%% %d%%", 5), "100% 5%"},
      {FormatText(u"%*d|%-*d|", 4, 7, 3, 1), "   7|1  |"},
      {FormatText(u"#%02x%02x%02x", 69, 106, 187), "#456abb"},
      {FormatText(u"%ld %lu %hd", 12L, 13UL, short(-2)), "12 13 -2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.got, c.expected);
}

TEST(Format, MismatchedOrMissingArgumentsNeverReadMemory) {
  // An argument prints by its own type when the conversion does not fit it.
  EXPECT_EQ(FormatText(u"%s and %d", 5, "x"), "5 and x");
  // A conversion without an argument prints nothing, so "1" and the two literal spaces remain.
  EXPECT_EQ(FormatText(u"%d %s %d", 1), "1  ");
  EXPECT_EQ(FormatText(u"%s", static_cast<const char*>(nullptr)), "(null)");
  EXPECT_EQ(FormatText(u"%n%d", 3), "3") << "%n writes nothing";
  EXPECT_EQ(FormatText(u"cut %"), "cut ");
  // The width is capped at 100000 characters, so a format cannot ask for a gigabyte of padding.
  EXPECT_EQ(FormatText(u"%999999999d", 1).size(), 100000);
}

TEST(Format, AnsiIsUtf8) {
  EXPECT_EQ(FormatAnsi(u"%s=%d", QString::fromUtf8("名称"), 1), QByteArray("名称=1"));
}

TEST(Format, SixteenBitCharacterPointersAreText) {
  const QString why = QString::fromUtf8("short packet 名");
  EXPECT_EQ(FormatText(u" %s\n", why.utf16()), QString::fromUtf8(" short packet 名\n"));
  EXPECT_EQ(FormatText(u"%s", static_cast<const unsigned short*>(nullptr)), "(null)");
  // What qUtf16Printable gives is refused at compile time rather than printed as a pointer.
  static_assert(!std::is_constructible_v<FormatArg, const wchar_t*>);
  // Without the refusal, a wchar_t pointer would convert silently to const void*, which is
  // accepted below.
  static_assert(!std::is_constructible_v<FormatArg, wchar_t*>);
  static_assert(std::is_constructible_v<FormatArg, const char16_t*>);
  static_assert(std::is_constructible_v<FormatArg, const void*>);
}

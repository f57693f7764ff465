/*
 * Checks the parsing of comma-separated layout numbers and the reading and writing of INI files.
 * CIniFile is bound to one path and a current section, while CIniReader is bound to a path and
 * takes the section with each call. Reading is tested mainly on a fixed layout file. The writing
 * tests create their own files in a temporary folder and mostly compare the bytes afterwards, so
 * that a change to a neighbouring line, a comment or a line end is noticed.
 */
#include "foundation/IniFile.h"
#include "foundation/IniReader.h"
#include "foundation/IniText.h"
#include "foundation/LanTable.h"
#include "foundation/ListFields.h"
#include "foundation/QStringPrinter.h"
#include "support/FileBytes.h"
#include "support/ScopedMount.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kLayout = VZ_SOURCE_DIR + "/tests/data/ini/layout.ini";

// The file is opened without text translation, so CR LF reaches the disk as given, and it is
// closed on return. A failed ASSERT leaves only this helper; the calling test carries on.
void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

} // namespace

TEST(ListFields, LayoutNumbersByIndex) {
  // An empty field keeps its place: in "5,,7" index 1 fails and index 2 gives 7. A number ends at
  // the first character that does not belong to it, as in " +12px". In the parenthesis form a text
  // that begins with "(" has no field 0, yet index 1 still gives the second number; a missing ")"
  // does no harm.
  const struct {
    const char* text;
    int index;
    bool paren;
    BOOL ok;
    int value;
  } cases[] = {
      {"10,20,-30,-40", 0, false, TRUE, 10},  {"10,20,-30,-40", 2, false, TRUE, -30},
      {"10,20,-30,-40", 3, false, TRUE, -40}, {"10,20,-30,-40", 4, false, FALSE, 0},
      {"5,,7", 1, false, FALSE, 0},           {"5,,7", 2, false, TRUE, 7},
      {" +12px,x", 0, false, TRUE, 12},       {"x,1", 0, false, FALSE, 0},
      {"caption(1,2,3)", 0, true, TRUE, 1},   {"caption(1,2,3)", 2, true, TRUE, 3},
      {"caption(1,2,3)", 3, true, FALSE, 0},  {"(1,2,3)", 0, true, FALSE, 0},
      {"(1,2,3)", 1, true, TRUE, 2},          {"(1,2,3)", 2, true, TRUE, 3},
      {"name(7,8", 1, true, TRUE, 8},         {"", 0, false, FALSE, 0},
  };
  for (const auto& c : cases) {
    // A value that no case expects, so the 0 in the failing rows proves that the output is
    // overwritten on failure too.
    int value = 12345;
    const BOOL ok =
        c.paren ? GetParenListInt(&value, c.text, c.index) : GetListInt(c.index, &value, c.text);
    EXPECT_EQ(ok, c.ok) << c.text << " [" << c.index << "]";
    EXPECT_EQ(value, c.value) << c.text << " [" << c.index << "]";
  }
  EXPECT_EQ(GetListField(';', 1, "a;b;c"), "b");
  EXPECT_EQ(GetListField(';', 2, "a;b;c;d"), "c");
  EXPECT_EQ(GetListField(';', 3, "a;b;c"), "");
  EXPECT_FALSE(GetListInt(0, nullptr, "1"));
}

TEST(IniFile, ReadsLikeTheProfileFunctions) {
  CIniFile ini;
  ASSERT_TRUE(ini.Init("WND_POSTION", kLayout));
  EXPECT_EQ(ini.GetString("BTN_CONNECT"), "10,20,-30,-40") << "trimmed, first match wins";
  EXPECT_EQ(ini.GetString("STATIC_TITLE"), "1,2,3,4") << "case-insensitive, quotes taken off";
  EXPECT_EQ(ini.GetString("LATE"), "") << "only the first section of a name counts";
  const QString a = ini.GetString("BTN_CONNECT"), b = ini.GetString("GAP");
  EXPECT_NE(a, b) << "each result is its own value";
  // An empty entry and a missing key both return false, and the old content is cleared rather than
  // kept.
  QString value = "old";
  EXPECT_FALSE(ini.ReadString("EMPTY", value));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(ini.ReadString("MISSING", value));
  EXPECT_TRUE(ini.ReadString("GAP", value));
  EXPECT_EQ(value, "5,,7");

  int size = 0;
  // The size is looked up in the current section, so it is found only after SetSection has moved
  // to FONT; the path stays the same.
  EXPECT_FALSE(ini.GetFontSize(size));
  ASSERT_TRUE(ini.SetSection("FONT"));
  EXPECT_TRUE(ini.GetFontSize(size));
  EXPECT_EQ(size, 120);
  QStringList keys;
  EXPECT_TRUE(ini.GetKeyNames(keys));
  EXPECT_EQ(keys, QStringList({"FONTSIZE", "FONTCOLOR", "EMPTYSIZE"}));

  // An empty section or path makes Init fail, and the object then refuses to read although it was
  // usable before. A file that does not exist is no such error: Init succeeds and each lookup
  // comes back empty.
  EXPECT_FALSE(ini.Init("", kLayout));
  EXPECT_FALSE(ini.IsValid());
  EXPECT_FALSE(ini.ReadString("GAP", value));
  EXPECT_FALSE(ini.Init("FONT", ""));
  EXPECT_TRUE(ini.Init("FONT", kLayout + ".missing"));
  EXPECT_EQ(ini.GetString("FONTSIZE"), "");
  EXPECT_FALSE(ini.GetFontSize(size));

  CIniFile defaults;
  EXPECT_EQ(defaults.Section(), "SysInfo");
  EXPECT_TRUE(defaults.Path().endsWith("/checkback.ini"));
}

TEST(IniFile, ReaderListsAndLimits) {
  CIniReader reader(kLayout);
  EXPECT_EQ(reader.GetString("TITLE", "COLOR", "none"), "caption(1,2,3)");
  EXPECT_EQ(reader.GetString("TITLE", "NOPE", "none"), "none");
  EXPECT_EQ(reader.GetString("FONT", "EMPTYSIZE", "none"), "") << "present but empty";
  QStringList names;
  EXPECT_TRUE(reader.GetSectionNames(names));
  // Names are listed in file order and as spelled, including the second section that differs only
  // in case, although lookups never reach it.
  EXPECT_EQ(names, QStringList({"WND_POSTION", "FONT", "TITLE", "wnd_postion"}));
  EXPECT_TRUE(reader.GetKeyNames(names, "title"));
  EXPECT_EQ(names, QStringList({"COLOR", "BARE"}));
  // A section that is not found also empties the list, so the names of the previous call do not
  // linger.
  EXPECT_FALSE(reader.GetKeyNames(names, "NONE"));
  EXPECT_TRUE(names.isEmpty());

  QTemporaryDir dir;
  QByteArray big = "[S]\r\n";
  // Padding to four digits makes each name 15 characters, 16 with its terminator. A thousand of
  // them need 16,000, so the list is cut after 8191 / 16 = 511 whole names.
  for (int i = 0; i < 1000; ++i)
    big += QString("KEY_NUMBER_%1=1\r\n").arg(i, 4, 10, QChar('0')).toUtf8();
  big += "LONG=" + QByteArray(3000, 'v') + "\r\n";
  writeAll(dir.filePath("big.ini"), big);
  CIniReader bigReader(dir.filePath("big.ini"));
  ASSERT_TRUE(bigReader.GetKeyNames(names, "S"));
  EXPECT_EQ(names.size(), 8191 / 16) << "names that fill one block of 8,192 characters";
  EXPECT_EQ(bigReader.GetString("S", "LONG", "").size(), 2047);
  CIniFile file("S", dir.filePath("big.ini"));
  EXPECT_EQ(file.GetString("LONG").size(), kIniValueMax);
}

TEST(IniFile, WritersChangeOneLineAndKeepTheRest) {
  QTemporaryDir dir;
  const QString path = dir.filePath("skin.ini");
  writeAll(path, "; keep me\r\n[A]\r\nX=1\r\n\r\n[B]\r\nY = 2 ; not a comment\r\n");
  CIniFile ini("A", path);
  // The key is matched without regard to case but rewritten as the caller spells it, so X becomes
  // x. The new key Z goes directly after the last entry of its section, before the blank line that
  // separates it from [B].
  EXPECT_TRUE(ini.WriteString("x", "10"));
  EXPECT_TRUE(ini.WriteInt("Z", -3));
  EXPECT_TRUE(ini.HasValue("Z"));
  EXPECT_FALSE(ini.HasValue("Q"));
  EXPECT_EQ(FileBytes(path),
            "; keep me\r\n[A]\r\nx=10\r\nZ=-3\r\n\r\n[B]\r\nY = 2 ; not a comment\r\n");
  ASSERT_TRUE(ini.SetSection("C"));
  // A section that does not exist is added at the end of the file, set off by a blank line.
  EXPECT_TRUE(ini.WriteString("W", "w"));
  EXPECT_TRUE(FileBytes(path).endsWith("[B]\r\nY = 2 ; not a comment\r\n\r\n[C]\r\nW=w\r\n"));
  ASSERT_TRUE(ini.SetSection("B"));
  EXPECT_EQ(ini.GetString("Y"), "2 ; not a comment");
  // Deleting takes the heading, the entries and the blank line behind them, so exactly one blank
  // line remains between [A] and [C].
  EXPECT_TRUE(ini.DeleteSection());
  EXPECT_EQ(FileBytes(path), "; keep me\r\n[A]\r\nx=10\r\nZ=-3\r\n\r\n[C]\r\nW=w\r\n");
  CIniReader reader(path);
  EXPECT_TRUE(reader.WriteString("New", "K", u"значение"_qs));
  EXPECT_EQ(CIniFile("NEW", path).GetString("k"), u"значение"_qs);
  CIniFile invalid;
  invalid.Clear();
  EXPECT_FALSE(invalid.WriteString("K", "V"));
}

// A write that fails says why, in the operator's words, and leaves the file as it was.
TEST(IniFile, AFailedWriteSaysWhy) {
  // The problem texts come from the global language table, so the English one must be loaded
  // before they can be compared.
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
  QTemporaryDir dir;
  const QString locked = dir.filePath("locked");
  writeAll(dir.filePath("skin.ini"), "[A]\r\nX=1\r\n");
  QDir().mkpath(locked);
  QFile::copy(dir.filePath("skin.ini"), locked + "/skin.ini");
  // The file has to be copied in before this mount, since nothing can be created there afterwards.
  // Being declared after dir, readOnly is destroyed first, before the temporary folder is removed.
  ScopedMount readOnly(ScopedMount::ReadOnly, locked);
  if (!readOnly.ok())
    GTEST_SKIP() << "no mount here";
  CIniFile ini("A", locked + "/skin.ini");
  EXPECT_FALSE(ini.WriteString("X", "2"));
  EXPECT_EQ(ini.WriteProblemText(), "the disk is read-only");
  EXPECT_EQ(FileBytes(locked + "/skin.ini"), "[A]\r\nX=1\r\n");
  // Writing does not create a missing folder; the problem text names it instead.
  CIniReader reader(dir.filePath("gone/skin.ini"));
  EXPECT_FALSE(reader.WriteString("A", "X", "2"));
  EXPECT_EQ(reader.WriteProblemText(), "the folder " + dir.filePath("gone") + " does not exist");
  EXPECT_TRUE(ini.SetSection("A") && !ini.DeleteSection());
  EXPECT_EQ(ini.WriteProblemText(), "the disk is read-only");
}

TEST(IniFile, Utf16FilesReadAndKeepTheirEncoding) {
  QTemporaryDir dir;
  const QString path = dir.filePath("u16.ini");
  const QString text = u"[FONT]\r\nFONTSIZE=90\r\nNAME=微软雅黑\r\n"_qs;
  QByteArray bytes("\xFF\xFE");
  // Writes each character low byte first, matching the byte order mark in front.
  for (QChar c : text) {
    bytes += char(c.unicode() & 0xFF);
    bytes += char(c.unicode() >> 8);
  }
  writeAll(path, bytes);
  CIniFile ini("FONT", path);
  EXPECT_EQ(ini.GetString("NAME"), u"微软雅黑"_qs);
  ASSERT_TRUE(ini.WriteInt("FONTSIZE", 100));
  const QByteArray after = FileBytes(path);
  EXPECT_TRUE(after.startsWith("\xFF\xFE"));
  EXPECT_EQ(IniText::Parse(after).Value("FONT", "FONTSIZE"), "100");
  // "90" becoming "100" adds one character, two bytes in UTF-16. Any other difference would mean
  // that the mark, the line ends or the other entries had changed.
  EXPECT_EQ(after.size(), bytes.size() + 2);
}

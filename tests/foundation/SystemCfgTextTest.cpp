/*
 * These tests edit one key of a copied "Systemcfg.xml" in a temporary program folder and compare
 * the file byte for byte with what it should hold. ProgramFolder points the process-wide program
 * and resource folders at its own choice and puts the old ones back, so each test that touches the
 * file begins with one. SetSystemCfgText finds the file through that program folder and not
 * through an argument, so the fixture must exist before the first call. The remaining tests load
 * and search XML, follow the language block to its tables and switch the default locale.
 */
#include "foundation/AtomicWrite.h"
#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"
#include "foundation/QStringPrinter.h"
#include "foundation/UiLanguage.h"
#include "foundation/XmlDom.h"
#include "platform/Folders.h"
#include "support/FileBytes.h"
#include "support/ScopedMount.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A program folder holding a copy of the fixture "Systemcfg.xml".
struct ProgramFolder {
  QTemporaryDir dir;
  // Member initializers run before the constructor body, so both old folders are read before the
  // body replaces them.
  QString previous = Folders::ProgramDir();
  QString previousResources = Folders::ResourceDir();
  QString cfg;
  QByteArray original;
  ProgramFolder() {
    Folders::SetProgramDir(dir.path());
    Folders::SetResourceDir(VZ_RESOURCE_DIR);
    cfg = dir.filePath("Systemcfg.xml");
    original = FileBytes(VZ_SOURCE_DIR + "/tests/data/xml/Systemcfg.xml");
    // The file is closed when the constructor ends, so its bytes are on disk before a test edits
    // it.
    QFile f(cfg);
    if (f.open(QIODevice::WriteOnly))
      f.write(original);
  }
  ~ProgramFolder() {
    Folders::SetProgramDir(previous);
    Folders::SetResourceDir(previousResources);
  }
  void write(const QByteArray& bytes) const {
    QFile f(cfg);
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
};

} // namespace

TEST(SystemCfgText, OneKeyEditChangesThatValueAlone) {
  ProgramFolder home;
  // The constructor reports no failed read, so an empty fixture is caught here before comparisons
  // lose their meaning.
  ASSERT_FALSE(home.original.isEmpty());
  const QString elsewhere = QDir::currentPath();
  QTemporaryDir other;
  QDir::setCurrent(other.path()); // the program folder counts, not the current one

  // The rows cover a plain value, one that needs escaping, an empty tag that must open into a
  // pair, and a value that is emptied but keeps both its tags.
  const struct {
    const char* tag;
    QString text;
    QByteArray before;
    QByteArray after;
  } edits[] = {
      {"AutoLogin", "1", "<AutoLogin>0</AutoLogin>", "<AutoLogin>1</AutoLogin>"},
      {"Picture", u"E:\\快照 & <1>"_qs, "<Picture>D:\\\xE5\x9B\xBE\xE7\x89\x87</Picture>",
       "<Picture>E:\\\xE5\xBF\xAB\xE7\x85\xA7 &amp; &lt;1&gt;</Picture>"},
      {"ShowAlarmStatus", "0", "<ShowAlarmStatus/>", "<ShowAlarmStatus>0</ShowAlarmStatus>"},
      {"NotifyServerPort", "", "<NotifyServerPort>5566</NotifyServerPort>",
       "<NotifyServerPort></NotifyServerPort>"},
  };
  // The edits pile up in one expected text, so an edit that undoes an earlier one shows as well.
  QByteArray expected = home.original;
  for (const auto& e : edits) {
    ASSERT_TRUE(SetSystemCfgText(e.tag, e.text)) << e.tag;
    // replace() does nothing when it finds no match, so a row that no longer fits the fixture has
    // to fail here.
    ASSERT_TRUE(expected.contains(e.before)) << e.tag;
    expected.replace(e.before, e.after);
    EXPECT_EQ(FileBytes(home.cfg), expected) << e.tag;
  }
  QDir::setCurrent(elsewhere);
  EXPECT_FALSE(QFile::exists(other.filePath("Systemcfg.xml")));

  // Reading back through the parser turns &amp; and &lt; into the typed characters again.
  CXmlDocument doc;
  ASSERT_TRUE(LoadXmlDocument(doc, true, home.cfg.toUtf8()));
  ASSERT_TRUE(doc.GotoElement(FindFirstElementByTag(doc, "Picture")));
  EXPECT_EQ(doc.GetElementText(), u"E:\\快照 & <1>"_qs);
}

TEST(SystemCfgText, FailuresLeaveTheFileAsItWas) {
  ProgramFolder home;
  // An unknown key is refused, not added.
  EXPECT_FALSE(SetSystemCfgText("NoSuchKey", "1"));
  EXPECT_EQ(FileBytes(home.cfg), home.original);

  // Each case starts from a fresh copy, because replace() and append() change the array they are
  // called on.
  const QByteArray cases[] = {
      QByteArray(home.original).replace("<!-- system", "<!-- \xFF system"), // not UTF-8
      QByteArray(home.original).replace("</Config>", "</Confi>"),           // not well-formed
      QByteArray(home.original).append('\0').append("tail"),                // a NUL byte
  };
  for (const QByteArray& bytes : cases) {
    home.write(bytes);
    EXPECT_FALSE(SetSystemCfgText("AutoLogin", "1"));
    EXPECT_EQ(FileBytes(home.cfg), bytes);
  }
  QFile::remove(home.cfg);
  EXPECT_FALSE(SetSystemCfgText("AutoLogin", "1"));
  // A missing file is not created by the failed call.
  EXPECT_FALSE(QFile::exists(home.cfg));
}

// A file in the encoding its declaration names takes one value and keeps every other one as it
// was, written back as UTF-8 that says so.
TEST(SystemCfgText, AFileInADeclaredEncodingKeepsItsOtherValues) {
  ProgramFolder home;
  const struct {
    const char* encoding;
    QByteArray picture; // in that encoding
    QString text;
  } cases[] = {{"ISO-8859-1", "D:\\Bild\xE9r/", QStringLiteral(u"D:\\Bildér/")},
               {"GB2312", "D:\\\xC2\xBC\xCF\xF1", QStringLiteral(u"D:\\录像")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    // Declaration and path bytes change together so that they agree: é is the single byte E9 in
    // ISO-8859-1, where UTF-8 needs two.
    home.write(QByteArray(home.original)
                   .replace("encoding=\"UTF-8\"", QByteArray("encoding=\"") + c.encoding + '"')
                   .replace("D:\\\xE5\x9B\xBE\xE7\x89\x87", c.picture));
    ASSERT_TRUE(SetSystemCfgText("AutoLogin", "1"));
    // The first save turned the file into UTF-8. Had it kept the old encoding name, this second
    // read would decode the path wrongly.
    ASSERT_TRUE(SetSystemCfgText("AutoLogin", "0")) << "and again, from the file it wrote";
    CXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(home.cfg));
    EXPECT_TRUE(doc.GetDoc().contains("<Picture>" + c.text + "</Picture>"))
        << doc.GetDoc().left(200).toStdString();
    // The raw bytes must start with the declaration, so no byte order mark may stand before it.
    EXPECT_TRUE(FileBytes(home.cfg).startsWith(R"(<?xml version="1.0" encoding="UTF-8"?>)"));
  }
}

TEST(SystemCfgText, LoadingFromTextAndFindingByTag) {
  CXmlDocument doc;
  // The flag tells whether the last argument is a file path (true) or the XML itself (false).
  EXPECT_TRUE(LoadXmlDocument(doc, false, "<a><b><c/></b><c x='1'/></a>"));
  EXPECT_EQ(doc.GetTagNameAt(FindFirstElementByTag(doc, "c")), "c");
  // The c inside b lies at level 2 (a is 0, b is 1); the later c would give 1.
  EXPECT_EQ(doc.Element(FindFirstElementByTag(doc, "c")).level, 2) << "document order, depth first";
  EXPECT_EQ(FindFirstElementByTag(doc, "C"), 0);
  // The new text takes the place of the child c that b held.
  EXPECT_TRUE(SetFirstElementText(doc, "b", "t"));
  EXPECT_EQ(doc.GetDoc(), "<a><b>t</b><c x='1'/></a>");
  EXPECT_FALSE(SetFirstElementText(doc, "z", "t"));
  EXPECT_FALSE(LoadXmlDocument(doc, false, "<a><b></a>"));
  EXPECT_FALSE(LoadXmlDocument(doc, false, ""));
  EXPECT_FALSE(LoadXmlDocument(doc, true, "/no/such/file.xml"));
}

// The tables are loaded by the names that the chosen language of "Systemcfg.xml" gives.
TEST(SystemCfgText, LanguageBlockNamesTheTables) {
  ProgramFolder home;
  CXmlDocument doc;
  ASSERT_TRUE(doc.LoadFile(home.cfg));
  ASSERT_TRUE(doc.FindElement("Config") && doc.EnterElement() && doc.FindElement("Language"));
  // "cursel" counts from 1. A missing attribute reads as 0 and gives index -1, which no entry
  // matches, so the path stays empty and the check below fails.
  const int index = doc.GetAttribute("cursel").toInt() - 1;
  ASSERT_TRUE(doc.EnterElement());
  QString path, operationPath;
  for (int i = 0; doc.FindElement("language"); ++i) {
    if (i == index) {
      path = doc.GetAttribute("path");
      operationPath = doc.GetAttribute("OperationPath");
    }
  }
  EXPECT_EQ(path, "LanTable-ru.xml");
  CLanTable texts;
  COperationTable operations;
  ASSERT_TRUE(operations.Load(operationPath));
  ASSERT_TRUE(texts.Load(path));
  QString text;
  ASSERT_TRUE(texts.Lookup(10294, text));
  EXPECT_EQ(text, u"Отмена"_qs);
}

TEST(UiLanguage, FollowsTheLanguageIds) {
  // SetUiLanguage changes the default locale of the whole process, so the old one is kept and put
  // back at the end.
  const QLocale before = QLocale();
  SetUiLanguage(2070);
  EXPECT_EQ(QLocale().language(), QLocale::Portuguese);
  EXPECT_EQ(QLocale().territory(), QLocale::Portugal);
  SetUiLanguage(2052);
  EXPECT_EQ(QLocale().language(), QLocale::Chinese);
  SetUiLanguage(1049);
  EXPECT_EQ(QLocale().language(), QLocale::Russian);
  SetUiLanguage(4242);
  EXPECT_EQ(QLocale().language(), QLocale::Russian) << "an unknown id changes nothing";
  EXPECT_EQ(LocaleOfLanguageId(1046).territory(), QLocale::Brazil);
  QLocale::setDefault(before);
}

// A write-protected file is refused, not replaced by the temporary file's rename.
TEST(SystemCfgText, AWriteProtectedFileIsRefused) {
  ProgramFolder home;
  ASSERT_TRUE(QFile::setPermissions(home.cfg, QFile::ReadOwner | QFile::ReadGroup));
  EXPECT_FALSE(SetSystemCfgText("AutoLogin", "1"));
  EXPECT_EQ(FileBytes(home.cfg), home.original);
  QString error;
  EXPECT_FALSE(WriteFileAtomically(home.cfg, "x", &error));
  EXPECT_EQ(error, "Permission denied");
  EXPECT_EQ(QDir(home.dir.path()).entryList(QDir::Files), QStringList({"Systemcfg.xml"}))
      << "no temporary file is left";

  // Write permission returns first, so that only the read-only mount can cause the next refusal.
  ASSERT_TRUE(QFile::setPermissions(home.cfg, QFile::ReadOwner | QFile::WriteOwner));
  // Declared after home, so it is destroyed before the temporary folder is removed.
  ScopedMount readOnly(ScopedMount::ReadOnly, home.dir.path());
  if (!readOnly.ok())
    GTEST_SKIP() << "no mount here";
  EXPECT_FALSE(WriteFileAtomically(home.cfg, "x", &error));
  EXPECT_EQ(error, "Read-only file system");
  EXPECT_EQ(FileBytes(home.cfg), home.original);
}

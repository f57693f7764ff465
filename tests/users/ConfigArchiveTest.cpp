// The configuration archive as outside input: entry names, links, sizes and files that are not a
// configuration are refused before anything reaches the program folder, and a refused archive
// leaves every folder as it was.

#include "users/ConfigArchive.h"
#include "foundation/LanTable.h"
#include "support/ScopedMount.h"
#include "support/TempHome.h"
#include "support/ZipWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <minizip/zip.h>

#include <sys/stat.h>

namespace {

// Every path below the folder, with the size of files.
QStringList Listing(const QString& folder) {
  // Hidden and system entries are included so that dot files, pipes and broken links show up too.
  // A folder reads "SystempConfig/" and a file "SystempConfig/SoftData.ini 2". Sorting makes two
  // listings comparable, whatever order the disk returns.
  QStringList out;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    out << QDir(folder).relativeFilePath(it.filePath()) +
               (it.fileInfo().isDir() ? QString("/") : " " + QString::number(it.fileInfo().size()));
  }
  out.sort();
  return out;
}

// Only a well-formed stand-alone document: the tests replace the checker, so its content is never
// judged here.
const QByteArray kSettings = "<?xml version=\"1.0\"?><Config/>";

// Without a language table too: a refusal is never worded as nothing, which would accept.
TEST(ConfigArchiveTest, EntryNamesAreNormalisedOrRefused) {
  // Accepted names come out with forward slashes and the fixed spelling of known names:
  // softdata.INI becomes SoftData.ini and map becomes Map, while a picture keeps its own spelling,
  // as Plan One.JPG does. A name that climbs with .. is refused even where it would end inside the
  // folder, as SystempConfig/Map/../SoftData.ini would.
  struct Case {
    const char* name;
    // Marks an entry that is no plain file or folder. The one case that sets it uses a name
    // accepted in the first row, so the flag alone causes the refusal.
    bool special;
    const char* normalised; // null: refused
  } cases[] = {
      {"SystempConfig/Systemcfg.xml", false, "SystempConfig/Systemcfg.xml"},
      {"SystempConfig\\SoftData.ini", false, "SystempConfig/SoftData.ini"},
      {"SystempConfig/softdata.INI", false, "SystempConfig/SoftData.ini"},
      {"SystempConfig/map/Plan One.JPG", false, "SystempConfig/Map/Plan One.JPG"},
      {"SystempConfig/", false, "SystempConfig/"},
      {"SystempConfig\\Map\\", false, "SystempConfig/Map/"},
      {"SystempConfig/Systemcfg.xml", true, nullptr},
      {"../SystempConfig/Systemcfg.xml", false, nullptr},
      {"SystempConfig/../../evil.jpg", false, nullptr},
      {"SystempConfig\\..\\..\\evil.jpg", false, nullptr},
      {"SystempConfig/Map/../SoftData.ini", false, nullptr},
      {"/SystempConfig/Systemcfg.xml", false, nullptr},
      {"\\SystempConfig\\Systemcfg.xml", false, nullptr},
      {"C:\\SystempConfig\\Systemcfg.xml", false, nullptr},
      {"c:SystempConfig/Systemcfg.xml", false, nullptr},
      {"SystempConfig//Systemcfg.xml", false, nullptr},
      {"SystempConfig/./Systemcfg.xml", false, nullptr},
      {"SystempConfig/run.sh", false, nullptr},
      {"SystempConfig/Map/plan.png/x.png", false, nullptr},
      {"SystempConfig/Map/.jpg", false, nullptr},
      {"SystempConfig/Map/plan.exe", false, nullptr},
      {"Other/Systemcfg.xml", false, nullptr},
      {"Systemcfg.xml", false, nullptr},
      {"", false, nullptr},
  };
  for (const Case& c : cases) {
    QString normalised;
    const QString problem = ImportEntryProblem(QString::fromUtf8(c.name), c.special, &normalised);
    if (c.normalised) {
      EXPECT_TRUE(problem.isEmpty()) << c.name << ": " << problem.toStdString();
      EXPECT_EQ(normalised, c.normalised) << c.name;
    } else {
      EXPECT_FALSE(problem.isEmpty()) << c.name;
    }
  }
}

// Runs UnzipDir against a temporary program folder with a checker the test controls: it notes
// which files it was shown and answers with refusal, where an empty text accepts. An empty checked
// list therefore proves that an archive was turned down before the checks.
class ConfigArchiveImport : public testing::Test {
protected:
  void SetUp() override {
    CLanTable::Global().Load("LanTable-en.xml"); // the reasons are worded from the table
    // The checker captures this fixture, so TearDown must put the previous one back before the
    // fixture is destroyed.
    previous = SetImportChecker([this](const QString& folder) {
      // Files directly in the folder only, sorted by name and joined by commas; pictures in Map do
      // not appear.
      checked << QDir(folder).entryList(QDir::Files, QDir::Name).join(",");
      return refusal;
    });
    QDir().mkpath(program);
  }
  void TearDown() override { SetImportChecker(previous); }

  // Must stay the first member: the initialisers of program and archive take their paths from it.
  QTemporaryDir outer; // the program folder sits inside, so escapes land beside it
  QString program = outer.path() + "/home";
  QString archive = outer.path() + "/in.conf";
  QString refusal;
  QStringList checked;
  ImportChecker previous;
};

TEST_F(ConfigArchiveImport, HostileArchivesWriteNothingAnywhere) {
  // 8192 bytes exceed the 4096 allowed for one file in "too large". In "too large together" each
  // picture fits its own limit of 1 MB, but the two make 16384 against a total of 12000.
  const QByteArray big(8192, 'x');
  struct Case {
    const char* label;
    std::vector<ZipEntry> entries;
    // Number of entries, bytes in one file, bytes in all. An empty pair of braces keeps the
    // default limits, so those cases must fail for another reason.
    ArchiveLimits limits;
  } cases[] = {
      {"zip slip", {{"SystempConfig/Systemcfg.xml", kSettings}, {"../evil.jpg", "x"}}, {}},
      {"zip slip inside", {{"SystempConfig/Map/../../../evil.jpg", "x"}}, {}},
      {"backslash slip", {{"SystempConfig\\..\\..\\evil.jpg", "x"}}, {}},
      {"absolute", {{"/tmp/evil-vornzud.jpg", "x"}}, {}},
      {"drive", {{"C:\\SystempConfig\\Systemcfg.xml", kSettings}}, {}},
      {"link", {{"SystempConfig/Systemcfg.xml", "/etc/passwd", 0120777}}, {}},
      {"fifo", {{"SystempConfig/SoftData.ini", "", 0010600}}, {}},
      {"unexpected file",
       {{"SystempConfig/Systemcfg.xml", kSettings}, {"SystempConfig/autostart.desktop", "x"}},
       {}},
      {"twice",
       {{"SystempConfig/Systemcfg.xml", kSettings}, {"SystempConfig\\systemcfg.xml", kSettings}},
       {}},
      {"too large",
       {{"SystempConfig/Systemcfg.xml", kSettings}, {"SystempConfig/SoftData.ini", big}},
       {10, 4096, 1 << 20}},
      {"too large together",
       {{"SystempConfig/Map/a.jpg", big}, {"SystempConfig/Map/b.jpg", big}},
       {10, 1 << 20, 12000}},
      {"too many",
       {{"SystempConfig/Systemcfg.xml", kSettings},
        {"SystempConfig/Map/a.jpg", "a"},
        {"SystempConfig/Map/b.jpg", "b"}},
       {2, 1 << 20, 1 << 20}},
      {"no configuration", {{"SystempConfig/Map/a.jpg", "a"}}, {}},
      {"empty archive", {}, {}},
  };
  // An import already waiting must survive the refusals. Its 7 bytes appear in the listing, so
  // removing, emptying or replacing it would show.
  QDir().mkpath(program + "/SystempConfig");
  {
    QFile waiting(program + "/SystempConfig/Systemcfg.xml");
    ASSERT_TRUE(waiting.open(QIODevice::WriteOnly));
    waiting.write("waiting");
  }
  // Taken before the first archive exists, and compared at the end once the last one is removed.
  const QStringList before = Listing(outer.path());
  for (const Case& c : cases) {
    QFile::remove(archive);
    WriteZip(archive, c.entries);
    // Listed again for each case, because the archive itself lies in the outer folder and its size
    // differs.
    const QStringList withArchive = Listing(outer.path());
    QString reason;
    EXPECT_EQ(UnzipDir(archive, program, &reason, c.limits), 0) << c.label;
    EXPECT_FALSE(reason.isEmpty()) << c.label;
    // The outer folder is compared, not just the program folder, so an entry that climbs out one
    // level is noticed.
    EXPECT_EQ(Listing(outer.path()), withArchive) << c.label << ": " << reason.toStdString();
    // The absolute path leads outside the temporary folder, where the listing cannot see it.
    EXPECT_FALSE(QFileInfo::exists("/tmp/evil-vornzud.jpg"));
  }
  EXPECT_TRUE(checked.isEmpty()) << "nothing refused got as far as the checks";

  // A file that is no zip at all gets the same reason as an archive without a configuration.
  QFile::remove(archive);
  QFile text(archive);
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("this is not a zip archive\n");
  text.close();
  QString reason;
  EXPECT_EQ(UnzipDir(archive, program, &reason), 0);
  EXPECT_EQ(reason, GetLanText(13850));
  QFile::remove(archive);
  EXPECT_EQ(Listing(outer.path()), before);
}

// A 40 KB archive once unpacked up to 512 MB a file before any check ran. The limits now fit what
// an export holds, and every check that needs no unpacking runs over the whole archive first: on
// a small disk nothing is unpacked before the bad entry at the end is seen.
TEST_F(ConfigArchiveImport, ChecksThatNeedNoUnpackingRunBeforeAnyByteIsWritten) {
  // Puts a 4 MB file system over the program folder. The archive stays outside it, so writing the
  // archive takes none of that space.
  ScopedMount small(ScopedMount::Tmpfs, program, 4 << 20);
  if (!small.ok())
    GTEST_SKIP() << "no mount here";
  // 40 MB, ten times what the disk holds: unpacking before checking would run out of space.
  const QByteArray zeros(40 << 20, '\0'); // squeezes to a few dozen KB
  const struct {
    const char* label;
    std::vector<ZipEntry> entries;
    QString reason;
  } cases[] = {
      {"bomb",
       {{"SystempConfig/Systemcfg.xml", kSettings}, {"SystempConfig/SoftData.ini", zeros}},
       GetLanText(13853)},
      {"bad name last",
       {{"SystempConfig/Map/a.jpg", zeros.left(20 << 20)},
        {"SystempConfig/Systemcfg.xml", kSettings},
        {"SystempConfig/../evil.jpg", "x"}},
       LAN_TEXT(13854, {"SystempConfig/../evil.jpg"}).Text()},
      {"no configuration", {{"SystempConfig/Map/a.jpg", zeros.left(20 << 20)}}, GetLanText(13850)},
      {"settings too large",
       {{"SystempConfig/Systemcfg.xml", kSettings + QByteArray(2 << 20, ' ')}},
       GetLanText(13853)},
  };
  // In "bad name last" a 20 MB picture precedes the bad name, so reaching that name by unpacking
  // in order would fill the disk first. In "settings too large" 2 MB would fit on the disk, so the
  // expected reason has to come from a limit.
  for (const auto& c : cases) {
    QFile::remove(archive);
    WriteZip(archive, c.entries);
    // Shows that the archives are small themselves, so their own size gives no ground to refuse
    // them.
    EXPECT_LT(QFileInfo(archive).size(), 1 << 20) << c.label;
    QString reason;
    EXPECT_EQ(UnzipDir(archive, program, &reason), 0) << c.label;
    // The expected text may be only part of the reason, hence contains and not equality.
    EXPECT_TRUE(reason.contains(c.reason)) << c.label << ": " << reason.toStdString();
    EXPECT_EQ(Listing(program), QStringList()) << c.label;
  }
  EXPECT_TRUE(checked.isEmpty());
}

// An archive within the limits but larger than the program disk's free space once filled the disk
// while it was staged, and other writes failed meanwhile: the declared sizes are held against the
// free space first, and the refusal names the full disk.
TEST_F(ConfigArchiveImport, AnArchiveLargerThanTheFreeSpaceIsRefusedBeforeUnpacking) {
  ScopedMount small(ScopedMount::Tmpfs, program, 4 << 20);
  if (!small.ok())
    GTEST_SKIP() << "no mount here";
  // Two pictures of 2097152 bytes make 4194304, the whole size of the disk, and the settings come
  // on top. Each file by itself would fit.
  const QByteArray zeros(2 << 20, '\0');
  WriteZip(archive, {{"SystempConfig/Systemcfg.xml", kSettings},
                     {"SystempConfig/Map/a.jpg", zeros},
                     {"SystempConfig/Map/b.jpg", zeros}});
  QString reason;
  // Run in two languages to show that the reason follows the loaded table.
  for (const char* table : {"LanTable-en.xml", "LanTable-ru.xml"}) {
    CLanTable::Global() = CLanTable(); // a load adds to the table
    ASSERT_TRUE(CLanTable::Global().Load(table));
    EXPECT_EQ(UnzipDir(archive, program, &reason), 0);
    const QString tooFull = GetLanText(13859);
    // Only the words before the first placeholder are compared, as the rest of the reason holds
    // filled-in values.
    EXPECT_TRUE(reason.startsWith(tooFull.left(tooFull.indexOf(u'%')))) << reason.toStdString();
    EXPECT_EQ(Listing(program), QStringList());
    EXPECT_TRUE(checked.isEmpty());
  }
  // Back to English, which the word looked for below and the later tests depend on.
  CLanTable::Global() = CLanTable();
  CLanTable::Global().Load("LanTable-en.xml");

  // A disk already full refuses even a small archive, and says why.
  WriteZip(archive, {{"SystempConfig/Systemcfg.xml", kSettings}});
  FillDisk(program);
  EXPECT_EQ(UnzipDir(archive, program, &reason), 0);
  EXPECT_TRUE(reason.contains("full")) << reason.toStdString();
}

// One archive is imported twice, first with a checker that refuses and then with one that accepts,
// so that the checker's answer is the only difference between the two outcomes.
TEST_F(ConfigArchiveImport, ACheckedArchiveReplacesTheWaitingImport) {
  QDir().mkpath(program + "/SystempConfig");
  // A file the archive does not contain: it tells whether the folder was replaced as a whole or
  // merely written over.
  QFile stale(program + "/SystempConfig/stale.txt");
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  WriteZip(archive, {{"SystempConfig\\Systemcfg.xml", kSettings},
                     {"SystempConfig\\SoftData.ini", "db"},
                     {"SystempConfig\\Map\\", "", 040700},
                     {"SystempConfig\\Map\\plan.JPG", "jpg"}});
  refusal = "the database does not open";
  QString reason;
  EXPECT_EQ(UnzipDir(archive, program, &reason), 0);
  // The checker's text reaches the caller unchanged, and the old folder is still complete.
  EXPECT_EQ(reason, refusal);
  EXPECT_EQ(Listing(program), (QStringList{"SystempConfig/", "SystempConfig/stale.txt 0"}));

  refusal.clear();
  EXPECT_EQ(UnzipDir(archive, program, &reason), 1);
  // The last entry, since the refused run was noted too. The names show that the checker sees the
  // unpacked files under their normalised names.
  EXPECT_EQ(checked.last(), "SoftData.ini,Systemcfg.xml");
  // stale.txt is gone, so nothing of the earlier import is mixed in. The sizes are those of the
  // data given above: 3 bytes for "jpg" and 2 for "db".
  EXPECT_EQ(Listing(program),
            (QStringList{"SystempConfig/", "SystempConfig/Map/", "SystempConfig/Map/plan.JPG 3",
                         "SystempConfig/SoftData.ini 2",
                         "SystempConfig/Systemcfg.xml " + QString::number(kSettings.size())}));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(program + "/SystempConfig/SoftData.ini").constData(), &st), 0);
  // The mask drops the file type and keeps the permissions: read and write for the owner, nothing
  // for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A missing checker must count as a refusal, not as approval, even for an archive that is
// otherwise in order. TearDown brings the previous checker back.
TEST_F(ConfigArchiveImport, WithoutChecksNothingIsAccepted) {
  SetImportChecker(nullptr);
  WriteZip(archive, {{"SystempConfig/Systemcfg.xml", kSettings}});
  QString reason;
  EXPECT_EQ(UnzipDir(archive, program, &reason), 0);
  EXPECT_EQ(Listing(program), QStringList());
}

// Reads the export with the unzip program instead of the import code, so a mistake shared by both
// sides of the application could not hide.
TEST(ConfigArchiveTest, ExportPacksTheFolderForUnzipWithOwnerOnlyMode) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/SystempConfig";
  QDir().mkpath(folder + "/Map");
  // Each file is closed at the end of its round, so its content is on disk before zipDir reads it.
  for (const char* name : {"/Systemcfg.xml", "/SoftData.ini", "/Map/plan.png"}) {
    QFile f(folder + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("content of ") + name);
  }
  const QString archive = dir.path() + "/SysConfig.conf";
  ASSERT_EQ(zipDir(folder, archive), 1);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(archive).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  QProcess unzip;
  unzip.start("unzip", {"-l", archive});
  ASSERT_TRUE(unzip.waitForFinished(30000));
  EXPECT_EQ(unzip.exitCode(), 0);
  const QString listing = unzip.readAllStandardOutput();
  // The entries must begin with the folder's own name, as the import refuses a bare Systemcfg.xml.
  for (const char* name :
       {"SystempConfig/Systemcfg.xml", "SystempConfig/SoftData.ini", "SystempConfig/Map/plan.png"})
    EXPECT_TRUE(listing.contains(name)) << listing.toStdString();
  // Listing reads only the directory of the archive; -t unpacks each entry in memory and compares
  // its checksum.
  QProcess test;
  test.start("unzip", {"-tq", archive});
  ASSERT_TRUE(test.waitForFinished(30000));
  EXPECT_EQ(test.exitCode(), 0) << test.readAllStandardOutput().toStdString();
}

} // namespace

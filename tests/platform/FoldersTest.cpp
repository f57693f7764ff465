/*
 * Checks how the program's home and resource folders are chosen, created, seeded and searched, by
 * calling the functions of Folders against temporary directories. The folders are process-wide
 * state, so a test that changes them holds a FoldersRestore declared before its first change. Init
 * resolves and seeds at the moment it is called, so environment variables, resource files and
 * earlier settings are put in place first; the resulting paths, contents and permission bits are
 * compared afterwards.
 */
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "support/ScopedMount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
// Restores the run's folders after a test that resolves its own.
struct FoldersRestore {
  // Both members read the current folders when the object is built, so it must be declared before
  // the first Init or Set call of a test.
  QString program = Folders::ProgramDir();
  QString resources = Folders::ResourceDir();
  // A destructor also runs when a failed ASSERT leaves the test early. The variables are unset so
  // that a later Init does not see this test's folders.
  ~FoldersRestore() {
    Folders::SetProgramDir(program);
    Folders::SetResourceDir(resources);
    qunsetenv("VORNZUD_HOME");
    qunsetenv("VORNZUD_RESOURCES");
  }
};

// Creates the parent folders first, because QFile::open does not. A failed ASSERT returns from
// this helper only and the calling test goes on. The file is closed when f goes out of scope, so
// the data is there for the next call.
void writeFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}
} // namespace

TEST(Folders, HomeFromCommandLineBeatsEnvironmentAndIsPrivate) {
  FoldersRestore restore;
  QTemporaryDir tmp;
  // The environment names a different folder, so the first Init below has something that --home
  // must beat.
  qputenv("VORNZUD_HOME", (tmp.path() + "/env").toLocal8Bit());
  qputenv("VORNZUD_RESOURCES", (tmp.path() + "/res").toLocal8Bit());
  // Files below the resource folder's home are the templates that Init copies into a program
  // folder.
  writeFile(tmp.path() + "/res/home/Systemcfg.xml", "<Config/>");

  ASSERT_TRUE(Folders::Init({"vornzud", "--home", tmp.path() + "/cli"}));
  EXPECT_EQ(Folders::ProgramDir(), tmp.path() + "/cli/");
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(tmp.path() + "/cli").constData(), &st), 0);
  // The mask drops the file type bits that st_mode also carries, leaving only the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(QFile::exists(tmp.path() + "/cli/Systemcfg.xml")) << "seeded at the first start";

  // The same environment without the option: now the variable decides, and the folder of the
  // previous call is not remembered.
  ASSERT_TRUE(Folders::Init({"vornzud"}));
  EXPECT_EQ(Folders::ProgramDir(), tmp.path() + "/env/");

  // An empty folder is refused, never taken for the environment's or the default one.
  for (const QStringList& arguments :
       {QStringList{"vornzud", "--home", ""}, QStringList{"vornzud", "--home="}}) {
    QString error;
    // VORNZUD_HOME is still set here, so falling back to it would make Init succeed. Both
    // spellings must fail instead, with a message that names the option.
    EXPECT_FALSE(Folders::Init(arguments, &error)) << arguments.join(' ').toStdString();
    EXPECT_TRUE(error.contains("--home")) << error.toStdString();
  }
}

TEST(Folders, SeedingNeverOverwritesTheOperatorsFiles) {
  FoldersRestore restore;
  QTemporaryDir tmp;
  qputenv("VORNZUD_RESOURCES", (tmp.path() + "/res").toLocal8Bit());
  writeFile(tmp.path() + "/res/home/Systemcfg.xml", "<Config/>");
  // The operator's copy differs from the template by one attribute, so an overwrite would show in
  // the text read back.
  writeFile(tmp.path() + "/home/Systemcfg.xml", "<Config changed=\"1\"/>");
  ASSERT_TRUE(Folders::Init({"vornzud", "--home=" + tmp.path() + "/home"}));
  QFile f(tmp.path() + "/home/Systemcfg.xml");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "<Config changed=\"1\"/>");
}

// Earlier versions kept every setting in one file of the user's: the default program folder takes
// it over once, private; a folder named on the command line does not.
TEST(Folders, TheDefaultFolderTakesOverTheEarlierSettingsOnce) {
  FoldersRestore restore;
  // Read before setFile({}) below drops the named file, as it could not be learned afterwards.
  const QString previousStore = SettingsStore::file();
  const QByteArray previousConfig = qgetenv("XDG_CONFIG_HOME"),
                   previousData = qgetenv("XDG_DATA_HOME");
  QTemporaryDir tmp;
  qputenv("XDG_CONFIG_HOME", (tmp.path() + "/config").toLocal8Bit());
  qputenv("XDG_DATA_HOME", (tmp.path() + "/data").toLocal8Bit());
  qputenv("VORNZUD_RESOURCES", (tmp.path() + "/res").toLocal8Bit());
  const QString earlier = tmp.path() + "/config/VornZUD/VornZUD.ini";
  writeFile(earlier, "[Login]\nUser=bob\n");
  SettingsStore::setFile({}); // the store follows the program folder

  // The named folder comes first, while the earlier settings have not been taken over yet: the
  // missing value shows that they were left alone.
  ASSERT_TRUE(Folders::Init({"vornzud", "--home", tmp.path() + "/named"}));
  EXPECT_FALSE(SettingsStore::value("Login/User").isValid());
  // With neither --home nor VORNZUD_HOME given, the folder is VornZUD below XDG_DATA_HOME.
  ASSERT_TRUE(Folders::Init({"vornzud"}));
  EXPECT_EQ(Folders::ProgramDir(), tmp.path() + "/data/VornZUD/");
  EXPECT_EQ(SettingsStore::value("Login/User").toString(), "bob");
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(tmp.path() + "/data/VornZUD/settings.ini").constData(), &st),
            0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The new value differs from the earlier file's "bob", so a second takeover at the next Init
  // would bring "bob" back and be noticed.
  SettingsStore::setValue("Login/User", "carl");
  ASSERT_TRUE(Folders::Init({"vornzud"}));
  EXPECT_EQ(SettingsStore::value("Login/User").toString(), "carl") << "taken over once only";

  SettingsStore::setFile(previousStore);
  const auto restoreEnv = [](const char* name, const QByteArray& value) {
    // qgetenv gives a null array for a variable that was not set. Such a variable is removed
    // again, since an empty value is not the same as none.
    value.isNull() ? qunsetenv(name) : qputenv(name, value);
  };
  restoreEnv("XDG_CONFIG_HOME", previousConfig);
  restoreEnv("XDG_DATA_HOME", previousData);
}

// A folder meets a name with one slash between, however the folder was written.
TEST(Folders, JoinPutsOneSlashBetweenFolderAndName) {
  // Slashes at the seam collapse to one, while the trailing slash of "/www/" stays. An empty
  // folder adds no slash: "settings.ini" must remain relative and not become "/settings.ini".
  const struct {
    const char* folder;
    const char* name;
    const char* joined;
  } cases[] = {
      {"/home/op/VornZUD", "SoftData.ini", "/home/op/VornZUD/SoftData.ini"},
      {"/home/op/VornZUD/", "SoftData.ini", "/home/op/VornZUD/SoftData.ini"},
      {"/home/op/VornZUD", "/www/", "/home/op/VornZUD/www/"},
      {"/home/op/VornZUD/", "Sound/Alarm1.wav", "/home/op/VornZUD/Sound/Alarm1.wav"},
      {"/", "settings.ini", "/settings.ini"},
      {"", "settings.ini", "settings.ini"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Folders::Join(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
  FoldersRestore restore;
  Folders::SetProgramDir("/home/op/VornZUD");
  // ProgramPath also takes Windows separators: the leading backslash is dropped and the inner one
  // becomes a slash.
  EXPECT_EQ(Folders::ProgramPath("\\Map\\a.bmp"), "/home/op/VornZUD/Map/a.bmp");
}

TEST(Folders, FindFileLooksInProgramFolderThenResources) {
  FoldersRestore restore;
  QTemporaryDir tmp;
  Folders::SetProgramDir(tmp.path() + "/home");
  Folders::SetResourceDir(tmp.path() + "/res");
  writeFile(tmp.path() + "/res/LanTable-en.xml", "r");
  EXPECT_EQ(Folders::FindFile("LanTable-en.xml"), tmp.path() + "/res/LanTable-en.xml");
  // The same name now exists in both places, and the program folder's copy hides the one from the
  // resources.
  writeFile(tmp.path() + "/home/LanTable-en.xml", "h");
  EXPECT_EQ(Folders::FindFile("LanTable-en.xml"), tmp.path() + "/home/LanTable-en.xml");
  // Found in neither folder, the name still yields a path: the one in the program folder, with its
  // backslashes turned.
  EXPECT_EQ(Folders::FindFile("SkinVorn\\main\\a.ini"), tmp.path() + "/home/SkinVorn/main/a.ini");
}

TEST(Folders, LegacyFoldersStayBelowTheProgramFolder) {
  FoldersRestore restore;
  Folders::SetProgramDir("/data/home");
  // The drive and root are cut off and ".." steps are dropped rather than followed, so "..\..\etc"
  // ends at /data/home/etc/ and not at /etc/. Each result ends with a slash.
  const struct {
    const char* windows;
    const char* here;
  } cases[] = {
      {"c:\\DiskServerLog", "/data/home/DiskServerLog/"},
      {"C:\\ZUD_LOG\\", "/data/home/ZUD_LOG/"},
      {"..\\..\\etc", "/data/home/etc/"},
      {"Logs/day", "/data/home/Logs/day/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Folders::LegacyFolder(c.windows), c.here) << c.windows;
}

// A new program folder is private; an existing one keeps the mode its operator gave it.
TEST(Folders, ANewFolderIs0700AndAnExistingOneKeepsItsMode) {
  QTemporaryDir tmp;
  // Neither "a" nor "b" exists yet, so the missing parents have to be made too. PrepareProgramDir
  // returns an empty string on success and a message otherwise.
  const QString fresh = tmp.path() + "/a/b/home";
  EXPECT_EQ(Folders::PrepareProgramDir(fresh), "");
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const QString shared = tmp.path() + "/shared";
  ASSERT_EQ(::mkdir(QFile::encodeName(shared).constData(), 0750), 0);
  // mkdir filters its mode through the umask: under 077 the folder would start as 0700. chmod sets
  // exactly 0750, whatever the umask.
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0750), 0);
  EXPECT_EQ(Folders::PrepareProgramDir(shared), "");
  ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);

  const QString file = tmp.path() + "/file";
  writeFile(file, "x");
  EXPECT_TRUE(Folders::PrepareProgramDir(file).contains("Not a directory"));
}

// On a read-only mount the folder exists: the message says it cannot be written, and why.
TEST(Folders, AReadOnlyFolderIsReportedAsNotWritable) {
  QTemporaryDir tmp;
  const QString home = tmp.path() + "/home";
  // Mounting may not be permitted where the tests run; ok() then reports false and the test is
  // skipped.
  ScopedMount readOnly(ScopedMount::ReadOnly, home);
  if (!readOnly.ok())
    GTEST_SKIP() << "no mount here";
  const QString problem = Folders::PrepareProgramDir(home);
  EXPECT_TRUE(problem.contains("cannot be written")) << problem.toStdString();
  EXPECT_TRUE(problem.contains("Read-only file system")) << problem.toStdString();
  EXPECT_FALSE(problem.contains("created")) << problem.toStdString();
  // A missing folder below the same mount fails at an earlier step, so its message speaks of
  // creating, with the same reason from the system.
  const QString below = Folders::PrepareProgramDir(home + "/sub");
  EXPECT_TRUE(below.contains("cannot be created") && below.contains("Read-only file system"))
      << below.toStdString();
}

// The file dialogs keep their history in the toolkit's user settings ("QtProject"): each program
// folder has its own, and none lands in the user's shared configuration folder.
TEST(Folders, TheToolkitsUserSettingsLiveInTheProgramFolder) {
  FoldersRestore restore;
  QTemporaryDir tmp;
  QString files[2];
  for (int i = 0; i < 2; ++i) {
    const QString home = tmp.path() + QString("/home%1").arg(i);
    ASSERT_TRUE(Folders::Init({"vornzud", "--home", home}));
    // Built after Init, because a QSettings object settles on its file when it is constructed.
    QSettings history(QSettings::UserScope, "QtProject");
    history.setValue("FileDialog/history", QStringList{home});
    // Writes the value now, so that the file can be looked for while the object still lives.
    history.sync();
    files[i] = history.fileName();
    EXPECT_TRUE(files[i].startsWith(home + "/")) << files[i].toStdString();
    EXPECT_TRUE(QFile::exists(files[i]));
  }
  EXPECT_NE(files[0], files[1]);
  // Read after the second start: with a shared file the history would name home1 here.
  QSettings first(files[0], QSettings::IniFormat);
  EXPECT_EQ(first.value("FileDialog/history").toStringList(), QStringList{tmp.path() + "/home0"});
}

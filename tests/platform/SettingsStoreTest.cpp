/*
 * Checks that settings written through the registry-style, profile-style and plain calls can be
 * read back, and that they land in a private file. The store is process-wide: setFile names its
 * file, and an empty name makes it follow the program folder. Tests that redirect it save the
 * previous file and set it again at the end.
 */
#include "platform/SettingsStore.h"

#include "platform/Folders.h"

#include <QFile>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SettingsStore, RegistryAndProfileValuesRoundTrip) {
  QString lang;
  EXPECT_FALSE(SettingsStore::RegQueryString("Software\\TAVMOSOFT\\VornZUD", "LANG", &lang));
  SettingsStore::RegSetString("Software\\TAVMOSOFT\\VornZUD", "LANG", "1049");
  // Backslashes, slashes and a trailing slash name the same key, so the value written above is
  // found.
  ASSERT_TRUE(SettingsStore::RegQueryString("Software/TAVMOSOFT/VornZUD/", "LANG", &lang));
  EXPECT_EQ(lang, "1049");

  EXPECT_EQ(SettingsStore::GetProfileInt("Settings", "Missing", 7), 7);
  SettingsStore::WriteProfileInt("Settings", "Count", 3);
  EXPECT_EQ(SettingsStore::GetProfileInt("Settings", "Count", 7), 3);

  // The length is passed because the data contains zero bytes; without it the array would end at
  // the first one.
  const QByteArray widths("\x02\x00\x00\x00\x50\x00\x00\x00\x64\x00\x00\x00", 12);
  SettingsStore::WriteProfileBinary("ListCtrls", "1001", widths);
  QByteArray back;
  ASSERT_TRUE(SettingsStore::GetProfileBinary("ListCtrls", "1001", &back));
  EXPECT_EQ(back, widths);
  EXPECT_FALSE(SettingsStore::GetProfileBinary("ListCtrls", "1002", &back));
}

TEST(SettingsStore, ValuesPersistInTheRedirectedFile) {
  QTemporaryDir dir;
  const QString previous = SettingsStore::file();
  // The folder "sub" does not exist yet, so the store has to create it when writing.
  SettingsStore::setFile(dir.path() + "/sub/store.ini");
  SettingsStore::WriteProfileString("Login", "User", "admin");
  EXPECT_TRUE(QFile::exists(dir.path() + "/sub/store.ini"));
  SettingsStore::setFile(previous);
  // The other file never got this value, so the default comes back; a cache kept across setFile
  // would still say "admin".
  EXPECT_EQ(SettingsStore::GetProfileString("Login", "User", "none"), "none");
  SettingsStore::setFile(dir.path() + "/sub/store.ini");
  EXPECT_EQ(SettingsStore::GetProfileString("Login", "User", "none"), "admin");
  SettingsStore::setFile(previous);
}

// The store holds the remembered-login token: only its owner may read it, also when an older
// store was left readable by others.
TEST(SettingsStore, TheFileIsPrivate) {
  QTemporaryDir dir;
  const QString previous = SettingsStore::file();
  // A file that cannot be examined gives 0, which matches none of the expected modes.
  const auto modeOf = [](const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0u;
  };
  // Under 022 a plainly created file would be 0644 and a folder 0755, so the private modes must
  // come from the store itself. The umask belongs to the whole process and is put back below.
  const mode_t umask = ::umask(022);
  const QString fresh = dir.path() + "/new/VornZUD.ini";
  SettingsStore::setFile(fresh);
  SettingsStore::setValue("Login/Token", "secret");
  EXPECT_EQ(modeOf(fresh), 0600u);
  EXPECT_EQ(modeOf(dir.path() + "/new"), 0700u);
  SettingsStore::setValue("Login/Token", "other");
  EXPECT_EQ(modeOf(fresh), 0600u) << "a rewrite keeps the mode";

  const QString old = dir.path() + "/old.ini";
  QFile f(old);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[Login]\nToken=kept\n");
  f.close();
  ASSERT_EQ(::chmod(QFile::encodeName(old).constData(), 0644), 0);
  SettingsStore::setFile(old);
  // Reading alone is enough to tighten the mode from 0644 to 0600, and the value survives it.
  EXPECT_EQ(SettingsStore::value("Login/Token").toString(), "kept");
  EXPECT_EQ(modeOf(old), 0600u);
  ::umask(umask);
  SettingsStore::setFile(previous);
}

// Unless a test names a file, the store is the program folder's own: another home, other values.
TEST(SettingsStore, FollowsTheProgramFolder) {
  QTemporaryDir a, b;
  const QString previousFile = SettingsStore::file();
  const QString previousDir = Folders::ProgramDir();
  SettingsStore::setFile({});
  Folders::SetProgramDir(a.path());
  SettingsStore::setValue("Recording/Folders", QStringList{"/a/"});
  EXPECT_EQ(SettingsStore::file(), a.path() + "/settings.ini");
  Folders::SetProgramDir(b.path());
  EXPECT_FALSE(SettingsStore::contains("Recording/Folders"));
  SettingsStore::setValue("Recording/Folders", QStringList{"/b/"});
  // Going back to the first folder must show its own list again, unchanged by the write to the
  // second.
  Folders::SetProgramDir(a.path());
  EXPECT_EQ(SettingsStore::value("Recording/Folders").toStringList(), QStringList{"/a/"});
  Folders::SetProgramDir({});
  EXPECT_EQ(SettingsStore::value("Recording/Folders", 7).toInt(), 7) << "no folder, no store";
  Folders::SetProgramDir(previousDir);
  SettingsStore::setFile(previousFile);
}

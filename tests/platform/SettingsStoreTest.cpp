#include "platform/SettingsStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SettingsStore, RegistryAndProfileValuesRoundTrip) {
  QString lang;
  EXPECT_FALSE(SettingsStore::RegQueryString("Software\\TAVMOSOFT\\VornZUD", "LANG", &lang));
  SettingsStore::RegSetString("Software\\TAVMOSOFT\\VornZUD", "LANG", "1049");
  ASSERT_TRUE(SettingsStore::RegQueryString("Software/TAVMOSOFT/VornZUD/", "LANG", &lang));
  EXPECT_EQ(lang, "1049");

  EXPECT_EQ(SettingsStore::GetProfileInt("Settings", "Missing", 7), 7);
  SettingsStore::WriteProfileInt("Settings", "Count", 3);
  EXPECT_EQ(SettingsStore::GetProfileInt("Settings", "Count", 7), 3);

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
  SettingsStore::setFile(dir.path() + "/sub/store.ini");
  SettingsStore::WriteProfileString("Login", "User", "admin");
  EXPECT_TRUE(QFile::exists(dir.path() + "/sub/store.ini"));
  SettingsStore::setFile(previous);
  EXPECT_EQ(SettingsStore::GetProfileString("Login", "User", "none"), "none");
  SettingsStore::setFile(dir.path() + "/sub/store.ini");
  EXPECT_EQ(SettingsStore::GetProfileString("Login", "User", "none"), "admin");
  SettingsStore::setFile(previous);
}

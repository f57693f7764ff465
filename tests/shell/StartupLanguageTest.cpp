// The installation's language decides the interface: its own process, since the text tables are
// loaded once per process.
#include "foundation/LanTable.h"
#include "platform/SettingsStore.h"
#include "shell/ShellFixture.h"

TEST(StartupLanguage, TheInstallationLanguageSelectsTablesScriptAndLocale) {
  SeededHome home;
  SettingsStore::RegSetString("Software\\TAVMOSOFT\\VornZUD", "LANG", "1046");
  TestApp app;
  ASSERT_TRUE(app.InitInstance()) << app.messages.join('\n').toStdString();
  EXPECT_TRUE(ReadFile(home.cfg()).contains("<Language cursel=\"3\">"));
  EXPECT_EQ(app.m_nLanguage, 2);
  EXPECT_EQ(app.m_LangID, 2070);
  EXPECT_EQ(app.m_strLanTable, "LanTable-ptg.xml");
  EXPECT_EQ(GetLanText(10294), "Cancelar");
  EXPECT_EQ(QLocale().language(), QLocale::Portuguese);
  EXPECT_EQ(QLocale().territory(), QLocale::Portugal);
  const db::Recordset names = OpenRecordset("SELECT * FROM [Trigger] where ID = 1");
  EXPECT_EQ(names.Field("Name").toString(), "Plano de alarme 1") << "the Portuguese script";
}

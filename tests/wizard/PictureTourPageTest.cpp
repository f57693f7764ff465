// The wizard's picture tour: the pictures of the installation's language, painted by the skin
// painter, chosen with the dot buttons and shown by themselves after the page starts and after
// RestartTour.

#include "foundation/LanTable.h"
#include "foundation/UiLanguage.h"
#include "platform/Folders.h"
#include "platform/Format.h"
#include "platform/SettingsStore.h"
#include "support/TempHome.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"
#include "widgets/SkinLayout.h"
#include "widgets/WidgetTestSupport.h"
#include "wizard/SetupWizardPicShowDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(PictureTourRules, FolderOfEachLanguage) {
  const std::pair<const char*, const char*> cases[] = {
      {"2052", "Wizard/cn/"}, {"1033", "Wizard/en/"}, {"1046", "Wizard/ptg/"},
      {"1049", "Wizard/ru/"}, {"2070", ""},           {"", ""},
  };
  for (const auto& [lang, folder] : cases)
    EXPECT_EQ(WizardPictureFolder(lang), folder) << lang;
}

class PictureTourPageTest : public testing::Test {
protected:
  void SetUp() override {
    Skin::SetFolder(VZ_SKIN_DIR);
    // The painted tour pictures lie in the build's resource folder, beside the skin.
    Folders::SetResourceDir(QFileInfo(QString(VZ_SKIN_DIR)).path());
  }
  void TearDown() override {
    page.reset();
    Skin::SetFolder(QString());
  }
  void Start(const QString& lang) {
    if (!lang.isEmpty())
      SettingsStore::RegSetString(FormatText(kInstallLanguageKey, kProgramName), "LANG", lang);
    page = std::make_unique<CSetupWizardPicShowDlg>();
    page->show();
  }
  QImage Area() const { return page->grab().toImage().copy(CSetupWizardPicShowDlg::kPictureArea); }
  std::vector<bool> Dots() const {
    return {page->IsDotHighlighted(1), page->IsDotHighlighted(2), page->IsDotHighlighted(3),
            page->IsDotHighlighted(4)};
  }

  TempHome home;
  std::unique_ptr<CSetupWizardPicShowDlg> page;
};

TEST_F(PictureTourPageTest, ShowsPictureOneByItselfAndEachDotItsPicture) {
  Start("1046");
  EXPECT_EQ(page->PictureFolder(), "Wizard/ptg/");
  EXPECT_EQ(page->ShownPicture(), 0);
  ASSERT_TRUE(WaitUntil([&] { return page->ShownPicture() == 1; }));
  const QImage first = Area();
  SaveShot(page->grab().toImage(), "wizard_tour_ptg_1");
  QTest::mouseClick(page->GetDlgItem(16253), Qt::LeftButton);
  EXPECT_EQ(page->ShownPicture(), 3);
  EXPECT_EQ(Dots(), (std::vector<bool>{false, false, true, false}));
  const QImage third = Area();
  EXPECT_NE(first, third);
  // The painted area is the file stretched over it.
  const QImage file(Folders::FindFile("Wizard/ptg/Pic3.bmp"));
  ASSERT_FALSE(file.isNull());
  EXPECT_EQ(third.pixel(300, 200), file.pixel(300, 200));
  page->RestartTour();
  ASSERT_TRUE(WaitUntil([&] { return page->ShownPicture() == 1; }));
  EXPECT_EQ(Dots(), (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(Area(), first);
}

TEST_F(PictureTourPageTest, EveryLanguageHasItsFourPictures) {
  for (const char* lang : {"2052", "1033", "1046", "1049"}) {
    Start(lang);
    for (int k = 1; k <= 4; ++k) {
      QTest::mouseClick(page->GetDlgItem(CSetupWizardPicShowDlg::kDotIds[k - 1]), Qt::LeftButton);
      EXPECT_EQ(page->ShownPicture(), k) << lang;
    }
    SaveShot(page->grab().toImage(), QString("wizard_tour_%1_4").arg(lang));
  }
}

// A fresh install has no "LANG" value: the tour shows the pictures of the interface's language.
TEST_F(PictureTourPageTest, AFreshInstallShowsThePicturesOfTheInterfaceLanguage) {
  const QLocale previous;
  const std::pair<int, const char*> cases[] = {
      {1033, "Wizard/en/"}, {1049, "Wizard/ru/"}, {2052, "Wizard/cn/"}, {1046, "Wizard/ptg/"}};
  for (const auto& [id, folder] : cases) {
    SetUiLanguage(id);
    Start("");
    EXPECT_EQ(page->PictureFolder(), folder);
    ASSERT_TRUE(WaitUntil([&] { return page->ShownPicture() == 1; })) << folder;
    if (id == 1033)
      SaveShot(page->grab().toImage(), "wizard_tour_fresh_english");
  }
  QLocale::setDefault(previous);
  Start("2070"); // a value of none of the four: the interface's language too
  EXPECT_FALSE(page->PictureFolder().isEmpty());
}

TEST_F(PictureTourPageTest, WithoutPicturesTheDotsMoveAndTheAreaStays) {
  Folders::SetResourceDir(home.dir()); // a resource folder without pictures
  Start("1046");
  const QImage before = Area();
  QTest::mouseClick(page->GetDlgItem(16250), Qt::LeftButton);
  EXPECT_EQ(Dots(), (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(page->ShownPicture(), 0);
  EXPECT_EQ(Area(), before);
}

} // namespace

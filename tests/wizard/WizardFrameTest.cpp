// The wizard frame closed without its finish: the start-up choice is kept all the same.
#include "foundation/XmlDom.h"
#include "platform/Folders.h"
#include "support/TempHome.h"
#include "support/TestPaths.h"
#include "wizard/SetupWizardDlg.h"
#include "wizard/WizardHost.h"

#include <QCheckBox>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// SaveSystemConfig does nothing and the settings live only in memory, so a choice found in the
// file was not put there by this host. The flag starts at -1, which tells a host that was never
// called from one that was given 0.
struct FrameTestHost : IWizardHost {
  WizardRecordSettings settings;
  int wizardFlag = -1;
  WizardRecordSettings& Settings() override { return settings; }
  void SaveSystemConfig() override {}
  HWND MainWindow() const override { return nullptr; }
  void SetWizardFlag(int flag) override { wizardFlag = flag; }
};

// Returns the single character after the tag, enough for a choice of 0 or 1. A file that cannot be
// opened or has no such tag gives an empty text, which matches neither.
QString StoredChoice() {
  QFile file(Folders::ProgramPath("Systemcfg.xml"));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  const QString text = QString::fromUtf8(file.readAll());
  const QString tag = "<StartupDisplayWizard>";
  const qsizetype at = text.indexOf(tag);
  return at < 0 ? QString() : text.mid(at + tag.size(), 1);
}

} // namespace

TEST(WizardFrame, ClosedByItsCrossItKeepsTheStartUpChoice) {
  TempHome home;
  ASSERT_TRUE(
      QFile::copy(QString(VZ_RESOURCE_DIR) + "/home/Systemcfg.xml", home.path("Systemcfg.xml")));
  FrameTestHost host;
  CSetupWizardDlg wizard;
  ASSERT_TRUE(wizard.Create(&host));
  QDialog* w = wizard.Window();
  auto* startup = w->findChild<QCheckBox*>(QString::number(CSetupWizardDlg::IDC_STARTUP));
  auto* cross = w->findChild<QToolButton*>("FrameClose");
  ASSERT_TRUE(startup && cross);
  // Each showing starts from the setting: unticked, closed by the cross, then ticked again.
  for (const int choice : {0, 1}) {
    bool ticked = false;
    // DoModal does not return until the dialog closes, so the clicks are queued first and run
    // inside its event loop. The captured locals outlive them for the same reason. The box is read
    // before the click changes it.
    QTimer::singleShot(0, w, [&] {
      ticked = startup->isChecked();
      // The click goes near the left edge at half height, where the box itself is drawn.
      QTest::mouseClick(startup, Qt::LeftButton, {}, QPoint(8, startup->height() / 2));
      QTest::mouseClick(cross, Qt::LeftButton);
    });
    EXPECT_EQ(wizard.DoModal(&host), IDCANCEL);
    EXPECT_EQ(ticked, choice == 0) << "the box shows the setting";
    EXPECT_EQ(StoredChoice(), QString::number(choice));
    EXPECT_EQ(host.settings.StartupDisplayWizard, choice);
    EXPECT_EQ(host.wizardFlag, 0);
  }
}

// Every window and dialog that exists, in each of the four languages at both screen sizes: each
// text fits its control, each control lies inside its parent, each dialog inside the screen, and
// the map window leaves nothing behind when it closes. One process per language and size, as the
// text tables are the process's own.
#include "support/LookCheck.h"

#include "FrameFixture.h"
#include "devadmin/DlgBatchSetting.h"
#include "devadmin/DlgTimingTaskExec.h"
#include "emap/DlgMapMng.h"
#include "events/RecManagerDlg.h"
#include "foundation/LanTable.h"
#include "platform/SettingsStore.h"
#include "shell/AboutDlg.h"
#include "shell/ChildView.h"
#include "shell/DlgBottomTool.h"
#include "shell/ExitSoftDlg.h"
#include "shell/LoginDlg.h"
#include "users/LogDlg.h"
#include "users/UserRegister.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinLayout.h"
#include "widgets/SkinTheme.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

struct Look {
  const char* langId; // the installation's language
  QSize screen;
};

std::string LookName(const ::testing::TestParamInfo<Look>& info) {
  return std::string(info.param.langId) + "_" + std::to_string(info.param.screen.width());
}

class LookWalk : public MainFrameTest, public ::testing::WithParamInterface<Look> {
protected:
  void SetUp() override {
    Skin::SetFolder(VZ_SKIN_DIR);
    ApplySkinTheme();
    SettingsStore::RegSetString("Software\\TAVMOSOFT\\VornZUD", "LANG", GetParam().langId);
    app.realDialogs = false;
    Start();
    app.frame->showNormal();
    app.frame->setGeometry(QRect(QPoint(0, 0), GetParam().screen));
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    Skin::SetFolder(QString());
    MainFrameTest::TearDown();
  }
  QRect Screen() const { return QRect(QPoint(0, 0), GetParam().screen); }

  // Runs a dialog as its callers do and lists its faults while it is shown.
  QStringList DialogFaults(const std::function<int()>& run, const char* what) {
    QStringList faults;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) {
        faults << QString("%1: not shown").arg(what);
        return;
      }
      for (const QString& fault : look::Faults(dialog, Screen()))
        faults << QString("%1: %2").arg(what, fault);
      dialog->done(IDOK);
    });
    run();
    return faults;
  }
};

TEST_P(LookWalk, EveryPageAndDialogFitsItsTextsAndParents) {
  ASSERT_GT(CLanTable::Global().Count(), 0);
  QStringList faults;
  TDlgBottomTool& bar = app.frame->ChildView()->BottomTool();
  // Each page with its tab checked, so the bold caption of the active tab is the one measured.
  for (UINT tab : {TDlgBottomTool::IDC_LIVE, TDlgBottomTool::IDC_PLAYBACK,
                   TDlgBottomTool::IDC_SYSCONFIG, TDlgBottomTool::IDC_DEVICE}) {
    QTest::mouseClick(&bar.Button(tab), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar.Button(tab).GetChecked());
    for (const QString& fault : look::Faults(app.frame, Screen()))
      faults << QString("page of tab %1: %2").arg(tab).arg(fault);
  }

  // The map window stands in its frame inside the main window, and goes when closed.
  QTest::mouseClick(&bar.Button(TDlgBottomTool::IDC_EMAP), Qt::LeftButton);
  QCoreApplication::processEvents();
  CDlgMapMng* map = bar.MapDlg();
  ASSERT_TRUE(map->isVisible());
  EXPECT_GE(map->width(), 400);
  EXPECT_GE(map->height(), 300);
  faults << look::Faults(map, app.frame->geometry());
  QTest::mouseClick(map->findChild<QWidget*>("FrameClose"), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(map->isVisible()) << "nothing floats over the video once the map is closed";
  EXPECT_FALSE(bar.Button(TDlgBottomTool::IDC_EMAP).GetChecked());
  EXPECT_TRUE(bar.Button(TDlgBottomTool::IDC_DEVICE).GetChecked()) << "the page underneath";

  faults << DialogFaults([] { return CLoginDlg().DoModal(); }, "login");
  faults << DialogFaults(
      [] {
        CLoginDlg unlock;
        unlock.m_nMode = CLoginDlg::kModeUnlock;
        return unlock.DoModal();
      },
      "unlock");
  for (int mode : {TExitSoftDlg::kModeExit, TExitSoftDlg::kModeLock}) {
    faults << DialogFaults(
        [&] {
          TExitSoftDlg exit(app.frame);
          exit.m_nMode = mode;
          exit.m_strTitle = GetLanText(mode == TExitSoftDlg::kModeLock ? 10248 : 11184);
          return exit.DoModal();
        },
        mode == TExitSoftDlg::kModeLock ? "lock" : "exit");
  }
  faults << DialogFaults([] { return CUserRegister().exec(); }, "registration");
  faults << DialogFaults(
      [&] {
        CAboutDlg about(app.frame);
        EXPECT_FALSE(
            static_cast<QLabel*>(about.GetDlgItem(CAboutDlg::IDC_VERSION))->text().isEmpty());
        return about.DoModal();
      },
      "about");
  // The refusals, questions and errors the program asks most, in every box type.
  for (int type : {0, 1, 3, 4})
    for (int text : {10616, 10012, 10009})
      faults << DialogFaults(
          [&] {
            return MyMessageBox(GetLanText(text), GetLanText(10292), type, app.frame).DoModal();
          },
          "message box");
  faults << DialogFaults([&] { return TLogDlg(app.frame).DoModal(); }, "log");
  faults << DialogFaults([&] { return TRecManagerDlg(app.frame).DoModal(); }, "records");
  faults << DialogFaults([&] { return TDlgBatchSetting(app.frame).DoModal(); }, "batch");
  faults << DialogFaults([&] { return TDlgTimingTaskExec(app.frame).DoModal(); }, "tasks");
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(FourLanguagesTwoScreens, LookWalk,
                         ::testing::Values(Look{"2052", {1920, 1080}}, Look{"2052", {1280, 800}},
                                           Look{"1033", {1920, 1080}}, Look{"1033", {1280, 800}},
                                           Look{"1046", {1920, 1080}}, Look{"1046", {1280, 800}},
                                           Look{"1049", {1920, 1080}}, Look{"1049", {1280, 800}}),
                         LookName);

} // namespace

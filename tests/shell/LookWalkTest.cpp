// Every window and dialog that exists, in each of the four languages at both screen sizes: each
// text fits its control, each control lies inside its parent, each dialog inside the screen and in
// the one dialog frame, and the map window leaves nothing behind when it closes. One process per
// language and size, as the text tables are the process's own. A picture of each window is left in
// the working folder ("look/<language>_<width>_<window>.png") to be looked at side by side.
#include "support/LookCheck.h"

#include "FrameFixture.h"
#include "devadmin/DeviceMngDlg.h"
#include "devadmin/DlgBatchSetting.h"
#include "devadmin/DlgTimingTaskExec.h"
#include "device/TreeContext.h"
#include "device/tree/TreeNodeOps.h"
#include "emap/DlgMapMng.h"
#include "emap/MapConfigDlg.h"
#include "emap/MapPinCatalogue.h"
#include "emap/MapPinCfg.h"
#include "emap/MapVideoDlg.h"
#include "events/AlarmScheduleDlg.h"
#include "events/RecManagerDlg.h"
#include "events/TimeScheduleDlg.h"
#include "foundation/LanTable.h"
#include "liveview/Preview.h"
#include "liveview/VideoMngDlg.h"
#include "liveview/VideoPViewDlg.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "shell/AboutDlg.h"
#include "shell/ChildView.h"
#include "shell/DlgBottomTool.h"
#include "shell/DlgInfo.h"
#include "shell/ExitSoftDlg.h"
#include "shell/LoginDlg.h"
#include "support/TestPaths.h"
#include "users/ChangePswDlg.h"
#include "users/ComMng.h"
#include "users/DlgAdduser.h"
#include "users/DlgAdvancedParam.h"
#include "users/DlgAssocDevice.h"
#include "users/LogDlg.h"
#include "users/UserManagerDlg.h"
#include "users/UserRegister.h"
#include "users/UserStore.h"
#include "widgets/FramedDialog.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinLayout.h"
#include "widgets/SkinTheme.h"
#include "widgets_aux/PreZoomWndDlg.h"
#include "wizard/SetupWizardBaseConfig.h"
#include "wizard/SetupWizardDlg.h"
#include "wizard/SetupWizardGenQRCode.h"
#include "wizard/SetupWizardManualAddServer.h"
#include "wizard/SetupWizardPicShowDlg.h"
#include "wizard/SetupWizardSearchDev.h"
#include "wizard/WizardHost.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <vector>

namespace {

struct Look {
  const char* langId; // the installation's language
  QSize screen;
};

std::string LookName(const ::testing::TestParamInfo<Look>& info) {
  return std::string(info.param.langId) + "_" + std::to_string(info.param.screen.width());
}

// A window as its callers show it over the main window; returns what the window returned.
struct Window {
  const char* name;
  std::function<int(QWidget* frame)> run;
};

template <class Dialog> int Modal(QWidget* frame) { return Dialog(frame).DoModal(); }
template <class Dialog> int Exec(QWidget* frame) { return Dialog(frame).exec(); }

// The advanced settings dialog with the page of a tree item shown.
int AdvancedPage(QWidget* frame, int item) {
  TDlgAdvancedParam dialog(frame);
  dialog.OnTreeClick(dialog.Tree()->topLevelItem(0)->child(item));
  return dialog.DoModal();
}

// A page whose own frame is not built yet, shown alone in the dialog frame at its own size.
int Alone(QWidget* frame, const std::function<QWidget*(QWidget* host)>& make) {
  CFramedDialog host(frame);
  QWidget* page = make(&host);
  host.resize(page->width() + host.width() - host.ClientArea().width(),
              page->height() + host.height() - host.ClientArea().height());
  page->move(host.ClientArea().topLeft());
  host.CentreOver(frame);
  return host.exec();
}

int RunExitDialog(QWidget* frame, int mode, int titleId) {
  TExitSoftDlg dialog(frame);
  dialog.m_nMode = mode;
  dialog.m_strTitle = GetLanText(titleId);
  return dialog.DoModal();
}

struct WalkWizardHost : IWizardHost {
  WizardRecordSettings settings;
  WizardRecordSettings& Settings() override { return settings; }
  void SaveSystemConfig() override {}
  HWND MainWindow() const override { return nullptr; }
};

// Every dialog of the program and every page that waits for its frame; a new window is one line.
std::vector<Window> Windows() {
  static WalkWizardHost wizardHost;
  return {
      {"login", [](QWidget*) { return CLoginDlg().DoModal(); }},
      {"unlock",
       [](QWidget*) {
         CLoginDlg unlock;
         unlock.m_nMode = CLoginDlg::kModeUnlock;
         return unlock.DoModal();
       }},
      {"exit", [](QWidget* frame) { return RunExitDialog(frame, TExitSoftDlg::kModeExit, 11184); }},
      {"lock", [](QWidget* frame) { return RunExitDialog(frame, TExitSoftDlg::kModeLock, 10248); }},
      {"registration", [](QWidget*) { return CUserRegister().exec(); }},
      {"about",
       [](QWidget* frame) {
         CAboutDlg about(frame);
         EXPECT_FALSE(
             static_cast<QLabel*>(about.GetDlgItem(CAboutDlg::IDC_VERSION))->text().isEmpty());
         return about.DoModal();
       }},
      {"log", TLogDlg::RunFramed},
      {"records", Modal<TRecManagerDlg>},
      {"alarm plans", RunAlarmPlanDialog},
      {"time schedules", RunTimeScheduleDialog},
      {"batch", Modal<TDlgBatchSetting>},
      {"tasks", Modal<TDlgTimingTaskExec>},
      {"advanced settings", Modal<TDlgAdvancedParam>},
      {"advanced settings file server", [](QWidget* frame) { return AdvancedPage(frame, 0); }},
      {"advanced settings HTTP server", [](QWidget* frame) { return AdvancedPage(frame, 1); }},
      {"serial port",
       [](QWidget* frame) {
         CComMng* dialog = static_cast<CMainFrame*>(frame)->SerialSettings();
         dialog->FillPortList();
         dialog->CentreOver(frame);
         return dialog->exec();
       }},
      {"device manager",
       [](QWidget* frame) {
         auto* bar = &static_cast<CMainFrame*>(frame)->ChildView()->BottomTool();
         return int(bar->OnCommand(TDlgBottomTool::ID_DEVICE_MANAGER));
       }},
      {"add user", Modal<TDlgAdduser>},
      {"password", Modal<TChangePswDlg>},
      {"device choice",
       [](QWidget* frame) {
         std::vector<CDeviceBase*> chosen;
         return TDlgAssocDevice(chosen, {}, frame).DoModal();
       }},
      {"map", Modal<CMapConfigDlg>},
      {"pin",
       [](QWidget* frame) {
         MapPinCatalogue catalogue;
         catalogue.Load(MapPinFolder() + "MapPinCfg.xml");
         CMapPinCfg pin(MapPinFolder(), catalogue.names, frame);
         pin.m_strName = "Gate";
         pin.m_strBinding = "Entrance Channel 1";
         pin.m_strIconPath = catalogue.IconPath(0);
         pin.m_bEditMode = TRUE;
         return pin.DoModal();
       }},
      {"wizard QR code",
       [](QWidget* frame) {
         return Alone(frame, [](QWidget* host) { return new CSetupWizardGenQRCode(host); });
       }},
      {"wizard base configuration",
       [](QWidget* frame) {
         return Alone(frame,
                      [](QWidget* host) { return new CSetupWizardBaseConfig(&wizardHost, host); });
       }},
      {"wizard picture tour",
       [](QWidget* frame) {
         return Alone(frame, [](QWidget* host) {
           // The tour's pictures are painted into the built resources.
           const QString resources = Folders::ResourceDir();
           Folders::SetResourceDir(QFileInfo(QString(VZ_SKIN_DIR)).path());
           auto* page = new CSetupWizardPicShowDlg(host);
           page->ShowPicture(1); // without waiting for the tour's first step
           Folders::SetResourceDir(resources);
           return page;
         });
       }},
      {"wizard",
       [](QWidget* frame) {
         CSetupWizardDlg wizard;
         wizard.Create(&wizardHost, frame);
         return wizard.Window()->exec();
       }},
      {"wizard manual add", Exec<CSetupWizardManualAddServer>},
      {"wizard search",
       [](QWidget* frame) {
         return Alone(frame, [](QWidget* host) { return new CSetupWizardSearchDev(host); });
       }},
      {"zoom preview",
       [](QWidget* frame) {
         return Alone(frame, [](QWidget* host) {
           auto* panel = new CPreZoomWndDlg(host);
           panel->setWindowFlags(Qt::Widget);
           panel->show();
           return panel;
         });
       }},
  };
}

QString PictureName(const QString& what) {
  QString name = what;
  name.replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
  return name;
}

class LookWalk : public MainFrameTest, public ::testing::WithParamInterface<Look> {
protected:
  void SetUp() override {
    Skin::SetFolder(VZ_SKIN_DIR);
    ApplySkinTheme();
    SettingsStore::RegSetString("Software\\TAVMOSOFT\\VornZUD", "LANG", GetParam().langId);
    app.realDialogs = false;
    // An administrator, who sees every page, with one operator in the user list.
    app.beforeFrame = [] {
      TreeContext().UserID = 1;
      TreeContext().UserLevel = 1;
      NewUser user;
      user.name = "operator1";
      user.password = "Secret17";
      InsertUser(user, {});
    };
    Start();
    app.frame->showNormal();
    app.frame->setGeometry(QRect(QPoint(0, 0), GetParam().screen));
    QCoreApplication::processEvents();
    QDir().mkpath("look");
  }
  void TearDown() override {
    Skin::SetFolder(QString());
    MainFrameTest::TearDown();
  }
  QRect Screen() const { return QRect(QPoint(0, 0), GetParam().screen); }

  // The faults of a shown window, each named after it, and its picture left for the eye.
  QStringList WindowFaults(QWidget* window, const QRect& area, const QString& what) {
    window->grab().save(QString("look/%1_%2_%3.png")
                            .arg(GetParam().langId)
                            .arg(GetParam().screen.width())
                            .arg(PictureName(what)));
    QStringList faults;
    for (const QString& fault : look::Faults(window, area))
      faults << QString("%1: %2").arg(what, fault);
    return faults;
  }

  // Runs a dialog as its callers do and lists its faults while it is shown.
  QStringList DialogFaults(const std::function<int()>& run, const QString& what) {
    QStringList faults;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) {
        faults << QString("%1: not shown").arg(what);
        return;
      }
      if (!(dialog->windowFlags() & Qt::FramelessWindowHint))
        faults << QString("%1: leans on the window manager's frame").arg(what);
      faults << WindowFaults(dialog, Screen(), what);
      dialog->done(IDOK);
    });
    run();
    return faults;
  }
};

TEST_P(LookWalk, EveryPageAndDialogFitsItsTextsAndParents) {
  ASSERT_GT(CLanTable::Global().Count(), 0);
  QStringList faults;
  TChildView* view = app.frame->ChildView();
  TDlgBottomTool& bar = view->BottomTool();
  // Each page with its tab checked, so the bold caption of the active tab is the one measured.
  for (UINT tab : {TDlgBottomTool::IDC_LIVE, TDlgBottomTool::IDC_PLAYBACK,
                   TDlgBottomTool::IDC_SYSCONFIG, TDlgBottomTool::IDC_DEVICE}) {
    QTest::mouseClick(&bar.Button(tab), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar.Button(tab).GetChecked());
    faults << WindowFaults(app.frame, Screen(), QString("page of tab %1").arg(tab));
  }
  // The live page's lower panel on its colour page, where the device's defaults are restored.
  QTest::mouseClick(&bar.Button(TDlgBottomTool::IDC_LIVE), Qt::LeftButton);
  CLeftBottomViewDlg& lower = view->RightView().BottomPanel();
  if (lower.m_bFolded)
    QTest::mouseClick(lower.Button(CLeftBottomViewDlg::kFoldId), Qt::LeftButton);
  QTest::mouseClick(lower.Button(CLeftBottomViewDlg::kTabIds[3]), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_TRUE(lower.ColourPage().DefaultButton()->isVisible());
  faults << WindowFaults(app.frame, Screen(), "colour page");
  QTest::mouseClick(lower.Button(CLeftBottomViewDlg::kTabIds[0]), Qt::LeftButton);

  // 36 windows: each title strip names its window whole or by its number, never cut.
  CVideoMngDlg* grid = app.frame->VideoGrid();
  grid->SetSplitMode(36, 0);
  QCoreApplication::processEvents();
  int whole = 0; // windows that show their whole title: all of them or none
  for (int i = 0; i < 36; ++i) {
    const CVideoPViewDlg* window = grid->PreviewWnd(i);
    const QString shown = window->ShownTitle();
    EXPECT_TRUE(shown == window->Title() || shown == QString::number(i + 1))
        << "window " << i << ": " << shown.toStdString();
    whole += shown == window->Title() ? 1 : 0;
  }
  EXPECT_TRUE(whole == 0 || whole == 36) << whole << " of 36 windows show their whole title";
  faults << WindowFaults(app.frame, Screen(), "live page 36 windows");
  grid->SetSplitMode(4, 0);

  // The snapshot preview over the main window, with its tool bar.
  {
    QImage snapshot(640, 480, QImage::Format_RGB32);
    snapshot.fill(QColor(90, 110, 130));
    const QString file = home.path("snapshot.jpg"); // the runs side by side share look/
    ASSERT_TRUE(snapshot.save(file, "JPEG"));
    CPreview preview(app.frame);
    preview.resize(532, 434);
    preview.show();
    ASSERT_EQ(preview.LoadPicture(file), 1);
    QCoreApplication::processEvents();
    faults << WindowFaults(&preview, Screen(), "snapshot preview");
  }
  QTest::mouseClick(&bar.Button(TDlgBottomTool::IDC_DEVICE), Qt::LeftButton);

  // The map window stands in its frame inside the main window, its video windows inside it, and
  // it goes when closed.
  QTest::mouseClick(&bar.Button(TDlgBottomTool::IDC_EMAP), Qt::LeftButton);
  QCoreApplication::processEvents();
  CDlgMapMng* map = bar.MapDlg();
  ASSERT_TRUE(map->isVisible());
  EXPECT_GE(map->width(), 400);
  EXPECT_GE(map->height(), 300);
  const auto videos = map->findChildren<CMapVideoDlg*>();
  ASSERT_FALSE(videos.isEmpty());
  videos.front()->setWindowTitle(QStringLiteral("Entrance Channel 1"));
  videos.front()->show();
  faults << WindowFaults(map, app.frame->geometry(), "map panel");
  videos.front()->hide();
  QTest::mouseClick(map->findChild<QWidget*>("FrameClose"), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(map->isVisible()) << "nothing floats over the video once the map is closed";
  EXPECT_FALSE(bar.Button(TDlgBottomTool::IDC_EMAP).GetChecked());
  EXPECT_TRUE(bar.Button(TDlgBottomTool::IDC_DEVICE).GetChecked()) << "the page underneath";

  // The management container's pages, the user manager's two pages among them.
  QTest::mouseClick(&bar.Button(TDlgBottomTool::IDC_SYSCONFIG), Qt::LeftButton);
  TDeviceMngDlg& pages = view->DeviceMng();
  const auto* groupTab =
      pages.findChild<CPngButton*>(QString::number(TDeviceMngDlg::IDC_GROUP_LIST));
  for (int page = 0; page < TDeviceMngDlg::kPageCount; ++page) {
    pages.ShowPage(page);
    QCoreApplication::processEvents();
    EXPECT_FALSE(groupTab->isVisibleTo(&pages)) << "no group list here, no tab for one: " << page;
    faults << WindowFaults(app.frame, Screen(), QString("management page %1").arg(page));
  }
  for (int id : {TDeviceMngDlg::IDC_DEVICE_LIST, TDeviceMngDlg::IDC_GROUP_LIST})
    EXPECT_FALSE(pages.findChild<CPngButton*>(QString::number(id))->Caption().isEmpty())
        << "a tab without a label: " << id;
  auto* users = qobject_cast<TUserManagerDlg*>(pages.Page(5));
  ASSERT_TRUE(users);
  pages.ShowPage(5);
  for (int page : {1, 0}) {
    users->ShowPage(page);
    QCoreApplication::processEvents();
    faults << WindowFaults(app.frame, Screen(), QString("user manager page %1").arg(page));
  }

  // The notification pop-up, risen whole, with what the device tree writes when a device is added.
  TreeContext().ShowInfo(DeviceOperationText(10102, "Parking", "127.0.0.4", 5000), {});
  clock->Advance(CDlgInfo::kRiseMs * (CDlgInfo::kSize.height() / CDlgInfo::kStepPixels + 2));
  auto* popUp = app.frame->findChild<CDlgInfo*>();
  ASSERT_TRUE(popUp && popUp->isVisible());
  faults << WindowFaults(popUp, popUp->geometry(), "pop-up");
  popUp->HideNow();

  for (const Window& window : Windows())
    faults << DialogFaults([&] { return window.run(app.frame); }, window.name);
  // The refusals, questions and errors the program asks most, in every box type.
  for (int type : {0, 1, 3, 4})
    for (int text : {10616, 10012, 10009})
      faults << DialogFaults(
          [&] {
            return MyMessageBox(GetLanText(text), GetLanText(10292), type, app.frame).DoModal();
          },
          QString("message box %1 %2").arg(type).arg(text));
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(FourLanguagesTwoScreens, LookWalk,
                         ::testing::Values(Look{"2052", {1920, 1080}}, Look{"2052", {1280, 800}},
                                           Look{"1033", {1920, 1080}}, Look{"1033", {1280, 800}},
                                           Look{"1046", {1920, 1080}}, Look{"1046", {1280, 800}},
                                           Look{"1049", {1920, 1080}}, Look{"1049", {1280, 800}}),
                         LookName);

} // namespace

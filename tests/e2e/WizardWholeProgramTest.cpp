// The setup wizard as an operator meets it at start-up, on an X server of its own with simulated
// devices that answer the LAN search: the search page finds them, two are added in a batch and a
// third by hand through the manual add dialog, and after the finish all three are stored and
// online in the device tree. Pictures of the steps are left in the working folder
// (wizard_road_*.png).
#include "AutoLoginHome.h"
#include "DemoSimulator.h"
#include "ProgramRun.h"
#include "TraceReader.h"
#include "XServer.h"

#include "foundation/LanTable.h"
#include "shell/LocalDatabase.h"
#include "support/WaitUntil.h"
#include "wizard/SetupWizardDlg.h"
#include "wizard/SetupWizardManualAddServer.h"
#include "wizard/SetupWizardSearchDev.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The port the program's LAN search asks at on loopback unless told otherwise.
// The base configuration's edit of the space kept free per disk.
constexpr int kReserveEdit = 1180;

int DeviceRows(const QString& path, const QString& address) {
  const auto db = db::Connection::Open(path, DatabasePassword(), db::OpenMode::Existing);
  if (!db)
    return -1;
  int rows = 0;
  for (db::Recordset rs = db->Query("SELECT * FROM DevMng where DevIP = ?", {address}); !rs.IsEOF();
       rs.MoveNext())
    ++rows;
  return rows;
}

void SaveWizardPicture(const XServer& x, const char* name) {
  WaitUntil([] { return false; }, 500); // painted
  const QString path = QDir::current().absoluteFilePath(QString("wizard_road_%1.png").arg(name));
  EXPECT_TRUE(x.Screenshot().save(path));
  std::printf("picture: %s\n", qPrintable(path));
}

} // namespace

TEST(WizardWholeProgram, TheStartUpWizardFindsAddsInABatchAndByHandAndTheDevicesComeOnline) {
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
  DemoSimulator sim(-1, 0);
  ASSERT_TRUE(sim.Serving()) << sim.Output().toStdString();
  TempHome home;
  ASSERT_TRUE(SeedAutoLoginAdministrator(home, "pw"));
  const QString database = home.path("SoftData.ini");
  XServer x(1280, 800);
  ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";
  ProgramRun run(home, x.Display(), sim.SearchArguments(), true);
  ASSERT_TRUE(run.Reached("CSetupWizardDlg: shown", kLongWaitMs)) << run.Trace().toStdString();
  TraceReader trace(run);
  const auto control = [&](const char* owner, int id) {
    return trace.Place(QString("%1: control %2").arg(owner).arg(id));
  };
  const auto click = [&](QPoint at) {
    ASSERT_GE(at.x(), 0) << run.Trace().toStdString();
    ASSERT_TRUE(x.Click(at.x(), at.y()));
  };

  // The tour page, then the search page, whose search starts with it.
  const QPoint first = control("CSetupWizardDlg", CSetupWizardDlg::IDC_NEXT);
  SaveWizardPicture(x, "tour");
  click(first);
  ASSERT_TRUE(run.Reached("CSetupWizardDlg: page 2", kLongWaitMs)) << run.Trace().toStdString();
  const QPoint batchAdd = control("CSetupWizardDlg", CSetupWizardSearchDev::kBatchAddId);
  const QPoint manualAdd = control("CSetupWizardDlg", CSetupWizardSearchDev::kManualAddId);
  const QPoint next = control("CSetupWizardDlg", CSetupWizardDlg::IDC_NEXT);
  QPoint rows[3];
  for (int i = 0; i < 3; ++i)
    rows[i] = trace.Place(QString("CSetupWizardSearchDev: found VEZIDIVU %1").arg(sim.Address(i)));
  for (const QPoint& row : rows)
    ASSERT_GE(row.x(), 0) << "not found by the search: " << run.Trace().toStdString();
  WaitUntil([] { return false; }, 1500); // the search ended and the default logins were tried
  SaveWizardPicture(x, "found");

  // The first two in a batch: each row's box turned by the space key.
  for (int i = 0; i < 2; ++i) {
    click(rows[i]);
    ASSERT_TRUE(x.Key("space"));
  }
  SaveWizardPicture(x, "checked");
  click(batchAdd);
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(WaitUntil([&] { return DeviceRows(database, sim.Address(i)) == 1; }, kLongWaitMs))
        << sim.Address(i).toStdString() << "\n"
        << run.Trace().toStdString();
  EXPECT_EQ(DeviceRows(database, sim.Address(2)), 0) << "not checked";
  SaveWizardPicture(x, "batch_added");

  // The third by hand.
  trace.Skip();
  click(manualAdd);
  using Manual = CSetupWizardManualAddServer;
  const auto fill = [&](int id, const QString& text) {
    click(control("CSetupWizardManualAddServer", id));
    ASSERT_TRUE(x.Key("ctrl+a"));
    ASSERT_TRUE(x.Type(text));
  };
  fill(Manual::IDC_NAME, "Hand");
  fill(Manual::IDC_ADDRESS, sim.Address(2));
  fill(Manual::IDC_PORT, QString::number(sim.DataPort()));
  fill(Manual::IDC_CHANNELS, "1");
  fill(Manual::IDC_USER, "qorte");
  fill(Manual::IDC_PASSWORD, "qorte"); // this family's default: the user name
  SaveWizardPicture(x, "manual_add");
  click(control("CSetupWizardManualAddServer", Manual::IDC_ADD_CLOSE));
  EXPECT_TRUE(WaitUntil([&] { return DeviceRows(database, sim.Address(2)) == 1; }, kLongWaitMs))
      << run.Trace().toStdString();
  SaveWizardPicture(x, "manual_added");

  // A notice of the addition rises over the corner with Next; the operator waits until it fell.
  const auto clickNext = [&] {
    WaitUntil(
        [&] {
          const QImage screen = x.Screenshot();
          const QRgb at = screen.isNull() ? 0 : screen.pixel(next);
          return !screen.isNull() && qBlue(at) - qRed(at) < 60;
        },
        kLongWaitMs);
    click(next);
  };

  // On through the QR and base configuration pages; the operator raises the space kept free
  // before the finish.
  for (int page = 3; page <= 4; ++page) {
    trace.Skip();
    clickNext();
    ASSERT_TRUE(run.Reached(QString("CSetupWizardDlg: page %1").arg(page), kLongWaitMs))
        << run.Trace().toStdString();
    SaveWizardPicture(x, page == 3 ? "qr" : "base");
  }
  click(control("CSetupWizardDlg", kReserveEdit));
  ASSERT_TRUE(x.Key("ctrl+a"));
  ASSERT_TRUE(x.Type("12288"));
  clickNext();
  EXPECT_TRUE(
      WaitUntil([&] { return !x.VisibleWindowNames().contains(GetLanText(11278)); }, kLongWaitMs))
      << x.VisibleWindowNames().join(", ").toStdString();
  QFile config(home.path("Systemcfg.xml"));
  ASSERT_TRUE(config.open(QIODevice::ReadOnly));
  EXPECT_TRUE(config.readAll().contains("<ResSize>12288</ResSize>")) << "the finish saved";
  for (const QString& name :
       {QString("VEZIDIVU_%1_%2").arg(sim.Address(0)).arg(sim.DataPort()),
        QString("VEZIDIVU_%1_%2").arg(sim.Address(1)).arg(sim.DataPort()), QString("Hand")})
    EXPECT_TRUE(run.Reached("CMainFrame: " + name + " online", kLongWaitMs))
        << name.toStdString() << "\n"
        << run.Trace().toStdString();
  // The finish opens the video of the three devices in the first three windows of the live
  // view: the simulator's test pattern with its red square shows in each.
  const QRect windows[] = {{292, 92, 486, 320}, {787, 92, 486, 320}, {292, 435, 486, 320}};
  const auto showsPattern = [](const QImage& screen, const QRect& area) {
    int red = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
      for (int x = area.left(); x <= area.right(); x += 2) {
        const QRgb p = screen.pixel(x, y);
        red += qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
      }
    return red > 50;
  };
  QImage screen;
  EXPECT_TRUE(WaitUntil(
      [&] {
        screen = x.Screenshot();
        return !screen.isNull() &&
               std::all_of(std::begin(windows), std::end(windows),
                           [&](const QRect& w) { return showsPattern(screen, w); });
      },
      kLongWaitMs))
      << "no video in the first three windows after the finish";
  SaveWizardPicture(x, "finished");
}

// The program as an operator meets it: on an X server of its own, on a fresh program folder, with
// the demonstration devices served by the simulator. The first start registers the
// administrator, the second logs in; each time the devices come online in the main window and
// the close asks for the password. On the first start the operator closes a video window, selects
// another and opens a device there from the tree, then drags a channel from the tree to the
// emptied window, which opens it there and leaves the mouse free. Pictures of the main window at
// both screen sizes are left in the working folder (main_window_<width>x<height>.png,
// video_opened.png), and pictures of every page and dialog in its folder "look"
// (<width>x<height>_<step>_<what>.png), to be looked at side by side.
#include "DemoSimulator.h"
#include "ProgramRun.h"
#include "XServer.h"

#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"
#include "liveview/GridLayout.h"
#include "shell/DemoDevices.h"
#include "shell/LocalDatabase.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

int LogRows(const QString& path, int subType) {
  const auto db = db::Connection::Open(path, DatabasePassword(), db::OpenMode::Existing);
  if (!db)
    return -1;
  db::Recordset rs = db->Query("SELECT * FROM [Log] where LogSubType = ?", {subType});
  int rows = 0;
  for (; !rs.IsEOF(); rs.MoveNext())
    ++rows;
  return rows;
}

// The place of a device among the devices that came online, in the order the program traced
// them; -1 when it did not come online.
int OnlinePlace(const QString& trace, const QString& name) {
  static const QRegularExpression online(QStringLiteral("CMainFrame: (.+) online"));
  int place = 0;
  for (auto it = online.globalMatch(trace); it.hasNext(); ++place)
    if (it.next().captured(1) == name)
      return place;
  return -1;
}

} // namespace

TEST(WholeProgram, RegisterThenLogInSeeTheDevicesOnlineAndCloseWithThePassword) {
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
  DemoSimulator sim;
  ASSERT_TRUE(sim.Serving()) << sim.Output().toStdString();
  TempHome home;

  struct Start {
    int width, height;
    bool first;
  };
  for (const Start& start : {Start{1280, 800, true}, Start{1920, 1080, false}}) {
    SCOPED_TRACE(QString("%1x%2").arg(start.width).arg(start.height).toStdString());
    XServer x(start.width, start.height);
    ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";
    int step = 0;
    const auto snap = [&](const QString& what) {
      WaitUntil([] { return false; }, 600); // painted
      QImage picture;
      WaitUntil([&] { return !(picture = x.Screenshot()).isNull(); }, 10000);
      const QDir folder(QDir::current().absoluteFilePath("look"));
      QDir().mkpath(folder.path());
      EXPECT_TRUE(picture.save(folder.absoluteFilePath(QString("%1x%2_%3_%4.png")
                                                           .arg(start.width)
                                                           .arg(start.height)
                                                           .arg(++step, 2, 10, QChar('0'))
                                                           .arg(what))));
    };
    ProgramRun run(home, x.Display(), sim.DemoArguments());
    if (start.first) {
      ASSERT_TRUE(run.Reached("CUserRegister: shown")) << run.Trace().toStdString();
      ASSERT_TRUE(x.Focus(GetLanText(10515)));
      x.Type("admin");
      x.Key("Tab");
      x.Type(kPassword);
      x.Key("Tab");
      x.Type(kPassword);
    } else {
      ASSERT_TRUE(run.Reached("CLoginDlg: shown (mode 0)")) << run.Trace().toStdString();
      ASSERT_TRUE(x.Focus("vornzud", true)); // the dialog has no title of its own
      x.Type(kPassword);                     // the last user is chosen already
    }
    x.Key("Return");
    ASSERT_TRUE(run.Reached("Start-up: complete")) << run.Trace().toStdString();
    for (const char* name : kDemoDeviceNames)
      EXPECT_TRUE(run.Reached(QString("CMainFrame: %1 online").arg(name)))
          << run.Trace().toStdString();

    WaitUntil([] { return false; }, 1500); // the first pictures of the devices arrive
    const QImage screen = x.Screenshot();
    ASSERT_EQ(screen.size(), QSize(start.width, start.height));
    EXPECT_TRUE(screen.save(QDir::current().absoluteFilePath(
        QString("main_window_%1x%2.png").arg(start.width).arg(start.height))));
    QSet<QRgb> colours;
    for (int y = 0; y < screen.height(); y += 7)
      for (int x0 = 0; x0 < screen.width(); x0 += 7)
        colours.insert(screen.pixel(x0, y));
    EXPECT_GT(colours.size(), 50) << "the main window is drawn";

    if (start.first) {
      // The grid of four windows right of the device panel, above the shortcut bar.
      QRect cells[kMaxGridCells];
      ASSERT_TRUE(BuildGridLayout(0, cells, 289, 74, start.width - 2, start.height - 40, 4,
                                  QMargins(2, 2, 2, 2)));
      const auto shows = [&](const QRect& cell) {
        return Colours(x.Screenshot(), cell.adjusted(4, 20, -4, -4)) > 20;
      };
      // The devices open by themselves as they log in, each moving the selection on.
      ASSERT_TRUE(
          WaitUntil([&] { return shows(cells[0]) && shows(cells[1]) && shows(cells[2]); }, 20000))
          << "the three devices opened by themselves";
      // The logins run side by side, so the order of their windows is the order in which they
      // came online, not the tree's.
      const int place = OnlinePlace(run.Trace(), kDemoDeviceNames[0]);
      ASSERT_TRUE(place >= 0 && place < 3) << run.Trace().toStdString();
      const QRect& emptied = cells[place];
      ASSERT_TRUE(x.Click(emptied.right() - 9, emptied.top() + 7)); // its close button
      ASSERT_TRUE(x.Click(cells[3].center().x(), cells[3].center().y()));
      ASSERT_TRUE(x.DoubleClick(95, 139)); // "Entrance" in the device tree
      EXPECT_TRUE(WaitUntil([&] { return shows(cells[3]); }, 20000)) << run.Trace().toStdString();
      const QImage opened = x.Screenshot();
      EXPECT_TRUE(opened.save(QDir::current().absoluteFilePath("video_opened.png")));
      // Its top-left corner, clear of the number in its middle.
      const QRect corner(emptied.topLeft() + QPoint(4, 20), emptied.size() / 3 - QSize(4, 20));
      EXPECT_LT(Colours(opened, corner), 3) << "the closed window shows its number only";
      EXPECT_GT(Colours(opened, cells[3].adjusted(4, 20, -4, -4)), 20)
          << "the device opened in the selected fourth window";
      // Expanded, "Entrance" shows its channel in the row below; dragged to the emptied window, it
      // opens there, and the close button below then gets its click, so the drag let the mouse go.
      ASSERT_TRUE(x.Click(31, 139)); // the expand button of "Entrance"
      ASSERT_TRUE(x.Drag({110, 159}, emptied.center()));
      EXPECT_TRUE(
          run.Reached(QString("Camera[Channel Entrance 1] Play Video PlayWindow[%1]").arg(place)))
          << run.Trace().toStdString();
      EXPECT_TRUE(WaitUntil([&] { return shows(emptied); }, 20000));
    }

    // Every page by its tab under the title bar, the map window over them, the about box and the
    // lock, each in a picture.
    snap("live");
    const struct {
      int x;
      const char* what;
    } tabs[] = {{313, "playback"}, {513, "system_configuration"}, {713, "device"}};
    for (const auto& tab : tabs) {
      ASSERT_TRUE(x.Click(tab.x, 55));
      snap(tab.what);
    }
    ASSERT_TRUE(x.Click(913, 55));
    ASSERT_TRUE(x.Focus(GetLanText(11197)));
    snap("emap");
    x.Key("Escape");
    ASSERT_TRUE(x.Click(113, 55));
    snap("live_after_emap");
    ASSERT_TRUE(x.Click(start.width - 128, 15)); // the about button
    ASSERT_TRUE(x.Focus(GetLanText(10002)));
    snap("about");
    x.Key("Escape");
    ASSERT_TRUE(x.Click(start.width - 94, 15)); // the lock button
    ASSERT_TRUE(x.Focus(GetLanText(10248)));
    snap("lock");
    x.Type(kPassword);
    x.Key("Return");

    // The title bar's close button, 26 pixels from the right edge.
    ASSERT_TRUE(x.Click(start.width - 26, 15));
    ASSERT_TRUE(run.Reached("TExitSoftDlg: shown")) << run.Trace().toStdString();
    ASSERT_TRUE(x.Focus(GetLanText(11184)));
    snap("exit");
    x.Type(kPassword);
    x.Key("Return");
    EXPECT_EQ(run.Ended(), 0) << run.Trace().toStdString();
  }
  EXPECT_EQ(LogRows(home.path("SoftData.ini"), 10001), 2) << "two logins";
  EXPECT_EQ(LogRows(home.path("SoftData.ini"), 10002), 2) << "two exits";
}

// View groups as an operator makes and runs them, on an X server of its own with the
// demonstration devices: on the group configuration page the channel of "Parking" is dragged onto
// group 2, whose layout is set to one window in its edit dialog, and the channels of "Entrance"
// and "Warehouse" onto group 1; the sequence button of the shortcut bar, answered with OK, then
// shows group 1 in four windows, after its dwell group 2 in one, then group 1 again, until a
// second press stops it. Pictures are left in the working folder (groups_*.png).
#include "DemoSimulator.h"
#include "OperatorSteps.h"
#include "ProgramRun.h"
#include "XServer.h"

#include "foundation/LanTable.h"
#include "liveview/GridLayout.h"
#include "liveview/GroupRules.h"
#include "shell/LocalDatabase.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

void SaveGroupsPicture(const QImage& picture, const char* name) {
  EXPECT_TRUE(picture.save(QDir::current().absoluteFilePath(QString("groups_%1.png").arg(name))));
}

// Where the configuration page says its trees are: the top-left corner of each tree's rows and
// the height of a row.
struct TREES {
  QPoint devices, groups;
  int deviceRow = 0, groupRow = 0;
};
TREES TracedTrees(const QString& trace) {
  static const QRegularExpression line(
      "TGroupConfigDlg: device tree at (\\d+),(\\d+) rows (\\d+) high, group tree at (\\d+),(\\d+) "
      "rows (\\d+) high");
  TREES trees;
  for (auto it = line.globalMatch(trace); it.hasNext();) {
    const auto m = it.next();
    trees.devices = {m.captured(1).toInt(), m.captured(2).toInt()};
    trees.deviceRow = m.captured(3).toInt();
    trees.groups = {m.captured(4).toInt(), m.captured(5).toInt()};
    trees.groupRow = m.captured(6).toInt();
  }
  return trees;
}

// The windows of the grid right of the device panel and above the shortcut bar, in a layout.
std::vector<QRect> Cells(int windows) {
  QRect cells[kMaxGridCells];
  if (!BuildGridLayout(0, cells, 289, 74, kScreenWidth - 2, kScreenHeight - 40, windows,
                       QMargins(2, 2, 2, 2)))
    return {};
  return {cells, cells + windows};
}
// A window shows video below its caption; an empty one only its number in the middle, so its
// top-left corner is of one colour.
bool ShowsVideo(const QImage& screen, const QRect& cell) {
  return Colours(screen, cell.adjusted(4, 20, -4, -4)) > 20;
}
bool IsEmpty(const QImage& screen, const QRect& cell) {
  return Colours(screen, QRect(cell.topLeft() + QPoint(4, 20), cell.size() / 3 - QSize(4, 20))) < 3;
}

} // namespace

TEST(GroupsWholeProgram, TwoGroupsMadeOnTheConfigurationPageCycleFromTheSequenceButton) {
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
  DemoSimulator sim;
  ASSERT_TRUE(sim.Serving()) << sim.Output().toStdString();
  TempHome home;
  const QString database = home.path("SoftData.ini");
  XServer x(kScreenWidth, kScreenHeight);
  ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";

  ProgramRun run(home, x.Display(), sim.DemoArguments());
  ASSERT_NO_FATAL_FAILURE(RegisterAdministrator(run, x, kPassword));
  for (const char* device : {"Entrance", "Warehouse", "Parking"})
    ASSERT_TRUE(run.Reached(QString("CMainFrame: %1 online").arg(device)))
        << run.Trace().toStdString();

  // "System Configuration", then its "View groups" tab.
  ASSERT_TRUE(x.Click(513, 55));
  ASSERT_TRUE(x.Click(153, 91));
  ASSERT_TRUE(run.Reached("TGroupConfigDlg: device tree at")) << run.Trace().toStdString();
  WaitUntil([] { return false; }, 500);
  const TREES trees = TracedTrees(run.Trace());
  ASSERT_GT(trees.deviceRow, 0) << run.Trace().toStdString();
  ASSERT_GT(trees.groupRow, 0);
  // The device tree is copied expanded: the root, then each device above its one channel.
  const auto device = [&](int row) {
    return trees.devices + QPoint(120, trees.deviceRow * row + trees.deviceRow / 2);
  };
  const auto group = [&](int row) {
    return trees.groups + QPoint(60, trees.groupRow * row + trees.groupRow / 2);
  };
  const QString members = "SELECT GroupID || ':' || ChannelID as Row FROM GroupCHMng "
                          "order by GroupID, GroupSeq";

  // Group 1 (the first row) takes "Entrance"'s channel and "Warehouse"'s, and opens below its
  // node; group 2, now the fourth row, takes "Parking"'s, the last row.
  ASSERT_TRUE(x.Drag(device(2), group(0)));
  ASSERT_TRUE(WaitUntil([&] { return Rows(database, members).size() == 1; }, kWaitMs))
      << run.Trace().toStdString();
  ASSERT_TRUE(x.Drag(device(4), group(0)));
  ASSERT_TRUE(WaitUntil([&] { return Rows(database, members).size() == 2; }, kWaitMs));
  ASSERT_TRUE(x.Drag(device(6), group(3)));
  ASSERT_TRUE(WaitUntil([&] { return Rows(database, members).size() == 3; }, kWaitMs));
  // Group 2's edit dialog, the first entry of its menu: the layout box, third in the tab order,
  // set to its first entry, one window.
  // The menu opens down from the pointer, over the rows below the node.
  const QRect below(group(3) + QPoint(20, trees.groupRow), QSize(60, 8));
  const QImage rows = x.Screenshot().copy(below);
  ASSERT_TRUE(x.RightClick(group(3).x(), group(3).y()));
  ASSERT_TRUE(WaitUntil([&] { return x.Screenshot().copy(below) != rows; }, kWaitMs))
      << "the group's menu opened";
  ASSERT_TRUE(x.Click(group(3).x() + 30, group(3).y() + 10));
  ASSERT_TRUE(x.Focus(GetLanText(kTextEditGroup)));
  x.Key("Tab");
  x.Key("Tab");
  x.Key("Home");
  WaitUntil([] { return false; }, 300);
  SaveGroupsPicture(x.Screenshot(), "edit_dialog");
  x.Key("Return");
  const QString group2 = "SELECT Layout || ',' || Delay || ',' || Circle as Row FROM GroupInfo "
                         "where ID=2";
  ASSERT_TRUE(WaitUntil([&] { return Rows(database, group2) == QStringList("1,10,1"); }, kWaitMs))
      << Rows(database, group2).join(';').toStdString();
  const QStringList stored = Rows(database, members);
  EXPECT_EQ(stored.filter(QRegularExpression("^1:")).size(), 2) << stored.join(';').toStdString();
  EXPECT_EQ(stored.filter(QRegularExpression("^2:")).size(), 1) << stored.join(';').toStdString();
  WaitUntil([] { return false; }, 500);
  SaveGroupsPicture(x.Screenshot(), "config_page");

  // The live page with the device panel's "Group List".
  ASSERT_TRUE(x.Click(113, 55));
  ASSERT_TRUE(x.Click(204, 94));
  ASSERT_TRUE(x.Click(10, 118)); // group 1 opened: its two members below it
  ASSERT_TRUE(x.Click(10, 178)); // and group 2 below them
  WaitUntil([] { return false; }, 500);
  SaveGroupsPicture(x.Screenshot(), "panel");

  // The shortcut bar's sequence button, then OK.
  ASSERT_TRUE(x.Click(793, 779));
  ASSERT_TRUE(x.Focus(GetLanText(10292)));
  x.Key("Return");
  ASSERT_TRUE(run.Reached("start Cycle 1")) << run.Trace().toStdString();
  const std::vector<QRect> four = Cells(4);
  const std::vector<QRect> one = Cells(1);
  ASSERT_EQ(four.size(), 4u);
  ASSERT_EQ(one.size(), 1u);
  // The group on screen; a picture of it.
  const auto expectA = [&](const char* name) {
    QImage screen;
    EXPECT_TRUE(WaitUntil(
        [&] {
          screen = x.Screenshot();
          return !screen.isNull() && ShowsVideo(screen, four[0]) && ShowsVideo(screen, four[1]) &&
                 IsEmpty(screen, four[2]) && IsEmpty(screen, four[3]);
        },
        8000))
        << "group 1: two windows of four";
    SaveGroupsPicture(screen, name);
  };
  // Below and right of the grid's middle: the fourth of four windows, empty with group 1, and
  // the picture of the one window of group 2.
  const QRect belowMiddle(one[0].center() + QPoint(30, 40), QSize(100, 100));
  expectA("cycle_a");
  EXPECT_TRUE(run.Trace().contains("OpenGroup[Group 1] Camera[Channel Entrance 1] PlayWindow[0]"))
      << run.Trace().toStdString();
  EXPECT_TRUE(run.Trace().contains("OpenGroup[Group 1] Camera[Channel Warehouse 1] PlayWindow[1]"));

  ASSERT_TRUE(run.Reached("DoCycle StartScheme[Group 2]", kWaitMs)) << run.Trace().toStdString();
  EXPECT_TRUE(run.Reached("OpenGroup[Group 2] Camera[Channel Parking 1] PlayWindow[0]"));
  QImage screen;
  EXPECT_TRUE(WaitUntil(
      [&] {
        screen = x.Screenshot();
        return !screen.isNull() && Colours(screen, belowMiddle) > 20;
      },
      8000))
      << "group 2: one window";
  SaveGroupsPicture(screen, "cycle_b");

  ASSERT_TRUE(run.Reached("DoCycle StartScheme[Group 1]", kWaitMs)) << run.Trace().toStdString();
  EXPECT_LT(run.Trace().indexOf("DoCycle StartScheme[Group 2]"),
            run.Trace().indexOf("DoCycle StartScheme[Group 1]"));
  expectA("cycle_a_again");

  // Pressed again and answered: every preview ends and nothing opens any more.
  ASSERT_TRUE(x.Click(793, 779));
  ASSERT_TRUE(x.Focus(GetLanText(10292)));
  x.Key("Return");
  ASSERT_TRUE(run.Reached("PreviewStop [")) << run.Trace().toStdString();
  EXPECT_TRUE(WaitUntil(
      [&] {
        screen = x.Screenshot();
        return !screen.isNull() && IsEmpty(screen, four[0]) && IsEmpty(screen, four[1]);
      },
      8000));
  const qsizetype opened = run.Trace().count("OpenGroup[");
  WaitUntil([] { return false; }, 11000); // longer than a dwell
  run.Reached("never traced", 10);
  EXPECT_EQ(run.Trace().count("OpenGroup["), opened) << "the cycle stopped";
}

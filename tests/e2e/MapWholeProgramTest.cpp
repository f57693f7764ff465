// The electronic map as an operator meets it, on an X server of its own with the demonstration
// devices: edit mode and a new map from the map tree's menus, its picture chosen in the file
// chooser, copied into the map folder and shown; a channel of a simulated device dragged from the
// panel's device tree onto it as a pin, whose double click plays the channel in a map video
// window. Then, with the device armed and the channel's plan marking the map, an alarm raised by
// "devsim --send" frames the pin for 10 to 11 s. Whichever way edit mode is left, the box that
// locks the pins shows at most once, at the leaving, and the first double click on the pin plays
// it. Pictures of the map page are left in the working folder (map_page_*.png).
#include "DemoSimulator.h"
#include "OperatorSteps.h"
#include "ProgramExit.h"
#include "ProgramRun.h"
#include "XServer.h"

#include "foundation/LanTable.h"
#include "shell/LocalDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

namespace {

void SaveMapPicture(const QImage& picture, const char* name) {
  EXPECT_TRUE(picture.save(QDir::current().absoluteFilePath(QString("map_page_%1.png").arg(name))));
}

void SaveMapPicture(const XServer& x, const char* name) { SaveMapPicture(x.Screenshot(), name); }

// The pixels of the area in the red of a pin's alarm frame.
int RedPixels(const QImage& picture, const QRect& area) {
  int red = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      red += c.red() > 150 && c.green() < 110 && c.blue() < 110;
    }
  return red;
}

// When the program traced the text last, from the time at the start of its line.
QDateTime TracedAt(const QString& trace, const QString& text) {
  const qsizetype at = trace.lastIndexOf(text);
  if (at < 0)
    return {};
  const qsizetype line = trace.lastIndexOf('\n', at) + 1;
  const QRegularExpressionMatch m =
      QRegularExpression("^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d):(\\d+) ")
          .match(trace.mid(line, at - line));
  return m.hasMatch() ? QDateTime::fromString(m.captured(1), "yyyy-MM-dd HH:mm:ss")
                            .addMSecs(m.captured(2).toInt())
                      : QDateTime();
}

// The last "name: a,b" numbers the program traced.
QPoint TracedPoint(const QString& trace, const QString& name) {
  QRegularExpressionMatchIterator it =
      QRegularExpression(QRegularExpression::escape(name) + " (-?\\d+),(-?\\d+)")
          .globalMatch(trace);
  QPoint at(-1, -1);
  while (it.hasNext()) {
    const auto m = it.next();
    at = QPoint(m.captured(1).toInt(), m.captured(2).toInt());
  }
  return at;
}

// The top-left corner of the visible window of the name, (-1, -1) when there is none.
QPoint WindowOrigin(const XServer& x, const QString& name) {
  const QString id =
      x.Xdo({"search", "--onlyvisible", "--name", "^" + name + "$"}).section('\n', 0, 0);
  const QString shell = x.Xdo({"getwindowgeometry", "--shell", id});
  const QRegularExpressionMatch m = QRegularExpression("X=(-?\\d+)\\s+Y=(-?\\d+)").match(shell);
  return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint(-1, -1);
}

// The places of the map page, from the panel's traced position and the device tree's row height.
struct MAP_PAGE {
  QPoint panel;
  QPoint client;  // the panel's client area starts below its 30-pixel caption
  QPoint onMap;   // the middle of the map view
  QPoint devices; // the device tree: the lower half of the 200-pixel tree column, framed
  int row = 0;
  QPoint RowAt(int index) const { return devices + QPoint(60, row * index + row / 2); }
  QPoint EditButton() const { return client + QPoint(23, 19); }
  QRect Video() const { return QRect(panel + QPoint(240 + 4, 75 + 30), QSize(320 - 8, 260 - 34)); }
};

// A first start on the home with the demonstration devices: the administrator registered, the
// "E-Map" tab shown, edit mode on, a new map "floor" made from the picture and shown, and the
// area in the device tree expanded. Its places go to page.
void OpenNewMapInEditMode(ProgramRun& run, const XServer& x, const TempHome& home,
                          const QString& picture, MAP_PAGE* page) {
  const QString database = home.path("SoftData.ini");
  RegisterAdministrator(run, x, kPassword);
  if (::testing::Test::HasFatalFailure())
    return;
  ASSERT_TRUE(run.Reached("CMainFrame: Entrance online")) << run.Trace().toStdString();

  ASSERT_TRUE(x.Click(913, 55)); // the "E-Map" tab
  ASSERT_TRUE(run.Reached("CDlgMapMng: device rows")) << run.Trace().toStdString();
  page->panel = TracedPoint(run.Trace(), "CDlgMapMng: shown at");
  ASSERT_GE(page->panel.x(), 0);
  page->client = page->panel + QPoint(1, 31);
  page->onMap = page->client + QPoint(1 + 758 / 2, 38 + 1 + 570 / 2);
  page->devices = page->client + QPoint(760 + 1, 304 + 2 + 1);
  const QPoint mapRoot = page->client + QPoint(760 + 60, 10);

  // Edit mode, then a new map below the root: the first entry of each menu.
  ASSERT_TRUE(x.RightClick(mapRoot.x(), mapRoot.y()));
  WaitUntil([] { return false; }, 400);
  ASSERT_TRUE(x.Click(mapRoot.x() + 30, mapRoot.y() + 10));
  WaitUntil([] { return false; }, 300);
  ASSERT_TRUE(x.RightClick(mapRoot.x(), mapRoot.y()));
  WaitUntil([] { return false; }, 400);
  ASSERT_TRUE(x.Click(mapRoot.x() + 30, mapRoot.y() + 10));
  ASSERT_TRUE(run.Reached("CMapConfigDlg: shown (mode 0)")) << run.Trace().toStdString();
  ASSERT_TRUE(x.Focus(GetLanText(10447)));
  SaveMapPicture(x, "new_map");
  // Browse and OK at their places in the dialog.
  const QPoint dialog = WindowOrigin(x, GetLanText(10447));
  ASSERT_GE(dialog.x(), 0);
  ASSERT_TRUE(x.Click(dialog.x() + 1 + 16 + 270, dialog.y() + 31 + 18 + 127));
  ASSERT_TRUE(x.Focus(GetLanText(10066)));
  x.Type(picture);
  x.Key("Return");
  // On a slow run the name's completion list can take the Return: the chooser then stays open
  // with the name typed, and takes the next one.
  for (int i = 0; i < 3 && !run.Reached("CMapConfigDlg: picture chosen", 5000); ++i)
    if (x.VisibleWindowNames().contains(GetLanText(10066)) && x.Focus(GetLanText(10066)))
      x.Key("Return");
  // The dialog takes the picture once the chooser has returned it; OK before that finds no picture.
  ASSERT_TRUE(run.Reached("CMapConfigDlg: picture chosen")) << run.Trace().toStdString();
  SaveMapPicture(x, "picture_chosen");
  ASSERT_TRUE(x.Click(dialog.x() + 1 + 16 + 390, dialog.y() + 31 + 18 + 220));
  ASSERT_TRUE(WaitUntil(
      [&] { return Rows(database, "SELECT MapName as Row FROM MapMng") == QStringList("floor"); },
      20000))
      << Rows(database, "SELECT MapName as Row FROM MapMng").join(',').toStdString();
  const QString mapPath = Rows(database, "SELECT MapPath as Row FROM MapMng").value(0);
  EXPECT_TRUE(mapPath.startsWith(home.dir() + "MAP/floor_")) << mapPath.toStdString();
  EXPECT_TRUE(QFile::exists(mapPath));

  WaitUntil([] { return false; }, 500);
  SaveMapPicture(x, "map");

  // "Entrance" below the area in the device tree, expanded by its button.
  page->row = QRegularExpression("CDlgMapMng: device rows (\\d+) high")
                  .match(run.Trace())
                  .captured(1)
                  .toInt();
  ASSERT_GT(page->row, 0) << run.Trace().toStdString();
  ASSERT_TRUE(x.Click(page->RowAt(1).x() - 30, page->RowAt(1).y())); // its expand button
  WaitUntil([] { return false; }, 400);
  SaveMapPicture(x, "device_expanded");
}

// A plan picture in the home's "plans" folder; its path.
QString PlanPicture(const TempHome& home) {
  QImage plan(480, 320, QImage::Format_RGB32);
  plan.fill(QColor(222, 228, 234));
  QPainter(&plan).drawRect(20, 20, 440, 280);
  QDir().mkpath(home.path("plans"));
  const QString picture = home.path("plans/floor.jpg");
  EXPECT_TRUE(plan.save(picture));
  return picture;
}

} // namespace

// The demonstration devices, an X server and the program on a fresh home, on a new map "floor" in
// edit mode.
class MapWholeProgram : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
    ASSERT_NE(control, 0);
    ASSERT_TRUE(sim.Serving()) << sim.Output().toStdString();
    ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";
    run = std::make_unique<ProgramRun>(home, x.Display(), sim.DemoArguments());
    OpenNewMapInEditMode(*run, x, home, PlanPicture(home), &page);
  }
  size_t Pins() const { return Rows(database, "SELECT PinID as Row FROM MapPinMng").size(); }
  // Whether a box under the notice caption (locked pins, refused drop) shows within the time.
  bool BoxShown(int withinMs) const {
    const QString notice = GetLanText(10292);
    return WaitUntil([&] { return x.VisibleWindowNames().contains(notice); }, withinMs);
  }
  bool BoxGone() const {
    const QString notice = GetLanText(10292);
    return WaitUntil([&] { return !x.VisibleWindowNames().contains(notice); }, 5000);
  }
  // Double clicks at the point; whether a map video window then shows moving pictures where the
  // screen showed before.
  bool DoubleClickPlays(QPoint at, const QImage& before, QImage* first) const {
    if (!x.DoubleClick(at.x(), at.y()))
      return false;
    return WaitUntil(
        [&] {
          *first = x.Screenshot();
          return !first->isNull() && first->copy(page.Video()) != before.copy(page.Video()) &&
                 Colours(*first, page.Video()) > 20;
        },
        20000);
  }

  const quint16 control = FreePort();
  DemoSimulator sim{control};
  TempHome home;
  const QString database = home.path("SoftData.ini");
  XServer x{kScreenWidth, kScreenHeight};
  std::unique_ptr<ProgramRun> run;
  MAP_PAGE page;
};

TEST_F(MapWholeProgram, AMapFromAPictureGetsAPinThatPlaysAndIsFramedByItsAlarm) {
  const QPoint panel = page.panel;
  const QPoint onMap = page.onMap;

  // Still in edit mode: the channel dragged onto the map's middle.
  ASSERT_TRUE(x.Drag(page.RowAt(2), onMap));
  ASSERT_TRUE(WaitUntil(
      [&] { return Rows(database, "SELECT ChannelID as Row FROM MapPinMng").size() == 1; }, 20000))
      << run->Trace().toStdString();
  WaitUntil([] { return false; }, 500);
  SaveMapPicture(x, "pin_dropped");

  // Out of edit mode (the toolbar's first button), a double click on the pin plays its channel in
  // a map video window.
  ASSERT_TRUE(x.Click(page.EditButton().x(), page.EditButton().y()));
  ASSERT_TRUE(x.Focus(GetLanText(10292))); // leaving edit mode says the pins are locked
  x.Key("Return");
  WaitUntil([] { return false; }, 500);
  const QImage before = x.Screenshot();
  ASSERT_TRUE(x.DoubleClick(onMap.x(), onMap.y()));
  const QRect video = page.Video();
  QImage first;
  ASSERT_TRUE(WaitUntil(
      [&] {
        first = x.Screenshot();
        return !first.isNull() && first.copy(video) != before.copy(video) &&
               Colours(first, video) > 20;
      },
      20000))
      << run->Trace().toStdString();
  EXPECT_EQ(run->Trace().count("CMapConfigDlg: shown"), 1) << "no dialog over the map";
  QImage later;
  EXPECT_TRUE(WaitUntil(
      [&] {
        later = x.Screenshot();
        return !later.isNull() && later.copy(video) != first.copy(video);
      },
      20000))
      << "the video moves";
  SaveMapPicture(x, "pin_video");

  // The plan editor keeps the plan's map box hidden, so the device is armed and its channel's
  // motion plan marks the map in the database while the program is closed.
  CloseByTitleBar(*run, x, kScreenWidth, kPassword);
  {
    const auto db = db::Connection::Open(database, DatabasePassword(), db::OpenMode::Existing);
    ASSERT_TRUE(db);
    const QString entrance = kDemoDeviceNames[0];
    ASSERT_TRUE(db->Execute("update DevMng set IsDefence=1 where ServerName=?", {entrance}));
    ASSERT_TRUE(db->Execute("update ChannelMng set TriggerID_md=1 where DevID in "
                            "(select DevID from DevMng where ServerName=?)",
                            {entrance}));
    ASSERT_TRUE(db->Execute("update [Trigger] set AlarmMap=1 where ID=1"));
  }
  ProgramRun again(home, x.Display(), sim.DemoArguments());
  ASSERT_TRUE(again.Reached("CLoginDlg: shown (mode 0)")) << again.Trace().toStdString();
  ASSERT_TRUE(x.Focus("vornzud", true)); // the last user is chosen already
  x.Type(kPassword);
  x.Key("Return");
  ASSERT_TRUE(again.Reached("Start-up: complete")) << again.Trace().toStdString();
  ASSERT_TRUE(again.Reached("CMainFrame: Entrance online")) << again.Trace().toStdString();
  ASSERT_TRUE(x.Click(913, 55)); // the "E-Map" tab: the default map with its pin
  ASSERT_TRUE(again.Reached("CDlgMapMng: shown at")) << again.Trace().toStdString();
  ASSERT_EQ(TracedPoint(again.Trace(), "CDlgMapMng: shown at"), panel);
  const QRect icon(onMap - QPoint(12, 12), QSize(24, 24));
  QImage calm;
  ASSERT_TRUE(WaitUntil(
      [&] {
        calm = x.Screenshot();
        return !calm.isNull() && Colours(calm, icon) > 3;
      },
      20000));
  EXPECT_EQ(RedPixels(calm, icon), 0) << "the pin starts in its normal look";

  const QString pin = "Entrance 1 "; // the traced pin name ends with the channel name
  const QString answer = sim.Send(QString("alarm %1 1 motion").arg(sim.Address(0)));
  ASSERT_FALSE(answer.startsWith("error")) << answer.toStdString();
  ASSERT_TRUE(again.Reached(pin + "framed")) << again.Trace().toStdString();
  QImage framed;
  EXPECT_TRUE(WaitUntil(
      [&] {
        framed = x.Screenshot();
        return !framed.isNull() && RedPixels(framed, icon) > 60;
      },
      20000))
      << "the pin shows its alarm frame";
  SaveMapPicture(framed, "pin_framed");

  ASSERT_TRUE(again.Reached(pin + "unframed", 40000)) << again.Trace().toStdString();
  const qint64 lasted =
      TracedAt(again.Trace(), pin + "framed").msecsTo(TracedAt(again.Trace(), pin + "unframed"));
  EXPECT_GE(lasted, 9900) << "the frame lasts 10 to 11 s after the alarm";
  QImage unframed;
  EXPECT_TRUE(WaitUntil(
      [&] {
        unframed = x.Screenshot();
        return !unframed.isNull() && RedPixels(unframed, icon) == 0;
      },
      20000));
  SaveMapPicture(unframed, "pin_unframed");
}

// The first double click on a pin just dropped, after edit mode was left, plays its channel: also
// after drags that ended outside the map or outside its picture, after a drop refused outside
// edit mode, and with the box that locks the pins shown by itself, before any further input.
TEST_F(MapWholeProgram, TheFirstDoubleClickOnAPinJustDroppedPlaysItsChannel) {
  const QString notice = GetLanText(10292);

  // Released over the map tree, and on the map beside its picture: no pin.
  ASSERT_TRUE(x.Drag(page.RowAt(2), page.client + QPoint(760 + 100, 150)));
  ASSERT_TRUE(x.Drag(page.RowAt(2), page.client + QPoint(1 + 20, 38 + 1 + 20)));
  WaitUntil([] { return false; }, 500);
  EXPECT_EQ(Pins(), 0u);
  EXPECT_FALSE(BoxShown(100));

  ASSERT_TRUE(x.Drag(page.RowAt(2), page.onMap));
  ASSERT_TRUE(WaitUntil([&] { return Pins() == 1; }, 20000)) << run->Trace().toStdString();

  // Leaving edit mode shows its box at once, with no other event to wake it.
  ASSERT_TRUE(x.Click(page.EditButton().x(), page.EditButton().y()));
  ASSERT_TRUE(BoxShown(5000)) << x.VisibleWindowNames().join(", ").toStdString();
  SaveMapPicture(x, "pins_locked");
  ASSERT_TRUE(x.Focus(notice));
  x.Key("Return");
  ASSERT_TRUE(BoxGone());

  // A drop outside edit mode is refused with its own box.
  ASSERT_TRUE(x.Drag(page.RowAt(2), page.onMap + QPoint(60, 40)));
  ASSERT_TRUE(BoxShown(5000));
  ASSERT_TRUE(x.Focus(notice));
  x.Key("Return");
  ASSERT_TRUE(BoxGone());
  EXPECT_EQ(Pins(), 1u);

  WaitUntil([] { return false; }, 500);
  QImage first;
  EXPECT_TRUE(DoubleClickPlays(page.onMap, x.Screenshot(), &first))
      << "the first double click plays the channel";
  EXPECT_FALSE(BoxShown(1000)) << "no box: " << x.VisibleWindowNames().join(", ").toStdString();
  SaveMapPicture(first, "first_double_click");
}

// A pin clicked and moved a little after its drop; edit mode left by two quick presses of the edit
// button: the box that locks the pins shows once (it takes the second press), and a double click
// right after its OK is clicked plays the channel and shows no box.
TEST_F(MapWholeProgram, TwoQuickPressesLeaveEditModeWithOneBoxAndThePinPlaysAtOnce) {
  ASSERT_TRUE(x.Drag(page.RowAt(2), page.onMap));
  ASSERT_TRUE(WaitUntil([&] { return Pins() == 1; }, 20000)) << run->Trace().toStdString();
  const QString stored = "SELECT PinX || ',' || PinY as Row FROM MapPinMng";
  const QStringList dropped = Rows(database, stored);
  ASSERT_TRUE(x.Click(page.onMap.x() + 1, page.onMap.y() + 1));
  WaitUntil([] { return false; }, 800); // a press soon after the click would be a double click
  const QPoint pin = page.onMap + QPoint(20, 10);
  ASSERT_TRUE(x.Drag(page.onMap + QPoint(2, 2), pin + QPoint(2, 2)));
  ASSERT_TRUE(WaitUntil([&] { return Rows(database, stored) != dropped; }, 20000))
      << "the pin moved in edit mode";

  ASSERT_TRUE(x.DoubleClick(page.EditButton().x(), page.EditButton().y()));
  ASSERT_TRUE(BoxShown(5000)) << x.VisibleWindowNames().join(", ").toStdString();
  SaveMapPicture(x, "pins_locked_once");
  const QPoint box = WindowOrigin(x, GetLanText(10292));
  ASSERT_GE(box.x(), 0);
  ASSERT_TRUE(x.Click(box.x() + 147, box.y() + 101)); // OK, in the middle of the box's foot
  ASSERT_TRUE(BoxGone());
  QImage first;
  EXPECT_TRUE(DoubleClickPlays(pin, x.Screenshot(), &first))
      << "the first double click plays the channel";
  EXPECT_FALSE(BoxShown(1000)) << "one box for one leaving: "
                               << x.VisibleWindowNames().join(", ").toStdString();
  SaveMapPicture(first, "quick_double_click");
}

// Closing the map window in edit mode leaves it without a box; opened again, the window's first
// double click on the pin just dropped plays the channel.
TEST_F(MapWholeProgram, ClosingTheMapWindowLeavesEditModeQuietly) {
  ASSERT_TRUE(x.Drag(page.RowAt(2), page.onMap));
  ASSERT_TRUE(WaitUntil([&] { return Pins() == 1; }, 20000)) << run->Trace().toStdString();
  ASSERT_TRUE(x.Click(page.panel.x() + 945, page.panel.y() + 14)); // the caption's close button
  ASSERT_TRUE(WaitUntil([&] { return !x.VisibleWindowNames().contains(GetLanText(11197)); }, 5000));
  EXPECT_FALSE(BoxShown(500));
  ASSERT_TRUE(x.Click(913, 55)); // the "E-Map" tab
  ASSERT_TRUE(WaitUntil([&] { return x.VisibleWindowNames().contains(GetLanText(11197)); }, 5000));
  EXPECT_FALSE(BoxShown(500));
  WaitUntil([] { return false; }, 500);
  QImage first;
  EXPECT_TRUE(DoubleClickPlays(page.onMap, x.Screenshot(), &first))
      << "the first double click plays the channel";
  EXPECT_FALSE(BoxShown(1000)) << x.VisibleWindowNames().join(", ").toStdString();
  SaveMapPicture(first, "reopened_double_click");
}

// The electronic map as an operator meets it, on an X server of its own with the demonstration
// devices: edit mode and a new map from the map tree's menus, its picture chosen in the file
// chooser, copied into the map folder and shown. Pictures of the map page are left in the working
// folder (map_page_*.png).
#include "DemoSimulator.h"
#include "ProgramRun.h"
#include "XServer.h"

#include "foundation/LanTable.h"
#include "shell/LocalDatabase.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

constexpr char kPassword[] = "Secret17";
constexpr int kWidth = 1280;
constexpr int kHeight = 800;

QStringList Rows(const QString& path, const QString& sql) {
  const auto db = db::Connection::Open(path, DatabasePassword(), db::OpenMode::Existing);
  QStringList rows;
  if (!db)
    return {"no database"};
  for (db::Recordset rs = db->Query(sql); !rs.IsEOF(); rs.MoveNext())
    rows << rs.Field("Row").toString();
  return rows;
}

void SavePicture(const XServer& x, const char* name) {
  EXPECT_TRUE(
      x.Screenshot().save(QDir::current().absoluteFilePath(QString("map_page_%1.png").arg(name))));
}

bool RightClick(const XServer& x, QPoint at) {
  return x.XdoOk(
      {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "3"});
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

} // namespace

TEST(MapWholeProgram, AMapIsMadeFromAPictureThroughTheMapTreeAndShown) {
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
  DemoSimulator sim;
  ASSERT_TRUE(sim.Serving()) << sim.Output().toStdString();
  TempHome home;
  const QString database = home.path("SoftData.ini");
  QImage plan(480, 320, QImage::Format_RGB32);
  plan.fill(QColor(222, 228, 234));
  QPainter(&plan).drawRect(20, 20, 440, 280);
  const QString picture = home.path("plans/floor.jpg");
  QDir().mkpath(home.path("plans"));
  ASSERT_TRUE(plan.save(picture));
  XServer x(kWidth, kHeight);
  ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";

  ProgramRun run(home, x.Display(), {"--demo"});
  ASSERT_TRUE(run.Reached("CUserRegister: shown")) << run.Trace().toStdString();
  ASSERT_TRUE(x.Focus(GetLanText(10515)));
  x.Type("admin");
  x.Key("Tab");
  x.Type(kPassword);
  x.Key("Tab");
  x.Type(kPassword);
  x.Key("Return");
  ASSERT_TRUE(run.Reached("Start-up: complete")) << run.Trace().toStdString();
  ASSERT_TRUE(run.Reached("CMainFrame: Entrance online")) << run.Trace().toStdString();

  ASSERT_TRUE(x.Click(913, 55)); // the "E-Map" tab
  ASSERT_TRUE(run.Reached("CDlgMapMng: device rows")) << run.Trace().toStdString();
  const QPoint panel = TracedPoint(run.Trace(), "CDlgMapMng: shown at");
  ASSERT_GE(panel.x(), 0);
  // The panel's client area starts below its 30-pixel caption; the tree column is its right 200.
  const QPoint client = panel + QPoint(1, 31);
  const QPoint mapRoot = client + QPoint(760 + 60, 10);

  // Edit mode, then a new map below the root: the first entry of each menu.
  ASSERT_TRUE(RightClick(x, mapRoot));
  WaitUntil([] { return false; }, 400);
  ASSERT_TRUE(x.Click(mapRoot.x() + 30, mapRoot.y() + 10));
  WaitUntil([] { return false; }, 300);
  ASSERT_TRUE(RightClick(x, mapRoot));
  WaitUntil([] { return false; }, 400);
  ASSERT_TRUE(x.Click(mapRoot.x() + 30, mapRoot.y() + 10));
  ASSERT_TRUE(run.Reached("CMapConfigDlg: shown (mode 0)")) << run.Trace().toStdString();
  ASSERT_TRUE(x.Focus(GetLanText(10447)));
  SavePicture(x, "new_map");
  // Browse and OK at their places in the dialog.
  const QPoint dialog = WindowOrigin(x, GetLanText(10447));
  ASSERT_GE(dialog.x(), 0);
  ASSERT_TRUE(x.Click(dialog.x() + 1 + 16 + 224, dialog.y() + 31 + 18 + 127));
  ASSERT_TRUE(x.Focus(GetLanText(10066)));
  x.Type(picture);
  x.Key("Return");
  WaitUntil([] { return false; }, 500);
  SavePicture(x, "picture_chosen");
  ASSERT_TRUE(x.Click(dialog.x() + 1 + 16 + 344, dialog.y() + 31 + 18 + 220));
  ASSERT_TRUE(WaitUntil(
      [&] { return Rows(database, "SELECT MapName as Row FROM MapMng") == QStringList("floor"); },
      20000))
      << Rows(database, "SELECT MapName as Row FROM MapMng").join(',').toStdString();
  const QString mapPath = Rows(database, "SELECT MapPath as Row FROM MapMng").value(0);
  EXPECT_TRUE(mapPath.startsWith(home.dir() + "MAP/floor_")) << mapPath.toStdString();
  EXPECT_TRUE(QFile::exists(mapPath));

  WaitUntil([] { return false; }, 500);
  SavePicture(x, "map");
}

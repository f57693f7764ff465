// A notice never takes a click: in the running program on an X server of its own, the settings
// page's Save raises a notice in the bottom-right corner, right over the Save button; a real
// click at that point of the notice reaches Save, which saves a second time. A picture of the
// notice over the button is left in the working folder (notice_over_save.png).
#include "AutoLoginHome.h"
#include "ProgramRun.h"
#include "XServer.h"

#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

int Saves(const std::shared_ptr<db::Connection>& db) {
  db::Recordset rs = db->Query("select count(*) as n from Log where LogSubType = 10003");
  return rs.IsEOF() ? -1 : rs.Field("n").toInt();
}

} // namespace

TEST(NoticeWholeProgram, AClickOverANoticeReachesTheButtonBeneath) {
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
  ASSERT_TRUE(COperationTable::Global().Load("OperationTable-en.xml"));
  TempHome home;
  XServer x(kScreenWidth, kScreenHeight);
  ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";
  const auto db = SeedAutoLoginAdministrator(home, "admin-pw");
  ASSERT_TRUE(db);
  ProgramRun run(home, x.Display());
  ASSERT_TRUE(run.Reached("Start-up: complete")) << run.Trace().toStdString();
  ASSERT_TRUE(x.Click(513, 55)); // the "System Configuration" tab: the settings page
  // Save, until the page is there to take it (a save is logged); the save raises its notice, and
  // the pointer left on Save keeps it up.
  const QPoint save(1205, 133 + 636);
  ASSERT_TRUE(WaitUntil(
      [&] {
        x.Click(save.x(), save.y());
        return WaitUntil([&] { return Saves(db) >= 1; }, 3000);
      },
      60000))
      << run.Trace().toStdString();
  QString saveText;
  ASSERT_TRUE(COperationTable::Global().GetText(10114, saveText));
  const QString saveNotice = "Notice: " + saveText;
  ASSERT_TRUE(WaitUntil(
      [&] {
        run.Reached("\n", 10);
        const qsizetype at = run.Trace().lastIndexOf(saveNotice);
        return at >= 0 && run.Trace().indexOf("CDlgInfo: up at", at) > at;
      },
      20000))
      << run.Trace().toStdString();
  const QRect notice = x.WindowRect(GetLanText(10163));
  ASSERT_TRUE(notice.contains(save))
      << "the notice lies over Save: " << notice.x() << "," << notice.y() << " " << notice.width()
      << "x" << notice.height();
  const QImage over = x.Screenshot();
  EXPECT_TRUE(over.save(QDir::current().absoluteFilePath("notice_over_save.png")));
  EXPECT_EQ(over.pixelColor(notice.center()), QColor(69, 106, 187)) << "the notice is painted";

  // The click at that point of the notice saves again: one more log row and one more notice.
  // Every save so far is both logged and told before the count is taken.
  ASSERT_TRUE(WaitUntil(
      [&] {
        run.Reached("\n", 10);
        return Saves(db) == run.Trace().count(saveNotice);
      },
      20000))
      << Saves(db);
  const int saved = Saves(db);
  const qsizetype shown = run.Trace().count(saveNotice);
  ASSERT_TRUE(x.Click(save.x(), save.y()));
  EXPECT_TRUE(WaitUntil([&] { return Saves(db) == saved + 1; }, 20000)) << Saves(db);
  EXPECT_TRUE(WaitUntil(
      [&] {
        run.Reached("\n", 10);
        return run.Trace().count(saveNotice) > shown;
      },
      20000))
      << run.Trace().toStdString();
}

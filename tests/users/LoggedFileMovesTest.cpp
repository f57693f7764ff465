// The log rows that name a device's files follow them when its folders move: a renamed device's
// start and stop rows name its recordings where they lie, a deleted device's file that its folder
// of the new name held names where that folder went aside, and a row fitted behind an ellipsis;
// rows of other devices' files, of a folder whose name only begins alike, stay as they were.
#include "users/LoggedFileMoves.h"
#include "LogTableFixture.h"
#include "events/DeviceFolders.h"
#include "foundation/DbHelpers.h"
#include "support/FileBytes.h"
#include "users/LogServer.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The single character that FitLogDetail leaves where it has taken text out of a long detail.
const QString kEllipsis(QChar(0x2026));

// Creates missing folders on the way. A failed ASSERT leaves only this function, so the caller
// wraps it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
void Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

struct LoggedFileMovesTest : LogTableTest {
  void SetUp() override {
    LogTableTest::SetUp();
    // Connects the two halves under test: the folder move hands its map of old and new paths to
    // this sink, which rewrites the rows. Without it the files would move and the log would stay
    // as it was.
    SetMovedFilesSink([](const std::map<QString, QString>& moved) { RepointLoggedFiles(moved); });
  }
  void TearDown() override {
    // The sink writes to the database, so it is taken away before the base class drops the
    // connection.
    SetMovedFilesSink(nullptr);
    LogTableTest::TearDown();
  }
  // Returns the ID of the new row, by which Detail finds it again after the move.
  int Row(const QString& detail) {
    return int(ExecuteInsert("insert into [Log](LogType,LogSubType,DETAIL) values(6,60002,?)",
                             {FitLogDetail(detail)}));
  }
  QString Detail(int id) { return GetFieldTextByKey("Log", "DETAIL", "ID", id); }
};

} // namespace

TEST(LoggedFileMoves, ADetailNamesEachMovedFileWhereItLiesNow) {
  const QString old = "/r/Normal/Gate/2026_01_05/P_01/10_00_00.asf";
  // The file name changes along with the folder, so the whole path has to be replaced and not just
  // the device's part.
  const QString now = "/r/Normal/Yard/2026_01_05/P_01/10_00_00_01.asf";
  const CLoggedFileMoves moves(std::map<QString, QString>{{old, now}});
  // Makes the stop row 23 + 253 + 23 + 6 = 305 characters long, past the 254 that a detail may
  // have.
  const QString longFolder = "/r/" + QString(250, 'd');
  const CLoggedFileMoves longMoves(std::map<QString, QString>{
      {longFolder + "/Gate/P_01/10_00_00.asf", longFolder + "/Yard/P_01/10_00_00.asf"}});
  const QString longStop = "Recording stopped Gate:" + longFolder + "/Gate/P_01/10_00_00.asf (cut)";
  const struct {
    const char* name;
    // A reference, so both sets of moves must outlive the table of cases.
    const CLoggedFileMoves& moves;
    QString detail, repointed;
  } cases[] = {
      {"a start row", moves, "Record file begun Gate( h_1):" + old,
       "Record file begun Gate( h_1):" + now},
      {"a stop row with its cause", moves, "Recording stopped Gate:" + old + " (cut)",
       "Recording stopped Gate:" + now + " (cut)"},
      {"another file of the name", moves,
       "Recording stopped Gate:/r/Normal/Gatehouse/2026_01_05/P_01/10_00_00.asf",
       "Recording stopped Gate:/r/Normal/Gatehouse/2026_01_05/P_01/10_00_00.asf"},
      {"no path", moves, "Gate renamed Yard", "Gate renamed Yard"},
      {"fitted", longMoves, FitLogDetail(longStop),
       FitLogDetail("Recording stopped Gate:" + longFolder + "/Yard/P_01/10_00_00.asf (cut)")},
      {"fitted before the path began", longMoves,
       QString(200, 'x') + kEllipsis + "/10_00_00.asf (cut)",
       QString(200, 'x') + kEllipsis + "/10_00_00.asf (cut)"},
  };
  // For a fitted row the result must equal what fitting the row with the new path would give.
  // Where the ellipsis stands before any recognisable part of the path, the file cannot be told
  // and the row stays.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.moves.Repointed(c.detail).toStdString(), c.repointed.toStdString());
  }
  // Makes sure that the case named "fitted" really compares a shortened row.
  EXPECT_NE(FitLogDetail(longStop), longStop) << "the long row is fitted";
}

TEST_F(LoggedFileMovesTest, ARenamedDevicesRowsNameItsFilesWhereTheyLie) {
  const QString normal = home.path("rec/TavmoFile/REAL/Normal/");
  const QString pictures = home.path("Pictures/");
  const QString finished = normal + "Gate/2026_01_05/P_01/10_00_00.asf";
  const QString taken = normal + "Gate/2026_01_05/P_01/11_00_00.asf";
  const QString deleted = normal + "Yard/2026_01_05/P_01/11_00_00.asf"; // a deleted Yard's
  const QString other = normal + "Gatehouse/2026_01_05/P_01/10_00_00.asf";
  const QString picture = pictures + "Gate/2026-01-05/P_01/10_00_00_000.jpg";
  // Each file holds its own first path as its content, so after the move the bytes tell which file
  // lies where.
  for (const QString& file : {finished, taken, deleted, other, picture})
    ASSERT_NO_FATAL_FAILURE(Write(file, file.toUtf8()));
  const int start = Row("Record file begun Gate( h_1):" + finished);
  const int stop = Row("Recording stopped Gate:" + finished + " (cut)");
  const int takenStop = Row("Recording stopped Gate:" + taken + " (cut)");
  const int deletedStop = Row("Recording stopped Yard:" + deleted + " (deleted)");
  const int otherStop = Row("Recording stopped Gatehouse:" + other + " (cut)");
  const int snapshot = Row("Snapshot Gate:" + picture);

  // Both roots are passed without their closing slash, which cleanPath removes. One call has to
  // move the recordings and the pictures.
  EXPECT_TRUE(
      MoveDeviceFolders({QDir::cleanPath(normal), QDir::cleanPath(pictures)}, "Gate", "Yard")
          .isEmpty());

  // The deleted Yard's folder went aside first; Gate's files took the name of its file.
  const QString moved = normal + "Yard/2026_01_05/P_01/10_00_00.asf";
  const QString apart = normal + "Yard.kept-1/2026_01_05/P_01/11_00_00.asf";
  // The files are checked before the rows, since a row can name the right place only if the file
  // went there.
  ASSERT_EQ(FileBytes(moved), finished.toUtf8());
  ASSERT_EQ(FileBytes(deleted), taken.toUtf8());
  ASSERT_EQ(FileBytes(apart), deleted.toUtf8());
  EXPECT_EQ(Detail(start), "Record file begun Gate( h_1):" + moved);
  EXPECT_EQ(Detail(stop), "Recording stopped Gate:" + moved + " (cut)");
  // The moves form a chain: Gate's 11_00_00.asf takes the path of Yard's, and Yard's goes to
  // Yard.kept-1. Each row may be rewritten only once. Applying the moves one after the other could
  // carry this row on to Yard.kept-1, where the deleted device's file lies.
  EXPECT_EQ(Detail(takenStop), "Recording stopped Gate:" + deleted + " (cut)");
  EXPECT_EQ(Detail(deletedStop), "Recording stopped Yard:" + apart + " (deleted)");
  EXPECT_EQ(Detail(otherStop), "Recording stopped Gatehouse:" + other + " (cut)");
  EXPECT_EQ(Detail(snapshot),
            "Snapshot Gate:" + pictures + "Yard/2026-01-05/P_01/10_00_00_000.jpg");
}

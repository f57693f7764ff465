// The playback page's decisions: the list's order and the files a time range takes.
#include "events/PlaybackRules.h"

#include <gtest/gtest.h>

namespace {

// Checks the page's pure decisions on hand-made values, with no files or widgets. The recordings
// made here all lie on 5 March 2026 and differ only in path, device, channel, kind and time of
// day; their length is a fixed 100. A list is reduced to its paths before it is compared, so one
// comparison checks both which recordings are there and in what order.
RecordingItem Item(const char* path, const char* device, int channel, QTime start, int kind = 1) {
  return {path, device, channel, kind, QDateTime(QDate(2026, 3, 5), start), 100};
}

QStringList Paths(const std::vector<RecordingItem>& items) {
  QStringList paths;
  for (const RecordingItem& item : items)
    paths << item.path;
  return paths;
}

// The three files of 10:00:00 have equal starts, so only their paths can order them. They are
// given as _01, plain, _02, so that neither keeping nor reversing the given order passes.
TEST(PlaybackRulesTest, TheListIsNewestFirstAndALaterFileOfOneSecondBeforeTheFirst) {
  std::vector<RecordingItem> items{
      Item("G/P_01/09_00_00.asf", "G", 1, QTime(9, 0)),
      Item("G/P_01/10_00_00_01.asf", "G", 1, QTime(10, 0)),
      Item("Y/P_02/09_30_00.asf", "Y", 2, QTime(9, 30)),
      Item("G/P_01/10_00_00.asf", "G", 1, QTime(10, 0)),
      Item("G/P_01/10_00_00_02.asf", "G", 1, QTime(10, 0)),
  };
  SortNewestFirst(items);
  EXPECT_EQ(Paths(items),
            (QStringList{"G/P_01/10_00_00_02.asf", "G/P_01/10_00_00_01.asf", "G/P_01/10_00_00.asf",
                         "Y/P_02/09_30_00.asf", "G/P_01/09_00_00.asf"}));
}

// A recording carries no end time: b counts as running until c starts at 09:00, so 08:40 to 09:10
// takes it. The result is oldest first, with h before d although the input has it last.
TEST(PlaybackRulesTest, ATimeRangeTakesTheCutFilesOfItsChannel) {
  const std::vector<RecordingItem> items{
      Item("a", "G", 1, QTime(8, 0)),
      Item("b", "G", 1, QTime(8, 30)),
      Item("c", "G", 1, QTime(9, 0)),
      Item("d", "G", 1, QTime(9, 30)),
      Item("e", "G", 2, QTime(8, 45)),           // another channel
      Item("f", "Y", 1, QTime(8, 45)),           // another device
      Item("g", "G", 1, QTime(8, 50), 2),        // an alarm recording
      Item("h", "G", 1, QTime(9, 0).addSecs(0)), // a later file of 09:00:00
  };
  struct Case {
    QTime from, to;
    QStringList paths;
  };
  // In the second case a is left out because b starts at 08:30, exactly where the range begins.
  const Case cases[] = {
      {QTime(8, 40), QTime(9, 10), {"b", "c", "h"}}, // b runs into the range
      {QTime(8, 30), QTime(8, 59), {"b"}},           // begun at the range's start
      {QTime(7, 0), QTime(7, 59), {}},
      {QTime(10, 0), QTime(11, 0), {"d"}}, // the last file may run on
      {QTime(0, 0), QTime(23, 59, 59), {"a", "b", "c", "h", "d"}},
  };
  // Must be the date that Item() gives its recordings, or no range would fit them.
  const QDate day(2026, 3, 5);
  for (const Case& c : cases)
    EXPECT_EQ(Paths(FilesOfRange(items, "G", 1, 1, QDateTime(day, c.from), QDateTime(day, c.to))),
              c.paths)
        << c.from.toString().toStdString() << "-" << c.to.toString().toStdString();
}

// An end earlier than the start is on the next day; any other end on the day itself.
TEST(PlaybackRulesTest, ARangeWhoseEndIsEarlierThanItsStartEndsOnTheNextDay) {
  // The last day of a year, so that an end on the next day also changes month and year.
  const QDate day(2026, 12, 31);
  struct Case {
    QTime from, to;
    QDateTime end;
  };
  // Equal times stay an empty range on the day, while an end one second earlier than the start
  // gives nearly 24 hours.
  const Case cases[] = {
      {QTime(23, 58), QTime(0, 2), QDateTime(QDate(2027, 1, 1), QTime(0, 2))},
      {QTime(8, 0), QTime(9, 0), QDateTime(day, QTime(9, 0))},
      {QTime(10, 0), QTime(10, 0), QDateTime(day, QTime(10, 0))},
      {QTime(0, 0), QTime(23, 59, 59), QDateTime(day, QTime(23, 59, 59))},
      {QTime(12, 0, 1), QTime(12, 0), QDateTime(QDate(2027, 1, 1), QTime(12, 0))},
  };
  for (const Case& c : cases) {
    const auto [from, to] = RangeOfDay(day, c.from, c.to);
    EXPECT_EQ(from, QDateTime(day, c.from));
    EXPECT_EQ(to, c.end) << c.from.toString().toStdString() << "-" << c.to.toString().toStdString();
  }
}

// Slashes in the device name become underscores and dots stay, so the name cannot point into
// another folder.
TEST(PlaybackRulesTest, ExportNamesAreOnePlainFileName) {
  const QDateTime at(QDate(2026, 3, 5), QTime(9, 7, 2));
  EXPECT_EQ(ExportFileName("Gate", 3, at), "Gate_P_03_20260305_090702.avi");
  EXPECT_EQ(ExportFileName("../a/b", 1, at), ".._a_b_P_01_20260305_090702.avi");
}

} // namespace

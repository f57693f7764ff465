// The disk server's decisions by table: room, the check, a file start, the day folders that go.
#include "events/DiskRules.h"

#include <gtest/gtest.h>

#include <tuple>

#include <vector>

// Feeds plain numbers, folder names and dates straight into the disk decision functions and
// compares what they return, with no server, folder or clock behind them. The room, check and
// file-start tables share a reserve of 2048 MB, so the limits of the room test, 2048, 2560 and
// 4748, return as edge rows in the other two. The date tests split the same way: one group turns a
// folder name into a day, the other decides whether that day may go. The tests share no state, so
// their order does not matter.
TEST(DiskRules, PolicyUnknownValuesStopRecording) {
  // Value 1 alone deletes recordings. Anything else, a negative number too, falls back to the
  // policy that removes nothing.
  for (const auto& [value, policy] : std::vector<std::pair<int, int>>{{0, kPolicyStopAll},
                                                                      {1, kPolicyDeleteOldest},
                                                                      {2, kPolicyStopAll},
                                                                      {-1, kPolicyStopAll}})
    EXPECT_EQ(EffectiveDiskFullPolicy(value), policy) << value;
}

TEST(DiskRules, RoomThresholdsAroundTheReserve) {
  struct Case {
    std::int64_t free;
    bool record, room, relocate;
  };
  // R = 2048: a file needs more than R, room is R + 512 or more, a takeover more than R + 2700.
  for (const Case& c : std::vector<Case>{{0, false, false, false},
                                         {2048, false, false, false},
                                         {2049, true, false, false},
                                         {2559, true, false, false},
                                         {2560, true, true, false},
                                         {4748, true, true, false},
                                         {4749, true, true, true}}) {
    // The limits differ in kind: 2560 = 2048 + 512 already counts as room, while 4748 = 2048 +
    // 2700 is still too little for a takeover and 4749 is the first that passes.
    EXPECT_EQ(CanRecordOn(c.free, 2048), c.record) << c.free;
    EXPECT_EQ(DiskHasRoom(c.free, 2048), c.room) << c.free;
    EXPECT_EQ(CanRelocateTo(c.free, 2048), c.relocate) << c.free;
  }
}

TEST(DiskRules, MostFreeDiskTakesTheFirstOfEqualOnes) {
  // The result is an index into the list, or -1 when there is nothing to choose, so it must be
  // tested before it is used as an index.
  EXPECT_EQ(MostFreeDisk({}), -1);
  EXPECT_EQ(MostFreeDisk({0, 0}), -1) << "no disk with any space";
  EXPECT_EQ(MostFreeDisk({10, 30, 30, 5}), 1);
  EXPECT_EQ(MostFreeDisk({0, 7}), 1);
}

TEST(DiskRules, CheckActsByFreeSpaceRoomElsewhereAndPolicy) {
  using A = DiskCheckAction;
  struct Case {
    std::int64_t free;
    // Tells whether a disk has room for the next file. When true, a short current disk is no
    // reason to delete or stop.
    bool anyRoom;
    int policy;
    A action;
  };
  // The check is stricter by one MB than DiskHasRoom: 2560 counts as room there, yet a day is
  // still deleted here at 2560, and 2561 is the first figure that needs no action.
  for (const Case& c : std::vector<Case>{
           {2600, false, 0, A::None}, // above R + 512
           {2561, false, 1, A::None},
           {2560, false, 0, A::DeleteOldestDay}, // R..R+512, every disk short: either policy
           {2300, false, 0, A::DeleteOldestDay},
           {2048, false, 1, A::DeleteOldestDay},
           {2300, true, 0, A::None}, // another disk has room: the next file moves
           {1000, true, 0, A::None},
           {1000, false, 0, A::StopAllRecordings},
           {0, false, 0, A::StopAllRecordings},
           {1000, false, 1, A::DeleteOldestDay},
           {1000, false, 7, A::StopAllRecordings}, // unknown policy: as 0
       })
    EXPECT_EQ(DecideDiskCheck(c.free, 2048, c.anyRoom, c.policy), c.action)
        << c.free << " room " << c.anyRoom << " policy " << c.policy;
}

TEST(DiskRules, FileStartUsesAnyDiskWithRoomForAFileOrGivesUpOnce) {
  using D = AllocDecision;
  struct Case {
    // An index into free, or -1 when the recording disk is not in the list.
    int current;
    std::vector<std::int64_t> free;
    int policy;
    D decision;
  };
  // The rows follow the order of choice. The current disk keeps the file while it has more than
  // 2048, even beside one with 9000. Next comes the disk with most space above 4748, then the one
  // with most above 2048: {1000, 2100, 3000, 2049} gives index 2 even with policy 1, so no day is
  // deleted while a file still fits somewhere. The policy decides last, and its answers carry
  // index -1.
  for (const Case& c : std::vector<Case>{
           {0, {2049, 9000}, 0, {D::UseCurrent, 0}},
           {0, {1000, 6000}, 0, {D::Relocate, 1}}, // 6000 > 2048 + 2700
           {0, {1000, 4748, 4749}, 0, {D::Relocate, 2}},
           {1, {9000, 100}, 0, {D::Relocate, 0}},
           {-1, {3000, 5000}, 0, {D::Relocate, 1}}, // current no longer listed
           {-1, {}, 0, {D::StopAll, -1}},
           // No disk with room to spare: any that can take a file, the one with the most.
           {0, {1000, 4000}, 0, {D::Relocate, 1}},
           {0, {1000, 2100, 3000, 2049}, 1, {D::Relocate, 2}},
           {-1, {0, 2049}, 0, {D::Relocate, 1}},
           {0, {1000, 2048}, 0, {D::StopAll, -1}},
           {0, {1000, 2048}, 1, {D::DeleteOldestDay, -1}},
           {0, {0, 0}, 1, {D::DeleteOldestDay, -1}}, // every disk full at start
           {0, {2049, 0}, 1, {D::UseCurrent, 0}},    // a day went: the first takes the file
           {0, {1000}, 5, {D::StopAll, -1}},         // unknown policy: as 0, never a loop
           {0, {9000}, 1, {D::UseCurrent, 0}},
       }) {
    EXPECT_EQ(DecideAlloc(c.current, c.free, 2048, c.policy), c.decision)
        << "current " << c.current << " policy " << c.policy;
  }
}

TEST(DiskRules, FolderNamesWithAnAddressInBracketsAndDisksWithoutRoom) {
  for (const auto& [name, bracketed, address] : std::vector<std::tuple<QString, bool, bool>>{
           {"Gate(10.0.0.2)", true, true},
           {"Gate (192.168.1.254)", true, true},
           {"a(b)(127.0.0.1)", true, true},
           {"Gate(10.0.0.256)", true, false},
           {"Gate(10.0.0)", true, false},
           {"Gate(10.0.0.2.5)", true, false},
           {"Gate(1a.0.0.2)", true, false},
           {"Gate(main)", true, false},
           {"Gate)10.0.0.2(", false, false},
           {"Gate", false, false},
       }) {
    EXPECT_EQ(HasBracketedPart(name), bracketed) << name.toStdString();
    EXPECT_EQ(IsAddressFolderName(name), address) << name.toStdString();
  }
  // An empty list has no disk with room, so it counts as short. A single disk at 2560, the least
  // that is room, turns the answer to false.
  EXPECT_TRUE(AllDisksShort({}, 2048));
  EXPECT_TRUE(AllDisksShort({2559, 0}, 2048));
  EXPECT_FALSE(AllDisksShort({2559, 2560}, 2048));
}

TEST(DiskRules, ExpiryKeepsDaysByCalendarAndSkipsWhatIsNoDay) {
  // The two times are one second apart, yet the age of 2024_03_01 goes from 30 to 31: days are
  // counted by date, not by elapsed hours.
  const QDateTime lateMarch31(QDate(2024, 3, 31), QTime(23, 59, 59));
  const QDateTime april1(QDate(2024, 4, 1), QTime(0, 0));
  struct Case {
    QString name;
    QDateTime now;
    int keep;
    bool expired;
  };
  // A plain test of age above keep would take today when keep is -3, since 0 > -3. That row holds
  // a negative keep away from today's folder.
  for (const Case& c : std::vector<Case>{
           {"2024_03_01", lateMarch31, 30, false}, // age 30 survives the whole day
           {"2024_03_01", april1, 30, true},       // age 31 from midnight
           {"2024_02_29", april1, 30, true},
           {"2024_03_31", april1, 0, true},  // keep 0: yesterday goes
           {"2024_04_01", april1, 0, false}, // today never
           {"2024_04_01", april1, -3, false},
           {"2024_05_01", april1, 0, false}, // the future neither
           {"2024_13_05", april1, 0, false}, // no such date
           {"2024_02_30", april1, 0, false},
           {"20240305", april1, 0, false},   // eight digits: wrong length
           {"1999_12_31", april1, 0, false}, // before 2000
           {"2024_0a_05", april1, 0, false},
           {"2024-03-05", april1, 0, true}, // the separators are not read
           {"P_01", april1, 0, false},
       })
    EXPECT_EQ(IsExpiredDayFolder(c.name, c.now, c.keep), c.expired)
        << c.name.toStdString() << " keep " << c.keep << " at " << c.now.toString().toStdString();
}

TEST(DiskRules, OldestScanDatesAndTheDayThatStays) {
  // The search for the oldest day reaches further back than expiry: 1950 is a day here, while
  // IsExpiredDayFolder refuses 1999.
  EXPECT_EQ(OldestScanFolderDate("2024_03_05"), QDate(2024, 3, 5));
  EXPECT_EQ(OldestScanFolderDate("1950_01_02"), QDate(1950, 1, 2));
  // "2024_3_5__" has the right length but its digits are out of place. Names like these give an
  // invalid date, which MayDeleteOldestDay refuses below.
  for (const QString bad : {"0000_00_00", "1899_12_31", "2024_13_05", "2024_02_30", "20240305",
                            "2024_3_5__", "abcd_ef_gh"})
    EXPECT_FALSE(OldestScanFolderDate(bad).isValid()) << bad.toStdString();

  const QDate today(2024, 4, 1);
  EXPECT_TRUE(MayDeleteOldestDay(QDate(2024, 3, 31), today));
  EXPECT_FALSE(MayDeleteOldestDay(today, today)) << "today is never deleted";
  EXPECT_FALSE(MayDeleteOldestDay(QDate(2024, 4, 2), today)) << "nor a day after it";
  // An invalid QDate compares as earlier than a valid one, so a bare less-than would let it
  // through.
  EXPECT_FALSE(MayDeleteOldestDay(QDate(), today));
}

TEST(DiskRules, OptionChangesSwitchUnlessDiskAndReserveStay) {
  const std::vector<QString> disks = {"/a/", "", "/b/"};
  // The position in the list is free to change, and empty slots between disks do no harm.
  EXPECT_FALSE(OptionsNeedDiskSwitch("/b/", disks, 2048, 2048));
  EXPECT_TRUE(OptionsNeedDiskSwitch("/b/", disks, 2048, 1024)) << "reserve changed";
  EXPECT_TRUE(OptionsNeedDiskSwitch("/c/", disks, 2048, 2048)) << "no longer listed";
  // The list itself holds an empty slot, so looking up the empty current disk would find a match.
  // It has to count as no disk before the lookup.
  EXPECT_TRUE(OptionsNeedDiskSwitch("", disks, 2048, 2048)) << "no current disk yet";
}

TEST(DiskRules, DeviceNamesStayOneFolder) {
  // Separators and control characters become one underscore each, and dots are replaced when they
  // are the whole name. An empty name gives "_", so the device does not get the root itself as its
  // folder. Different names can share a folder: " Gate " and "Gate" both give "Gate".
  for (const auto& [name, folder] : std::vector<std::pair<QString, QString>>{
           {"Gate", "Gate"},
           {"门口 2", "门口 2"},
           {"..", "__"},
           {".", "_"},
           {"", "_"},
           {"../../etc", ".._.._etc"},
           {"a\\b/c", "a_b_c"},
           {QString("x") + QChar(0x0a) + "y", "x_y"},
           {" Gate ", "Gate"},
       })
    EXPECT_EQ(DeviceFolderName(name), folder) << name.toStdString();
}

// A disk with nothing left is full with any reserve; the same-day deletion takes bracketed device
// folders only; a pending day goes only once it is past.
TEST(DiskRules, FullWithoutReserveBracketsAndPendingDays) {
  // With reserve 0 the bands are 0 for full, 1 to 512 for short and above that for enough, so 100
  // deletes a day under policy 0 and 600 does nothing.
  EXPECT_EQ(DecideDiskCheck(0, 0, false, 0), DiskCheckAction::StopAllRecordings);
  EXPECT_EQ(DecideDiskCheck(0, 0, false, 1), DiskCheckAction::DeleteOldestDay);
  EXPECT_EQ(DecideDiskCheck(100, 0, false, 0), DiskCheckAction::DeleteOldestDay);
  EXPECT_EQ(DecideDiskCheck(600, 0, false, 0), DiskCheckAction::None);

  // An opening bracket must come before a closing one. What stands between them does not matter,
  // so "()" counts.
  const struct {
    const char* folder;
    bool bracketed;
  } folders[] = {{"Gate(10.0.0.2)", true}, {"Gate", false},          {"Gate(", false},
                 {"Gate)x(", false},       {"a(b)c(d)", true},       {"()", true},
                 {"Yard (north) 2", true}, {"Gate)10.0.0.2(", false}};
  for (const auto& f : folders)
    EXPECT_EQ(HasBracketedPart(f.folder), f.bracketed) << f.folder;

  const QDate today(2024, 4, 1);
  // Pending names are read as loosely as in the search for the oldest day: "1999x03x31" passes
  // with its odd separators and a year that expiry would refuse.
  const struct {
    const char* day;
    bool deletable;
  } days[] = {{"2024_03_31", true}, {"2024_04_01", false}, {"2024_04_02", false},
              {"2023_12_31", true}, {"2024_13_01", false}, {"pending", false},
              {"1999x03x31", true}};
  for (const auto& d : days)
    EXPECT_EQ(MayDeletePendingDay(d.day, today), d.deletable) << d.day;
}

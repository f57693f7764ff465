#include "events/RecordNames.h"
#include "device/DeviceTypes.h"
#include "liveview/LiveBarRules.h"

#include <gtest/gtest.h>

// The file of every parent type, alarm recordings included: each has an extension.
TEST(RecordNames, FileNamesByTypeDateChannelAndTime) {
  const QDateTime start(QDate(2024, 3, 5), QTime(9, 7, 2));
  const QString folder = QStringLiteral("/rec/D/TavmoFile/REAL/Normal/Gate");
  const struct {
    int type;
    const char* extension;
  } cases[] = {{DEVTYPE_DVR, ".264"},     {DEVTYPE_TOPSEE, ".avi"}, {DEVTYPE_ZHINUO, ".zen"},
               {DEVTYPE_XM, ".H264"},     {DEVTYPE_VORN, ".asf"},   {DEVTYPE_ONVIF, ".asf"},
               {DEVTYPE_TUTKP2P, ".asf"}, {DEVTYPE_DVS, ".asf"}};
  for (const auto& c : cases)
    EXPECT_EQ(RecordFileName(folder, start, 3, c.type),
              folder + "/2024_03_05/P_03/09_07_02" + c.extension)
        << c.type;
  EXPECT_EQ(
      RecordFileName(folder, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), 32, DEVTYPE_VORN),
      folder + "/2026_12_31/P_32/23_59_59.asf");
}

// A device name becomes exactly one folder below the record root, never a way out of it.
TEST(RecordNames, DeviceNamesBecomeOnePlainFolderName) {
  const struct {
    const char16_t* name;
    const char16_t* folder;
  } cases[] = {
      {u"Gate", u"Gate"},
      {u"Yard (north) 2", u"Yard (north) 2"},
      {u"..", u"__"},
      {u".", u"_"},
      {u"", u"_"},
      {u"../../etc", u".._.._etc"},
      {u"a/b\\c:d*e?f\"g<h>i|j", u"a_b_c_d_e_f_g_h_i_j"},
      {u"tab\there\nline", u"tab_here_line"},
      {u"trailing.", u"trailing._"},
      {u"trailing ", u"trailing _"},
      {u"门口摄像机", u"门口摄像机"},
  };
  for (const auto& c : cases) {
    const QString safe = SafePathComponent(QString::fromUtf16(c.name));
    EXPECT_EQ(safe, QString::fromUtf16(c.folder)) << QString::fromUtf16(c.name).toStdString();
    EXPECT_FALSE(safe.contains('/'));
    EXPECT_NE(safe, "..");
  }
}

// Length cuts by the clock's ticks: at the length exactly, not a millisecond before; no length,
// no cut. Ticks are 64-bit, so a recording begun after 49.7 days of uptime still cuts.
TEST(RecordNames, AFileIsDueAtItsLength) {
  const std::int64_t late = 5'000'000'000; // past 2^32 ms
  const struct {
    std::int64_t now, began;
    int seconds;
    bool due;
  } cases[] = {
      {1'800'000, 0, 1800, true},      {1'799'999, 0, 1800, false},
      {late + 60'000, late, 60, true}, {late + 59'999, late, 60, false},
      {late, late - 1'000, 1, true},   {10'000'000, 0, 0, false},
      {10'000'000, 0, -5, false},      {5'000, 0, 5, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsRecordFileDue(c.now, c.began, c.seconds), c.due)
        << c.now << " " << c.began << " " << c.seconds;
}

TEST(RecordNames, PopupSplitsTheFolderAtItsLastSeparator) {
  EXPECT_EQ(RecordPopupText("Start", "/rec/TavmoFile/REAL/Normal/Gate"),
            "Start\n/rec/TavmoFile/REAL/Normal\nGate");
  EXPECT_EQ(RecordPopupText("Start", ""), "Start\n\n");
}

// Snapshots carry their real milliseconds: two pictures of one second are two files; the device
// name is one plain folder and the picture folder may end with a separator or not.
TEST(RecordNames, SnapshotNamesKeepMillisecondsAndOneDeviceFolder) {
  const QDateTime first(QDate(2024, 3, 5), QTime(9, 5, 7, 42));
  const QDateTime second(QDate(2024, 3, 5), QTime(9, 5, 7, 917));
  const QString jpg = QStringLiteral(".jpg");
  EXPECT_EQ(SnapshotFileName("/pics", "Gate", first, 2, jpg),
            "/pics/Gate/2024-03-05/P_02/09_05_07_042.jpg");
  EXPECT_EQ(SnapshotFileName("/pics/", "Gate", second, 2, jpg),
            "/pics/Gate/2024-03-05/P_02/09_05_07_917.jpg");
  EXPECT_NE(SnapshotFileName("/pics", "Gate", first, 2, jpg),
            SnapshotFileName("/pics", "Gate", second, 2, jpg));
  EXPECT_EQ(SnapshotFileName("/pics", "../..", first, 32, ".bmp"),
            "/pics/.._.._/2024-03-05/P_32/09_05_07_042.bmp");
  EXPECT_EQ(SnapshotFileName("/pics", " Gate ", first, 2, jpg),
            SnapshotFileName("/pics", "Gate", first, 2, jpg))
      << "the folder its recordings have: the name trimmed";
}

// A taken name gets the next free sequenced name beside it, which sorts after the first and
// before the next second; both forms read back as the start time and the sequence.
TEST(RecordNames, ATakenNameGetsTheNextFreeSequencedName) {
  const QString dir = QStringLiteral("/rec/Gate/2026_10_25/P_01/");
  const struct {
    QStringList taken;
    const char* wanted;
    const char* free;
  } cases[] = {
      {{}, "02_00_00.asf", "02_00_00.asf"},
      {{"02_00_00.asf"}, "02_00_00.asf", "02_00_00_01.asf"},
      {{"02_00_00.asf", "02_00_00_01.asf"}, "02_00_00.asf", "02_00_00_02.asf"},
      {{"02_00_00.asf", "02_00_00_02.asf"}, "02_00_00.asf", "02_00_00_01.asf"},
      {{"02_00_00.H264"}, "02_00_00.H264", "02_00_00_01.H264"},
      {{"02_00_00.asf"}, "02_00_00.264", "02_00_00.264"},
  };
  for (const auto& c : cases) {
    const auto taken = [&](const QString& f) { return c.taken.contains(f.mid(dir.size())); };
    EXPECT_EQ(FreeRecordFileName(dir + c.wanted, taken), dir + c.free) << c.wanted;
  }
  EXPECT_EQ(FreeRecordFileName(dir + "02_00_00.asf", [](const QString&) { return true; }), "")
      << "all 99 taken";
  QStringList sorted = {"02_00_01.asf", "02_00_00_01.asf", "02_00_00.asf", "01_59_59_02.asf"};
  sorted.sort();
  EXPECT_EQ(sorted,
            QStringList({"01_59_59_02.asf", "02_00_00.asf", "02_00_00_01.asf", "02_00_01.asf"}));

  const struct {
    const char* name;
    bool ok;
    QTime start;
    int sequence;
  } reads[] = {
      {"02_00_00.asf", true, QTime(2, 0, 0), 0},
      {"23_59_59_07.H264", true, QTime(23, 59, 59), 7},
      {"09_07_02.264", true, QTime(9, 7, 2), 0},
      {"02_00_00_00.asf", false, {}, 0},
      {"02_00_00_1.asf", false, {}, 0},
      {"25_00_00.asf", false, {}, 0},
      {"02_00_00", false, {}, 0},
      {"CH01_02_00_00.avi", false, {}, 0},
  };
  for (const auto& r : reads) {
    QTime start;
    int sequence = -1;
    EXPECT_EQ(ReadRecordFileName(r.name, &start, &sequence), r.ok) << r.name;
    if (r.ok) {
      EXPECT_EQ(start, r.start) << r.name;
      EXPECT_EQ(sequence, r.sequence) << r.name;
    }
  }
}

/*
 * Exercises the device index, a table of flags addressed by global id, slot and field, and the
 * registry through which the program finds its shared objects. Index tests write through
 * SetDeviceChannelFlag and read back through a small owning wrapper, since the return value of a
 * refused write does not show the refusal. Registrations are process-wide, so the checks for null
 * entries hold only while nothing has registered them before.
 */
#include "device/DeviceIndex.h"
#include "device/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
struct Table {
  TDeviceIndex* table = CreateDeviceIndex();
  ~Table() { DestroyDeviceIndex(table); }
  int Get(unsigned long id, int slot, int field) const {
    // No test stores -99, so reading it back means that the call left the output alone. That
    // separates a missing record from a flag that is 0.
    int out = -99;
    GetDeviceChannelFlag(table, id, slot, field, &out);
    return out;
  }
};
} // namespace

// Stand-ins for the classes the registry only names.
struct ALARM_EVENT {
  int id;
};
class TAlarmRecordDlg {
public:
  void AddAlarm(const ALARM_EVENT& alarm) { added.push_back(alarm.id); }
  std::vector<int> added;
};
// Only the address of a frame is registered and compared, so an empty class is enough.
class CMainFrame {};

TEST(DeviceIndex, KeepsOneRecordPerGlobalID) {
  Table t;
  AddDeviceIndex(t.table, 5);
  SetDeviceChannelFlag(t.table, 5, 1, 0, 1);
  EXPECT_EQ(AddDeviceIndex(t.table, 5), 0);
  EXPECT_EQ(t.Get(5, 1, 0), 1) << "adding again keeps the record as it was";
  EXPECT_EQ(t.Get(5, 1, 1), 0) << "new fields are 0";

  AddDeviceIndex(t.table, 6);
  AddDeviceIndex(t.table, 7);
  SetDeviceChannelFlag(t.table, 6, 2, 2, 2);
  // Slot 31 and field 7 are the last valid ones; 32 and 8 are refused in the next test.
  SetDeviceChannelFlag(t.table, 7, 31, 7, 3);
  EXPECT_EQ(RemoveDeviceIndex(t.table, 5), 0);
  EXPECT_EQ(t.Get(5, 1, 0), -99) << "removed";
  EXPECT_EQ(t.Get(6, 2, 2), 2);
  EXPECT_EQ(t.Get(7, 31, 7), 3);
  EXPECT_EQ(RemoveDeviceIndex(t.table, 99), 0) << "an unknown key is no error";
}

TEST(DeviceIndex, IgnoresUnknownKeysSlotsAndFields) {
  Table t;
  AddDeviceIndex(t.table, 5);
  struct Case {
    unsigned long id;
    int slot, field;
  };
  // Each case breaks one coordinate: an id never added, then a slot and a field just past either
  // end.
  for (const Case& c :
       {Case{6, 0, 0}, Case{5, 32, 0}, Case{5, -1, 0}, Case{5, 0, 8}, Case{5, 0, -1}}) {
    EXPECT_EQ(SetDeviceChannelFlag(t.table, c.id, c.slot, c.field, 9), 0);
    EXPECT_EQ(t.Get(c.id, c.slot, c.field), -99) << c.id << " " << c.slot << " " << c.field;
  }
  // Shows that no refused write landed in a neighbour. With eight fields to a slot, slot 0 field 8
  // would be slot 1 field 0 in a flat layout.
  for (int slot = 0; slot < kDeviceIndexSlots; ++slot)
    for (int field = 0; field < kDeviceIndexFields; ++field)
      EXPECT_EQ(t.Get(5, slot, field), 0);
  EXPECT_EQ(GetDeviceChannelFlag(t.table, 5, 0, 0, nullptr), 0);
}

TEST(DeviceIndex, EmptyOrMissingTableRefusesRemoval) {
  Table t;
  // A table without records answers -1, unlike an unknown key in a filled one, which gives 0.
  EXPECT_EQ(RemoveDeviceIndex(t.table, 5), -1);
  EXPECT_EQ(RemoveDeviceIndex(nullptr, 5), -1);
  AddDeviceIndex(t.table, 5);
  EXPECT_EQ(RemoveDeviceIndex(t.table, 5), 0);
  EXPECT_EQ(RemoveDeviceIndex(t.table, 5), -1);
  EXPECT_EQ(AddDeviceIndex(nullptr, 5), 0);
  EXPECT_EQ(SetDeviceChannelFlag(nullptr, 5, 0, 0, 1), 0);
}

TEST(DeviceIndex, FlagsGoToTheRegisteredTable) {
  EXPECT_EQ(SetDeviceChannelFlag(5, 0, 0, 1), 0) << "nothing registered yet";
  // Held on the heap so that the table can be destroyed in the middle of the test.
  auto t = std::make_unique<Table>();
  AddDeviceIndex(t->table, 5);
  RegisterDeviceIndex(t->table);
  EXPECT_EQ(GetDeviceIndex(), t->table);
  SetDeviceChannelFlag(5, 3, 0, 1);
  EXPECT_EQ(t->Get(5, 3, 0), 1);
  t.reset();
  EXPECT_EQ(GetDeviceIndex(), nullptr) << "destroying the registered table unregisters it";
  EXPECT_EQ(SetDeviceChannelFlag(5, 3, 0, 1), 0);
}

TEST(ObjectRegistry, EntriesAreNullUntilRegistered) {
  EXPECT_EQ(GetDeviceCache(), nullptr);
  EXPECT_EQ(GetMainFrame(), nullptr);
  EXPECT_EQ(GetVideoMngDlg(), nullptr);
  EXPECT_EQ(GetAlarmRecordDlg(), nullptr);
  EXPECT_EQ(GetQelTree(), nullptr);
  EXPECT_EQ(GetGroupTreeDlg(), nullptr);
  EXPECT_EQ(GetConfigTree(), nullptr);
  EXPECT_EQ(GetLeftBottomView(), nullptr);
  EXPECT_FALSE(GetMainWindow());

  CMainFrame frame;
  RegisterMainFrame(&frame);
  EXPECT_EQ(GetMainFrame(), &frame);
  EXPECT_EQ(GetVideoMngDlg(), nullptr) << "entries are independent";
  RegisterMainWindow(HWND(17));
  EXPECT_EQ(GetMainWindow(), HWND(17));
}

TEST(ObjectRegistry, AlarmsReachThePanelOnlyOnceItIsRegistered) {
  // Alarm 1 comes before any panel is registered and is dropped, not kept for later, so the panel
  // ends with 2 and 3.
  AddAlarmToRecordPanel(ALARM_EVENT{1});
  TAlarmRecordDlg panel;
  RegisterAlarmRecordDlg(&panel);
  AddAlarmToRecordPanel(ALARM_EVENT{2});
  AddAlarmToRecordPanel(ALARM_EVENT{3});
  EXPECT_EQ(panel.added, (std::vector<int>{2, 3}));
}

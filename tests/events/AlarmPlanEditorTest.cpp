// The linkage plan editor over the seeded database: the list of the ten plans, what a plan shows,
// the checks of Save in their order, what a save stores in the row and in memory (the database
// first; a refused write changes nothing in memory), and the channel linkage page with its
// arming flag. Pictures: look/alarm_plans.png, look/channel_linkage.png.
#include "AlarmConfigFixture.h"

#include "events/AlarmLink.h"
#include "events/AlarmScheduleDlg.h"
#include "events/PlanStore.h"
#include "events/SetAlarmLink.h"
#include "foundation/Validators.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

// Drives the plan editor and the channel linkage page mostly through real mouse clicks and key
// strokes, then compares the widgets, the objects in memory and the database rows read with
// Stored. Both fixtures build on AlarmConfigFixture, whose boxes, log and dbErrors tell what a
// save showed, reported or failed at. A case puts its starting values in place first and opens or
// reselects afterwards, because the fields are filled when a plan or device is chosen. Since the
// cases reuse one page for several saves, later steps depend on what earlier ones left in the
// fields.
class AlarmPlanEditorTest : public AlarmConfigFixture {
protected:
  void SetUp() override {
    AlarmConfigFixture::SetUp();
    // The hooks are static and capture this fixture, so they outlive a page and must be taken back
    // in TearDown. The chooser reads chosenFile when it is called, so a case can change the answer
    // while the page is open.
    TAlarmScheduleDlg::SetFileChooser([this](QWidget*, const QString&) { return chosenFile; });
    TAlarmScheduleDlg::SetSoundPlayer([this](const QString& file) { played << file; });
  }
  // The page goes first, while the hooks and the base fixture it was built on still stand. Then
  // the hooks are cleared, or the next page would call into a destroyed fixture.
  void TearDown() override {
    delete page;
    TAlarmScheduleDlg::SetFileChooser(nullptr);
    TAlarmScheduleDlg::SetSoundPlayer(nullptr);
    AlarmConfigFixture::TearDown();
  }
  void MakePage() {
    page = new TAlarmScheduleDlg;
    page->resize(760, 440);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
  }
  // Rows count from 0 and plans from 1, so ClickRow(2) chooses plan 3. The click goes to the
  // viewport because visualItemRect answers in viewport coordinates.
  void ClickRow(int row) {
    QTreeWidget* list = page->List();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(row)).center());
  }
  void Press(int id) { QTest::mouseClick(page->Button(id), Qt::LeftButton); }
  // Clearing comes first because keyClicks adds to the text already there. An empty name sends no
  // keys and leaves the field empty.
  void TypeName(const QString& name) {
    page->NameEdit()->clear();
    QTest::keyClicks(page->NameEdit(), name);
  }
  // Hands out a copy of the plan in memory, so a change to it counts only after SetTrigger or
  // StorePlan. It uses EXPECT because ASSERT cannot stand in a function that returns a value.
  TRIGGER_INFO Plan(int id) {
    TRIGGER_INFO plan;
    EXPECT_TRUE(LinkagePlans().GetTrigger(id, &plan));
    return plan;
  }

  // Owned by the fixture and deleted in TearDown.
  TAlarmScheduleDlg* page = nullptr;
  QString chosenFile;
  QStringList played;
};

// The used flag is true in the rows for the empty name, the bad character and the 33 letters, yet
// each gets its own message: these checks come before the one for a name in use. 32 letters is the
// longest name accepted. Only a name in use asks for the old name to be put back.
TEST(PlanRules, NameChecksComeInTheirOrder) {
  // The texts must be loaded before the table, whose initializers already call GetLanText.
  CLanTable::Global().Load("LanTable-en.xml");
  struct Row {
    QString name;
    bool used;
    int caption;
    QString message;
    bool restores;
  } rows[] = {
      {"", true, 10122, GetLanText(10740), false},
      {"Gate:1", true, 10292, GetLanText(10741) + GetLanText(10701), false},
      {"O'Brien", false, 10292, GetLanText(10741) + GetLanText(10701), false},
      {QString(33, 'a'), true, 10292, GetLanText(11127), false},
      {QString(32, 'a'), false, 0, QString(), false},
      {"Night", true, 10122, GetLanText(10811) + " " + GetLanText(10741) + "\n" + GetLanText(10812),
       true},
  };
  for (const Row& row : rows) {
    const PlanRefusal refusal = CheckPlanName(row.name, row.used);
    EXPECT_EQ(refusal.caption, row.caption) << row.name.toStdString();
    EXPECT_EQ(refusal.message, row.message) << row.name.toStdString();
    EXPECT_EQ(refusal.restoresName, row.restores) << row.name.toStdString();
  }
}

// The number is compared, not the position: 120 finds entry 3. A value without an entry, such as 7
// or 0, falls back to the first entry.
TEST(PlanRules, DurationEntriesAreChosenByTheirLeadingNumber) {
  const QStringList entries = DurationEntries("5 s,10 s,20 s,120 s");
  ASSERT_EQ(entries.size(), 4);
  struct Row {
    int value;
    int index;
  } rows[] = {{5, 0}, {10, 1}, {120, 3}, {7, 0}, {0, 0}};
  for (const Row& row : rows)
    EXPECT_EQ(SelectComboNumber(entries, row.value), row.index) << row.value;
  EXPECT_EQ(LeadingNumber(" 30 seconds"), 30);
  EXPECT_EQ(LeadingNumber("none"), 0);
}

TEST_F(AlarmPlanEditorTest, TheListShowsThePlansInMemoryAndAClickShowsOne) {
  TRIGGER_INFO third = Plan(3);
  third.AlarmSound = 1;
  third.RingTime = 120; // the last ring entry
  third.AlarmSoundFile = "/sounds/bell.wav";
  third.AlarmRec = 1;
  third.AlarmRecTime = 77; // in no entry
  third.Preset = 12;
  third.AlarmPreview = 1;
  third.AlarmCapture = 1;
  // Set before MakePage, so the values expected below can only come from the plan in memory.
  LinkagePlans().SetTrigger(3, third);
  MakePage();
  ASSERT_EQ(page->List()->topLevelItemCount(), 10);
  EXPECT_EQ(page->List()->topLevelItem(2)->text(2), "Linkage plan 3");
  EXPECT_EQ(page->SelectedRow(), 0);
  EXPECT_EQ(page->NameEdit()->text(), "Linkage plan 1");
  EXPECT_FALSE(page->RecordLengthList()->isEnabled());

  ClickRow(2);
  EXPECT_EQ(page->NameEdit()->text(), "Linkage plan 3");
  EXPECT_TRUE(page->SoundBox()->isChecked());
  EXPECT_EQ(page->RingList()->currentIndex(), page->RingList()->count() - 1);
  EXPECT_EQ(page->SoundFileEdit()->text(), "/sounds/bell.wav");
  EXPECT_TRUE(page->RecordBox()->isChecked());
  EXPECT_TRUE(page->RecordLengthList()->isEnabled());
  EXPECT_EQ(page->RecordLengthList()->currentIndex(), 0) << "a length in no entry";
  EXPECT_EQ(page->PresetList()->currentText(), "12");
  EXPECT_TRUE(page->PopupBox()->isChecked());
  EXPECT_TRUE(page->SnapshotBox()->isChecked());
  // The test button plays the file named in the sound field, which the replaced player notes in
  // played instead of sounding it.
  Press(TAlarmScheduleDlg::IDC_TEST);
  EXPECT_EQ(played, QStringList{"/sounds/bell.wav"});
  Picture(page, "alarm_plans");

  // A click below the rows chooses nothing, and Save then does nothing.
  QTest::mouseClick(page->List()->viewport(), Qt::LeftButton, {},
                    QPoint(20, page->List()->viewport()->height() - 3));
  EXPECT_EQ(page->SelectedRow(), -1);
  // A name differing from the stored one, so that a save that ran after all would show in the row
  // of plan 3, the last one chosen.
  TypeName("Changed");
  Press(TAlarmScheduleDlg::IDC_SAVE);
  EXPECT_EQ(Stored("Trigger", "Name", 3), "Linkage plan 3");
  EXPECT_TRUE(boxes.Take().isEmpty());
  EXPECT_TRUE(log.isEmpty());
}

// All saves go to plan 3. The table types three refused names and then the plan's own name, which
// is in use only by itself and therefore passes. The captions match the rules: 10122 shows as
// Error, 10292 as Prompt.
TEST_F(AlarmPlanEditorTest, SaveRefusesBadNamesAndStoresWhatTheFieldsHold) {
  MakePage();
  ClickRow(2);
  struct Row {
    QString typed;
    QString box;       // empty: saved
    QString nameAfter; // the field after Save
  } rows[] = {
      {"", "Error: " + GetLanText(10740), ""},
      {"Gate#2", "Prompt: " + GetLanText(10741) + GetLanText(10701), "Gate#2"},
      {"Linkage plan 5",
       "Error: " + GetLanText(10811) + " " + GetLanText(10741) + "\n" + GetLanText(10812),
       "Linkage plan 3"},
      {"Linkage plan 3", "", "Linkage plan 3"},
  };
  for (const Row& row : rows) {
    TypeName(row.typed);
    Press(TAlarmScheduleDlg::IDC_SAVE);
    EXPECT_EQ(boxes.Take(), row.box.isEmpty() ? QStringList() : QStringList{row.box})
        << row.typed.toStdString();
    // A refused name stays in the field for correction, except one in use: after "Linkage plan 5"
    // the field shows "Linkage plan 3" again.
    EXPECT_EQ(page->NameEdit()->text(), row.nameAfter) << row.typed.toStdString();
    EXPECT_EQ(Stored("Trigger", "Name", 3), "Linkage plan 3") << row.typed.toStdString();
  }
  EXPECT_EQ(log.size(), 1) << "only the save under its own name";

  // Sound and recording off: the fresh values, the path as the field holds it.
  chosenFile = "/home/op/it's here/alarm.wav";
  Press(TAlarmScheduleDlg::IDC_BROWSE);
  EXPECT_EQ(page->SoundFileEdit()->text(), chosenFile);
  // Entry 3 is chosen while the sound is off, so the stored 5 below shows that the save ignored
  // it. The choice stays in the list and counts once the sound is ticked.
  page->RingList()->setCurrentIndex(3);
  TypeName("Night shift");
  Press(TAlarmScheduleDlg::IDC_SAVE);
  EXPECT_EQ(Stored("Trigger", "Name", 3), "Night shift");
  EXPECT_EQ(Stored("Trigger", "AlarmSound", 3), "0");
  EXPECT_EQ(Stored("Trigger", "RingTime", 3), "5");
  EXPECT_EQ(Stored("Trigger", "SoundType", 3), "1");
  // The apostrophe in the path must reach the row unchanged. Row and memory differ here on
  // purpose: the row keeps the path, the plan in memory has none.
  EXPECT_EQ(Stored("Trigger", "AlarmSoundFile", 3), chosenFile) << "stored as typed";
  EXPECT_EQ(Stored("Trigger", "AlarmRecTime", 3), "5");
  EXPECT_EQ(Plan(3).AlarmSoundFile, "") << "memory holds no file with the sound off";
  EXPECT_EQ(page->List()->topLevelItem(2)->text(2), "Night shift");
  EXPECT_EQ(log.back(), "1/10003 Save linkage plan Night shift");

  // Sound and recording on: the chosen entries' numbers.
  Tick(page->SoundBox());
  Tick(page->RecordBox());
  EXPECT_TRUE(page->RecordLengthList()->isEnabled());
  page->RecordLengthList()->setCurrentIndex(2);
  // Entry positions in the preset list equal preset numbers, so index 128 saves 128.
  page->PresetList()->setCurrentIndex(128);
  Press(TAlarmScheduleDlg::IDC_SAVE);
  const TRIGGER_INFO saved = Plan(3);
  EXPECT_EQ(saved.AlarmSound, 1);
  // The expected number is read from the entry's own text, so the case holds whatever durations
  // the list offers.
  EXPECT_EQ(saved.RingTime, LeadingNumber(page->RingList()->itemText(3)));
  EXPECT_EQ(saved.SoundType, 1);
  EXPECT_EQ(saved.AlarmSoundFile, chosenFile);
  EXPECT_EQ(saved.AlarmRec, 1);
  EXPECT_EQ(saved.AlarmRecTime, LeadingNumber(page->RecordLengthList()->itemText(2)));
  EXPECT_EQ(saved.Preset, 128);
  EXPECT_EQ(Stored("Trigger", "RingTime", 3), QString::number(saved.RingTime));
  EXPECT_EQ(Stored("Trigger", "Preset", 3), "128");

  // An empty sound file with the sound on: SoundType 0.
  chosenFile.clear();
  TRIGGER_INFO noFile = saved;
  noFile.AlarmSoundFile.clear();
  LinkagePlans().SetTrigger(3, noFile);
  // The row is already current, but the click is needed to load the changed plan into the fields;
  // without it Save would still find the old path there.
  ClickRow(2);
  Press(TAlarmScheduleDlg::IDC_SAVE);
  EXPECT_EQ(Plan(3).SoundType, 0);
  EXPECT_EQ(Stored("Trigger", "SoundType", 3), "0");
}

// AlarmMap and AlarmWrite have no control on the page, so a save has to carry them over from the
// plan in memory. The second half repeats the save with the database refusing it.
TEST_F(AlarmPlanEditorTest, ARefusedWriteLeavesMemoryListAndLogAsTheyWere) {
  TRIGGER_INFO hidden = Plan(2);
  hidden.AlarmMap = 1;
  hidden.AlarmWrite = 1;
  LinkagePlans().SetTrigger(2, hidden);
  MakePage();
  ClickRow(1);
  TypeName("Kept flags");
  Press(TAlarmScheduleDlg::IDC_SAVE);
  EXPECT_EQ(Plan(2).AlarmMap, 1) << "the hidden flags keep the plan's values";
  EXPECT_EQ(Plan(2).AlarmWrite, 1);
  EXPECT_EQ(Stored("Trigger", "AlarmMap", 2), "1");
  // Drops the entry of the successful save, so that an empty log below speaks for the refused one
  // alone.
  log.clear();

  RefuseUpdates("Trigger");
  TypeName("Never stored");
  Press(TAlarmScheduleDlg::IDC_SAVE);
  EXPECT_EQ(dbErrors.size(), 1);
  // The name of the last successful save remains in memory and in the list, because the row is
  // written before either is touched.
  EXPECT_EQ(Plan(2).Name, "Kept flags");
  EXPECT_EQ(page->List()->topLevelItem(1)->text(2), "Kept flags");
  EXPECT_TRUE(log.isEmpty()) << "nothing reported as saved";
}

class ChannelLinkageTest : public AlarmConfigFixture {
protected:
  void SetUp() override {
    AlarmConfigFixture::SetUp();
    const int area = AddArea("Yard");
    own = AddDevice(area, "Gate", DEVTYPE_VORN, "127.0.51.1", 8200, 2);
    ownChannel = AddChannel(own, 1, "Front");
    // Plan 4 has an entry in the lists, while 11 lies beyond the ten plans and has none.
    // TriggerID_input is left alone and reads 0.
    ExecuteSql("update ChannelMng set TriggerID_md=?, TriggerID_vlost=? where ChannelID=?",
               {4, 11, ownChannel});
    other = AddDevice(area, "Dome", DEVTYPE_ONVIF, "127.0.51.2", 8200, 1);
    otherChannel = AddChannel(other, 1, "View");
    MakeTree();
    container = std::make_unique<CSetAlarmLink>();
    container->resize(760, 440);
    container->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(container.get()));
  }
  // The page is given device objects through SetDevice, so it goes before the base fixture is
  // taken down.
  void TearDown() override {
    container.reset();
    AlarmConfigFixture::TearDown();
  }
  CDeviceBase* Device(int id) { return cache->FindDeviceByID(UINT(id)); }
  CDeviceBase* Channel(int id) { return cache->FindChannelByID(UINT(id)); }
  CAlarmLink* link() { return container->LinkPage(); }
  // A real click, which a disabled button ignores; cases that need the refusal inside Save call
  // link()->Save() instead.
  void Save() { QTest::mouseClick(link()->SaveButton(), Qt::LeftButton); }

  int own = 0, ownChannel = 0, other = 0, otherChannel = 0;
  std::unique_ptr<CSetAlarmLink> container;
};

// The controls are listed as save, lists, arming. One page takes all the rows in turn, so each
// choice must also switch off what the previous one enabled, as when the other type's channel
// follows the own one.
TEST_F(ChannelLinkageTest, TheControlsFollowTheKindOfObjectChosen) {
  struct Row {
    const char* what;
    CDeviceBase* object;
    LinkTarget target;
    LinkControls controls;
  } rows[] = {
      {"area", nullptr, LinkTarget::Area, {}},
      {"channel of an own device", Channel(ownChannel), LinkTarget::Channel, {true, true, false}},
      {"channel of another type", Channel(otherChannel), LinkTarget::OtherChannel, {}},
      {"own device", Device(own), LinkTarget::Device, {true, false, true}},
      {"device of another type", Device(other), LinkTarget::OtherDevice, {}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ClassifyLinkTarget(row.object), row.target) << row.what;
    EXPECT_EQ(ControlsFor(row.target), row.controls) << row.what;
    container->SetDevice(row.object);
    EXPECT_EQ(link()->SaveButton()->isEnabled(), row.controls.save) << row.what;
    EXPECT_EQ(link()->PlanList(0)->isEnabled(), row.controls.lists) << row.what;
    EXPECT_EQ(link()->ArmingBox()->isEnabled(), row.controls.arming) << row.what;
  }
  // The tabs switch between the pages.
  QTabBar* tabs = container->Tabs();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  EXPECT_TRUE(container->PlanPage()->isVisible());
  EXPECT_FALSE(link()->isVisible());
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
  EXPECT_TRUE(link()->isVisible());
}

TEST_F(ChannelLinkageTest, AChannelsPlansAndADevicesArmingAreStoredRowFirst) {
  container->SetDevice(Channel(ownChannel));
  // Entry 0 stands for no plan and entry n for plan n, so the index equals the stored number.
  // Lists 0, 1 and 2 belong to the md, input and vlost columns.
  EXPECT_EQ(link()->PlanList(0)->currentIndex(), 4);
  EXPECT_EQ(link()->PlanList(0)->currentText(), "Linkage plan 4");
  EXPECT_EQ(link()->PlanList(1)->currentIndex(), 0);
  EXPECT_EQ(link()->PlanList(2)->currentIndex(), -1) << "a stored plan with no entry";
  Picture(container.get(), "channel_linkage");
  link()->PlanList(1)->setCurrentIndex(7);
  Save();
  EXPECT_EQ(Stored("ChannelMng", "TriggerID_md", ownChannel, "ChannelID"), "4");
  EXPECT_EQ(Stored("ChannelMng", "TriggerID_input", ownChannel, "ChannelID"), "7");
  EXPECT_EQ(Stored("ChannelMng", "TriggerID_vlost", ownChannel, "ChannelID"), "11")
      << "a list without an entry keeps the stored plan";
  EXPECT_EQ(Channel(ownChannel)->GetAlarmTriggerID(1), 7U);
  EXPECT_EQ(log.back(), "1/10003 Save channel linkage");

  // A channel of another type shows the previous channel's lists, and nothing of them is stored.
  container->SetDevice(Channel(otherChannel));
  log.clear();
  // Called directly because the button is disabled for this channel. List 1 still shows 7 from the
  // channel before, so the 0 in row and object proves that nothing was carried over.
  link()->Save();
  EXPECT_EQ(boxes.Take(), QStringList{"Prompt: " + GetLanText(13173)});
  EXPECT_EQ(Stored("ChannelMng", "TriggerID_input", otherChannel, "ChannelID"), "0");
  EXPECT_EQ(Channel(otherChannel)->GetAlarmTriggerID(1), 0U);
  EXPECT_TRUE(log.isEmpty());

  // Arming an own device, then clearing it: the row, the object and its arming schedule.
  Device(own)->SetDefenceScheduleID(5);
  container->SetDevice(Device(own));
  EXPECT_FALSE(link()->ArmingBox()->isChecked());
  QTest::mouseClick(link()->ArmingBox(), Qt::LeftButton);
  Save();
  EXPECT_EQ(Stored("DevMng", "IsDefence", own, "DevID"), "1");
  EXPECT_EQ(Device(own)->IsDefence(), 1);
  EXPECT_EQ(Device(own)->GetDefenceScheduleID(), 0U);
  // Choosing the device again fills the box from the object, which now has to say armed.
  container->SetDevice(Device(own));
  EXPECT_TRUE(link()->ArmingBox()->isChecked());

  // A refused write leaves the object as it was and reports nothing saved.
  RefuseUpdates("DevMng");
  log.clear();
  // The click unticks the box, so a save that went through would have turned IsDefence to 0.
  QTest::mouseClick(link()->ArmingBox(), Qt::LeftButton);
  Save();
  EXPECT_EQ(Device(own)->IsDefence(), 1);
  EXPECT_TRUE(log.isEmpty());
  EXPECT_EQ(dbErrors.size(), 1);
}

TEST_F(ChannelLinkageTest, SaveWithNothingChosenAsksForAChoice) {
  // A page of its own that was never given an object by SetDevice, unlike the one in the
  // container.
  CAlarmLink page;
  page.Save();
  EXPECT_EQ(boxes.Take(), QStringList{"Prompt: " + GetLanText(11050)});
}

// The container is already open when the plan is renamed, so the new name can appear only if
// SetDevice fills the plan lists afresh.
TEST_F(ChannelLinkageTest, ARenamedPlanShowsWhenAChannelIsChosenAgain) {
  TRIGGER_INFO plan;
  ASSERT_TRUE(LinkagePlans().GetTrigger(4, &plan));
  plan.Name = "Night";
  ASSERT_TRUE(StorePlan(plan, QString()));
  container->SetDevice(Channel(ownChannel));
  EXPECT_EQ(link()->PlanList(0)->currentText(), "Night");
}

/*
 * Drives the dialogs for adding users, changing their data, passwords and rights, and assigning
 * devices, then reads the database back to see what each step left. Every test starts with one
 * logged-in administrator and a small tree of areas, devices and channels. Input for a modal
 * dialog is given in a callback that runs while the dialog is open, and a BoxAnswerer, created
 * before the step, answers and collects the message boxes. Refusals are checked by the text shown
 * and by the rows that stayed unchanged. Some handlers are also called directly, because a
 * disabled or hidden button alone does not keep them from running.
 */
#include "users/ChangePswDlg.h"
#include "users/DlgAdduser.h"
#include "users/DlgAssocDevice.h"
#include "users/DlgDeviceAssign.h"
#include "users/DlgUserInfo.h"
#include "users/RestartFlag.h"
#include "users/UserManagerDlg.h"
#include "users/UserStore.h"
#include "users/UsersFixture.h"

#include "device/DeviceCache.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/tree/CheckBoxTree.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <tuple>

namespace {

// Root area "Site" with the device "Gate" (two channels) and the sub-area "Yard" with "Shed".
class UserManagerTest : public UsersFixture {
protected:
  // The order follows the ids: an area is added before what lies in it and a device before its
  // channels, because each call needs the id returned earlier. The tree is made last, when all of
  // them exist.
  void SetUp() override {
    UsersFixture::SetUp();
    admin = AddUser("admin", "Admin1", 1, 0x7FFF);
    LogInAs(admin, 1, 0x7FFF);
    site = AddArea("Site");
    yard = AddArea("Yard", site);
    gate = AddDevice(site, "Gate", DEVTYPE_VORN, "127.0.0.91", 8200, 2);
    gateOne = AddChannel(gate, 0, "Gate 1");
    AddChannel(gate, 1, "Gate 2");
    shed = AddDevice(yard, "Shed", DEVTYPE_DVR, "127.0.0.92", 8200, 0);
    MakeTree();
  }

  // Leaves a picture named users_<name>.png in the working folder. A picture that cannot be
  // written counts as a failure, but the test goes on.
  static void Save(QWidget& w, const char* name) {
    EXPECT_TRUE(w.grab().save(QDir::current().absoluteFilePath(QString("users_%1.png").arg(name))));
  }
  // One text per row, such as "1 admin". The first column is the position in the list and not the
  // user's id: once bob is deleted, carl moves from 3 to 2.
  static QStringList Rows(const QTreeWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      rows << list->topLevelItem(i)->text(0) + " " + list->topLevelItem(i)->text(1);
    return rows;
  }
  // One group per row in the form type:id:parent, separated by blanks and in the order in which
  // the rows are read. In the tests 32 is an area, 64 the gate and 16 the shed; parent 0 marks the
  // top.
  static QString Assigned(int userId) {
    QStringList out;
    for (const AssignmentRow& r : ReadAssignments(userId))
      out << QString("%1:%2:%3").arg(r.DevType).arg(r.DevID).arg(r.ParentID);
    return out.join(' ');
  }
  // Gives a user two assignment rows and one group row. The deletion test relies on these numbers
  // when it counts what is left.
  void GiveRows(int userId) {
    ASSERT_TRUE(ReplaceAssignments(userId, {{DEVTYPE_AREA, site, 0}, {DEVTYPE_VORN, gate, site}}));
    ASSERT_GT(ExecuteInsert("insert into GroupCHMng(ChannelID,DevID,GroupID,GroupSeq,UserID) "
                            "values(?,?,?,?,?)",
                            {1, gate, 1, 0, userId}),
              0);
  }

  int admin = 0, site = 0, yard = 0, gate = 0, shed = 0, gateOne = 0;
};

} // namespace

TEST_F(UserManagerTest, AnAddedUserGetsAHashedPasswordThePresetRightsAndEveryAreaAndDevice) {
  TDlgAdduser dialog;
  BoxAnswerer answerer;
  // The callback runs while the dialog is open, and RunModal returns the dialog's result, or
  // kStillOpen when the input did not close it.
  const int result = RunModal(dialog, [&] {
    TypeInto(dialog.GetDlgItem(1602), "bob");
    TypeInto(dialog.GetDlgItem(1604), "Pw1");
    TypeInto(dialog.GetDlgItem(1606), "Pw1");
    TypeInto(dialog.GetDlgItem(1609), "555'1"); // a quote changes no statement
    Save(dialog, "add_user");
    QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
  });
  ASSERT_EQ(result, IDOK) << answerer.boxes.join('\n').toStdString();
  // The dialog hands out the new user's id, which is the way to find the stored row.
  const auto bob = ReadUser(dialog.m_nUserID);
  ASSERT_TRUE(bob);
  EXPECT_EQ(bob->UserName, "bob");
  EXPECT_EQ(bob->UserPhone, "555'1");
  // Nothing was chosen for rights or level, so these are the presets: rights 0x740 and level 2,
  // the ordinary user.
  EXPECT_EQ(bob->UserRight, 0x740);
  EXPECT_EQ(bob->UserLevel, 2);
  // Checked from both sides: what is stored has the form of a hash, and the typed password still
  // matches it.
  EXPECT_TRUE(IsPasswordHash(bob->UserPsw));
  EXPECT_TRUE(VerifyPassword(bob->UserPsw, "Pw1"));
  // Depth first, each area before what lies in it; no channel.
  const QString rows = Assigned(bob->UserID);
  // Four rows for two areas and two devices, Site, Yard, Gate and Shed. The two channels of the
  // gate add none.
  EXPECT_EQ(rows.split(' ').size(), 4) << rows.toStdString();
  EXPECT_TRUE(rows.startsWith(QString("32:%1:0").arg(site))) << rows.toStdString();
  EXPECT_TRUE(rows.contains(QString("64:%1:%2").arg(gate).arg(site)));
  EXPECT_LT(rows.indexOf(QString("32:%1:%2").arg(yard).arg(site)),
            rows.indexOf(QString("16:%1:%2").arg(shed).arg(yard)));
  EXPECT_EQ(Count("SELECT * FROM [DeviceAssignInfo] where DevType = 2"), 0);
}

// The selection starts from the user's own rows, whatever another check tree ticked before: a new
// user holds every device, and an OK without a change stores his rows unchanged.
TEST_F(UserManagerTest, TheAssignmentDialogShowsTheUsersRowsAndOkKeepsThem) {
  TDlgAdduser add;
  BoxAnswerer answerer;
  // The user is added through the dialog and not with AddUser, because the dialog is what gives
  // him every area and device.
  ASSERT_EQ(RunModal(add,
                     [&] {
                       TypeInto(add.GetDlgItem(1602), "bob");
                       TypeInto(add.GetDlgItem(1604), "Pw1");
                       TypeInto(add.GetDlgItem(1606), "Pw1");
                       QTest::mouseClick(add.GetDlgItem(IDOK), Qt::LeftButton);
                     }),
            IDOK);
  const int bob = add.m_nUserID;
  std::vector<AssignmentRow> stored = ReadAssignments(bob);
  // A record schedule ticked one channel of the gate.
  CDeviceBase* tickedChannel = GetDeviceCache()->FindChannelByID(gateOne);
  ASSERT_TRUE(tickedChannel);
  // The channel's schedule number and the one returned by the hook are the same, so a tree for
  // record schedules would count this channel as ticked. The assignment tree must not take that
  // over.
  tickedChannel->SetRecScheduleID(5);
  TreeContext().RecPlanScheduleID = [] { return 5; };

  TDlgDeviceAssign page;
  page.resize(500, 400);
  page.show();
  page.ShowUserDevices(bob);
  QString shape;
  // Has to be set up before the click below, since the click opens the dialog and does not return
  // until the dialog is closed again.
  WhenShown<TDlgAssocDevice> choose([&](TDlgAssocDevice* d) {
    QStringList out;
    // The iterator goes through the tree depth first, so an area is followed by everything in it
    // before its next sibling comes.
    for (QTreeWidgetItemIterator it(d->Tree()); *it; ++it) {
      // A star marks a ticked item, a tilde one that is partly ticked, and nothing one that is not
      // ticked.
      const Qt::CheckState state = (*it)->checkState(0);
      out << (*it)->text(0) + (state == Qt::Checked            ? "*"
                               : state == Qt::PartiallyChecked ? "~"
                                                               : "");
    }
    shape = out.join(' ');
    QTest::mouseClick(d->findChild<QPushButton*>(QString::number(IDOK)), Qt::LeftButton);
  });
  QTest::mouseClick(page.GetDlgItem(16357), Qt::LeftButton);
  // The hook and the channel's number outlive this test, so both are put back before the ASSERT
  // that follows could leave the function early.
  TreeContext().RecPlanScheduleID = nullptr;
  tickedChannel->SetRecScheduleID(0);
  ASSERT_TRUE(choose.ran);
  EXPECT_EQ(shape, "Site* Gate* Channel Gate 1 Channel Gate 2 Yard* Shed*")
      << "every device, no channel";
  std::vector<AssignmentRow> after = ReadAssignments(bob);
  // Rows may come back in another order after being replaced. Sorting both lists by all three
  // fields compares the contents alone.
  const auto order = [](const AssignmentRow& a, const AssignmentRow& b) {
    return std::tie(a.DevType, a.DevID, a.ParentID) < std::tie(b.DevType, b.DevID, b.ParentID);
  };
  std::sort(stored.begin(), stored.end(), order);
  std::sort(after.begin(), after.end(), order);
  EXPECT_EQ(after, stored);
}

TEST_F(UserManagerTest, RefusedNamesAndPasswordsStoreNothing) {
  const struct {
    // The name as UTF-8 bytes. The full-width letter in the third case stands in a literal of its
    // own, because the d after it is also a hex digit and would be read as part of the escape.
    const char* name;
    const char* password;
    const char* confirm;
    QString box;
    // Whether the dialog clears the name field along with the refusal. The forbidden character in
    // a/b does that; the other refusals leave the typed name for correction.
    bool nameEmptied;
  } cases[] = {
      {"a/b", "pw", "pw", GetLanText(10292) + ": " + GetLanText(10542) + GetLanText(10701), true},
      {"ADMIN", "pw", "pw", BoxText(10844), false}, // names compare without case
      {"\xEF\xBD\x81"
       "dmin",
       "pw", "pw", BoxText(10844), false}, // nor look-alike letters
      {"carl", "pw", "PW", BoxText(10008), false},
      {"carl", "p w", "p w", BoxText(10007), false},
      {"", "pw", "pw", BoxText(10009), false},
      {"carlottanna", "pw", "pw", BoxText(10014), false}, // longer than the column, not cut
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDlgAdduser dialog;
    BoxAnswerer answerer;
    const int result = RunModal(dialog, [&] {
      TypeInto(dialog.GetDlgItem(1602), c.name);
      TypeInto(dialog.GetDlgItem(1604), c.password);
      TypeInto(dialog.GetDlgItem(1606), c.confirm);
      // Return in the last field has to confirm the dialog just like a click on OK.
      QTest::keyClick(dialog.GetDlgItem(1606), Qt::Key_Return);
      // For the case with no name the field is empty in any event, so the expectation allows for
      // that as well.
      EXPECT_EQ(static_cast<QLineEdit*>(dialog.GetDlgItem(1602))->text().isEmpty(),
                c.nameEmptied || !*c.name);
    });
    EXPECT_EQ(result, kStillOpen);
    EXPECT_EQ(answerer.boxes, QStringList(c.box));
  }
  // The administrator from SetUp is still the only user after all refused attempts.
  EXPECT_EQ(Count("SELECT * FROM [UserList]"), 1);
}

TEST_F(UserManagerTest, NoUserIsNamedOrRenamedAfterAnotherByALookAlike) {
  const int kate = AddUser("kate", "pw", 1);
  const int op3 = AddUser("op3", "pw");
  // Besides the capital forms, the list holds the Kelvin sign (U+212A) and the full-width k
  // (U+FF4B) in place of the plain letter. Both have to count as the same k.
  for (const QString& taken : {u"ADMIN"_qs, u"KATE"_qs, u"\u212Aate"_qs, u"\uFF4Bate"_qs}) {
    EXPECT_FALSE(StoreUserInfo(op3, taken, "1", "")) << taken.toStdString();
    // InsertUser reports a refusal with -1 and a stored user with an id above 0.
    EXPECT_EQ(InsertUser({taken, "pw", "", ""}, {}), -1) << taken.toStdString();
  }
  EXPECT_EQ(ReadUser(op3)->UserName, "op3");
  EXPECT_EQ(Count("SELECT * FROM [UserList]"), 3);
  // The comparison has to leave out the user being renamed; otherwise op3 could not become Op3.
  EXPECT_TRUE(StoreUserInfo(op3, "Op3", "1", "")) << "a user keeps the own name in any case";
  EXPECT_TRUE(StoreUserInfo(kate, "Kate", "", ""));
  // Sharing the first letters with kate is no likeness: the whole name is compared.
  EXPECT_GT(InsertUser({"kathrin", "pw", "", ""}, {}), 0);
}

// With "kate" stored, names that look like hers: typed into the add-user dialog, added and given
// in a rename. Blanks around a typed name are dropped; invisible characters are refused with
// their own text.
TEST_F(UserManagerTest, NamesThatLookLikeAnotherAreRefusedAtEveryRoad) {
  AddUser("kate", "pw");
  // A name with a single blank inside, needed for the case below that writes it with two.
  AddUser("ann lee", "pw");
  const int op3 = AddUser("op3", "pw");
  // The text for a forbidden character is put together from two table entries, so BoxText with a
  // single number cannot build it; the one for invisible characters can.
  const QString invisible = BoxText(kInvisibleNameText);
  const QString illegal = GetLanText(10292) + ": " + GetLanText(10542) + GetLanText(10701);
  const struct {
    QString name;
    QString box;
  } cases[] = {
      {"kate ", BoxText(10844)},
      {" kate", BoxText(10844)},
      {u"ka\u200Dte"_qs, invisible},
      {u"ka\u200Bte"_qs, invisible},
      {u"\u202Ekate"_qs, invisible},
      {u"ka\u00ADte"_qs, invisible},
      {u"kat\uFE0Fe"_qs, invisible},
      {u"kate\u2060"_qs, invisible},
      // Blanks that are letters or symbols, and spaces other than the plain one.
      {u"kate\u2800"_qs, invisible},
      {u"ka\u200Ate"_qs, invisible},
      {u"ka\u3000te"_qs, invisible},
      {u"ka\u1680te"_qs, invisible},
      {u"\u115Fkate"_qs, invisible},
      {u"kate\uFFA0"_qs, invisible},
      {u"ka\u3164te"_qs, invisible},
      {u"ka\u2007te"_qs, invisible},
      // A run of spaces names the same user as one space.
      {"ann  lee", BoxText(10844)},
      // The characters and the length of every name, a rename's too.
      {"a/b", illegal},
      {"abcdefghijk", BoxText(kUserNameTooLong)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    TDlgAdduser dialog;
    BoxAnswerer answerer;
    EXPECT_EQ(RunModal(dialog,
                       [&] {
                         // The string goes in whole, because most of these characters have no key
                         // that could be pressed.
                         static_cast<QLineEdit*>(dialog.GetDlgItem(1602))->setText(c.name);
                         TypeInto(dialog.GetDlgItem(1604), "pw");
                         TypeInto(dialog.GetDlgItem(1606), "pw");
                         QTest::keyClick(dialog.GetDlgItem(1606), Qt::Key_Return);
                       }),
              kStillOpen);
    EXPECT_EQ(answerer.boxes, QStringList(c.box));
    // The same name is tried again past the dialog, as a new user and as a rename. The rule must
    // therefore hold where the names are stored, not just where they are typed.
    EXPECT_EQ(InsertUser({c.name, "pw", "", ""}, {}), -1);
    EXPECT_FALSE(StoreUserInfo(op3, c.name, "", ""));
  }
  // The administrator, kate, ann lee and op3, and none of the refused names.
  EXPECT_EQ(Count("SELECT * FROM [UserList]"), 4);
  EXPECT_EQ(ReadUser(op3)->UserName, "op3");

  TDlgAdduser dialog;
  BoxAnswerer answerer;
  ASSERT_EQ(RunModal(dialog,
                     [&] {
                       // Two blanks in front and one behind are dropped, and nina is stored. No
                       // password is typed either, and the user is accepted all the same.
                       TypeInto(dialog.GetDlgItem(1602), "  nina ");
                       QTest::keyClick(dialog.GetDlgItem(1606), Qt::Key_Return);
                     }),
            IDOK)
      << answerer.boxes.join('\n').toStdString();
  EXPECT_EQ(ReadUser(dialog.m_nUserID)->UserName, "nina");
  // Cyrillic, Chinese and Devanagari names are accepted. The last contains combining vowel signs,
  // so the check for invisible characters must not take these for hidden ones.
  for (const QString& name : {u"\u041E\u043B\u044C\u0433\u0430"_qs, u"\u738B\u5C0F\u660E"_qs,
                              u"\u092A\u094D\u0930\u093F\u092F\u093E"_qs})
    EXPECT_GT(InsertUser({name, "pw", "", ""}, {}), 0) << name.toStdString();
}

TEST_F(UserManagerTest, AFailedAssignmentRowLeavesNoUserAndNoRowForAnother) {
  const int bob = AddUser("bob", "Pw1");
  // Makes each insert into the assignment table fail. The user and his assignments have to be
  // stored together or not at all, so no row for carl may remain.
  ASSERT_TRUE(AppConnection()->Execute("CREATE TRIGGER refuse BEFORE INSERT ON DeviceAssignInfo "
                                       "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  TDlgAdduser dialog;
  BoxAnswerer answerer;
  const int result = RunModal(dialog, [&] {
    TypeInto(dialog.GetDlgItem(1602), "carl");
    QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
  });
  EXPECT_EQ(result, kStillOpen);
  // The failure has to be reported and must not pass in silence; the dialog stays open as well.
  EXPECT_FALSE(dbErrors.isEmpty());
  EXPECT_EQ(Count("SELECT * FROM [UserList] where UserName = 'carl'"), 0);
  EXPECT_EQ(Count("SELECT * FROM [DeviceAssignInfo]"), 0);
  EXPECT_EQ(ReadAssignments(bob).size(), 0u);
}

TEST_F(UserManagerTest, DeletingAUserRemovesExactlyThatUsersRows) {
  const int bob = AddUser("bob", "Pw1");
  const int carl = AddUser("carl", "Pw2");
  // All three get rows alike, so a deletion that takes too much would show in the numbers of the
  // other two.
  for (int user : {admin, bob, carl})
    GiveRows(user);
  TUserManagerDlg manager;
  manager.resize(900, 560);
  manager.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&manager));
  EXPECT_EQ(Rows(manager.List()), QStringList({"1 admin", "2 bob", "3 carl"}));
  // The list opens with the first row selected, here the administrator's own, which is why the
  // delete button starts out disabled.
  EXPECT_EQ(manager.SelectedUserID(), admin);
  EXPECT_FALSE(manager.GetDlgItem(16101)->isEnabled()) << "the own account is not deleted";
  Save(manager, "user_manager");

  QTreeWidget* list = manager.List();
  // Item positions are relative to the viewport, so the click has to go there and not to the list
  // widget.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->topLevelItem(1)).center());
  ASSERT_EQ(manager.SelectedUserID(), bob);
  ASSERT_TRUE(manager.GetDlgItem(16101)->isEnabled());
  {
    // The inner scope ends this answerer before the next one is created, so that two of them do
    // not wait for the same box.
    BoxAnswerer answerer;
    QTest::mouseClick(manager.GetDlgItem(16101), Qt::LeftButton);
    // The question carries the user's name on a line of its own, so the operator sees who will be
    // deleted.
    EXPECT_EQ(answerer.boxes, QStringList(BoxText(10016, 10292) + "\nbob"));
  }
  EXPECT_EQ(Rows(manager.List()), QStringList({"1 admin", "2 carl"}));
  // With the selected row gone, the selection returns to the administrator.
  EXPECT_EQ(manager.SelectedUserID(), admin);
  for (const char* table : {"UserList", "DeviceAssignInfo", "GroupCHMng"}) {
    SCOPED_TRACE(table);
    // A table name cannot be bound as a parameter, so it is put into the text from the fixed list
    // above; the user id is bound.
    const QString sql = QString("SELECT * FROM [%1] where UserID = ?").arg(table);
    EXPECT_EQ(Count(sql, {bob}), 0);
    // One row is left in UserList and one in GroupCHMng, but two in DeviceAssignInfo, just as
    // GiveRows stored them. The comparison adds 1 for that table.
    EXPECT_EQ(Count(sql, {carl}), 1 + (QString(table) == "DeviceAssignInfo"));
    EXPECT_EQ(Count(sql, {admin}), 1 + (QString(table) == "DeviceAssignInfo"));
  }
  // The handler asks again: the own account stays even when the button is reached.
  BoxAnswerer answerer;
  manager.OnDeleteUser();
  EXPECT_EQ(answerer.boxes, QStringList(BoxText(10616, 10292)));
  EXPECT_EQ(Count("SELECT * FROM [UserList]"), 2);
}

TEST_F(UserManagerTest, TheInformationPageNeverShowsAPasswordAndChecksRightsInItsHandlers) {
  const int bob = AddUser("bob", "Pw1");
  TUserManagerDlg manager;
  manager.resize(900, 560);
  manager.show();
  // Row 1 is bob, as the list counts from 0 and the administrator comes first.
  manager.OnUserListClick(1);
  TDlgUserInfo* info = manager.InfoPage();
  auto* old = static_cast<QLineEdit*>(info->GetDlgItem(1585));
  EXPECT_TRUE(old->text().isEmpty());
  EXPECT_FALSE(old->isEnabled()) << "an administrator replaces another's password outright";
  Save(manager, "user_info");
  {
    BoxAnswerer answerer;
    // Only the new password and its repetition are filled in; the old one is not asked for when an
    // administrator changes another user's.
    TypeInto(info->GetDlgItem(1132), "New2");
    TypeInto(info->GetDlgItem(1124), "New2");
    QTest::mouseClick(info->GetDlgItem(16102), Qt::LeftButton);
    EXPECT_EQ(answerer.boxes, QStringList(BoxText(11032, 10292)));
  }
  EXPECT_TRUE(VerifyPassword(StoredPassword(bob), "New2"));
  for (int field : {1132, 1124})
    EXPECT_EQ(static_cast<QLineEdit*>(info->GetDlgItem(field))->text(), "New2")
        << "another user's fields keep their texts";
  {
    BoxAnswerer answerer;
    static_cast<QCheckBox*>(info->GetDlgItem(1619))->setChecked(true);
    QTest::mouseClick(info->GetDlgItem(1292), Qt::LeftButton);
    EXPECT_EQ(answerer.boxes, QStringList(BoxText(11276, 10292)));
  }
  // The box adds the bit 0x80 and leaves the preset rights alone: 0x740 becomes 0x7C0.
  EXPECT_EQ(ReadUser(bob)->UserRight, 0x740 | 0x80);
  {
    BoxAnswerer answerer;
    static_cast<QLineEdit*>(info->GetDlgItem(1602))->clear();
    // The handler is called directly and must refuse the empty name by itself.
    info->OnSaveInfo();
    EXPECT_EQ(answerer.boxes, QStringList(BoxText(10009, 10292)));
  }
  // The control has to exist, because the two checks below use it, but it is neither shown nor
  // enabled.
  ASSERT_NE(info->GetDlgItem(16238), nullptr);
  EXPECT_TRUE(info->GetDlgItem(16238)->isHidden());
  EXPECT_FALSE(info->GetDlgItem(16238)->isEnabled());

  // The own account: rights stay, and the own password needs the old one.
  manager.OnUserListClick(0);
  EXPECT_FALSE(info->GetDlgItem(1292)->isEnabled());
  EXPECT_TRUE(static_cast<QCheckBox*>(info->GetDlgItem(1615))->isChecked());
  EXPECT_FALSE(info->GetDlgItem(1615)->isEnabled());
  const QString stored = StoredPassword(admin);
  {
    BoxAnswerer answerer;
    // The button for the rights is disabled here, so the handler is called directly; it has to
    // refuse a change to the own rights by itself.
    info->OnSaveRights();
    TypeInto(info->GetDlgItem(1585), "admin1"); // case matters
    TypeInto(info->GetDlgItem(1132), "x");
    TypeInto(info->GetDlgItem(1124), "x");
    QTest::mouseClick(info->GetDlgItem(16102), Qt::LeftButton);
    // Two boxes in the order of the steps: first the refused rights, then the wrong old password.
    EXPECT_EQ(answerer.boxes, QStringList({BoxText(10616, 10292), BoxText(10012)}));
  }
  EXPECT_EQ(StoredPassword(admin), stored);
}

TEST_F(UserManagerTest, AnOrdinaryUserSeesOnlyTheOwnPageAndChangesNoRights) {
  const int bob = AddUser("bob", "Pw1");
  // The login changes before the manager is built, so that the window opens as this user would see
  // it.
  LogInAs(bob, 2, 0x740);
  TUserManagerDlg manager;
  manager.resize(900, 560);
  manager.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&manager));
  // These controls belong to the management of other users and have to be hidden, not merely
  // disabled.
  for (int id : {16099, 16100, 16101, 16232, 16097})
    EXPECT_FALSE(manager.GetDlgItem(id)->isVisible()) << id;
  TDlgUserInfo* info = manager.InfoPage();
  EXPECT_TRUE(info->isVisible());
  EXPECT_EQ(info->ShownUserID(), bob);
  EXPECT_FALSE(info->GetDlgItem(1612)->isEnabled());
  EXPECT_TRUE(info->GetDlgItem(1585)->isEnabled());
  Save(manager, "user_manager_ordinary");
  BoxAnswerer answerer;
  static_cast<QCheckBox*>(info->GetDlgItem(1619))->setChecked(true);
  // The three handlers are called without their buttons. Each has to refuse by itself with the
  // same text, which is why three equal boxes are expected below.
  info->OnSaveRights();
  manager.AssignPage()->OnAssignDevices();
  manager.OnAddUser();
  EXPECT_EQ(answerer.boxes, QStringList(3, BoxText(10616, 10292)));
  EXPECT_EQ(ReadUser(bob)->UserRight, 0x740);
  EXPECT_EQ(Count("SELECT * FROM [UserList]"), 2);

  // The own password changed: its three fields are emptied.
  TypeInto(info->GetDlgItem(1585), "Pw1");
  TypeInto(info->GetDlgItem(1132), "Pw9");
  TypeInto(info->GetDlgItem(1124), "Pw9");
  QTest::mouseClick(info->GetDlgItem(16102), Qt::LeftButton);
  // The fourth box, after the three refusals. value() gives an empty string when there is none, so
  // a missing box fails the comparison instead of ending the run.
  EXPECT_EQ(answerer.boxes.value(3), BoxText(11032, 10292));
  EXPECT_TRUE(VerifyPassword(StoredPassword(bob), "Pw9"));
  for (int field : {1585, 1132, 1124})
    EXPECT_TRUE(static_cast<QLineEdit*>(info->GetDlgItem(field))->text().isEmpty()) << field;
}

TEST_F(UserManagerTest, AssignmentsAreReplacedByTheCheckedItemsAndRemovedByBranch) {
  const int bob = AddUser("bob", "Pw1");
  const int carl = AddUser("carl", "Pw2");
  // Rows of a second user, kept as a check that neither the replacement nor the removal reaches
  // beyond bob.
  GiveRows(carl);
  TDlgDeviceAssign page;
  page.resize(500, 400);
  page.show();
  page.ShowUserDevices(bob);
  EXPECT_EQ(page.Tree()->topLevelItemCount(), 0);

  WhenShown<TDlgAssocDevice> choose([&](TDlgAssocDevice* d) {
    // Yard is looked up by its text, since the test does not want to depend on how the tree sorts
    // the gate and the sub-area.
    TCheckBoxTree* tree = d->Tree();
    QTreeWidgetItem* top = tree->topLevelItem(0);
    // Only the device: its areas come with it.
    for (int i = 0; i < top->childCount(); ++i)
      if (top->child(i)->text(0) == "Yard")
        for (int k = 0; k < top->child(i)->childCount(); ++k)
          tree->SetItemCheck(top->child(i)->child(k), 1);
    tree->expandAll();
    Save(*d, "assign_devices");
    QTest::mouseClick(d->findChild<QPushButton*>(QString::number(IDOK)), Qt::LeftButton);
  });
  QTest::mouseClick(page.GetDlgItem(16357), Qt::LeftButton);
  ASSERT_TRUE(choose.ran);
  // The shed alone was ticked, and three rows were stored: Site at the top, Yard in Site and Shed
  // in Yard. The gate is missing because nothing in its branch was ticked.
  EXPECT_EQ(Assigned(bob), QString("32:%1:0 32:%2:%1 16:%3:%2").arg(site).arg(yard).arg(shed));
  ASSERT_EQ(page.Tree()->topLevelItemCount(), 1);
  QTreeWidgetItem* top = page.Tree()->topLevelItem(0);
  EXPECT_EQ(top->text(0), "Site");
  ASSERT_EQ(top->childCount(), 1);
  EXPECT_EQ(top->child(0)->text(0), "Yard");
  EXPECT_EQ(top->child(0)->child(0)->text(0), "Shed");
  Save(page, "assign_page");

  BoxAnswerer answerer;
  // Marks Yard as the item the command applies to. Removing it takes the shed's row along, so that
  // only the row for Site is left.
  page.SetRememberedItem(top->child(0));
  page.OnRemoveArea();
  EXPECT_EQ(answerer.boxes, QStringList(BoxText(10065, 10292)));
  EXPECT_EQ(Assigned(bob), QString("32:%1:0").arg(site));
  EXPECT_EQ(ReadAssignments(carl).size(), 2u) << "another user's rows stay";
  // The item for Site is still the same object, so the page removed the branch and did not build
  // the tree anew.
  EXPECT_EQ(top->childCount(), 0);
}

TEST_F(UserManagerTest, ThePasswordDialogChecksTheOldPasswordExactlyAndRestarts) {
  const int bob = AddUser("bob", "Pw1");
  LogInAs(bob, 2, 0x740);
  int restarts = 0;
  // The lambda refers to the local counter, so the hook has to be cleared again before this test
  // ends.
  g_closeForRestart = [&] { ++restarts; };
  // The first case has the old password in the wrong case, the second a repetition that differs in
  // case. Both must be refused, each with its own text.
  const struct {
    const char* old;
    const char* next;
    const char* confirm;
    int text;
  } refused[] = {{"pw1", "New3", "New3", 10012}, {"Pw1", "New3", "new3", 10008}};
  for (const auto& c : refused) {
    TChangePswDlg dialog;
    BoxAnswerer answerer;
    EXPECT_EQ(RunModal(dialog,
                       [&] {
                         TypeInto(dialog.GetDlgItem(1585), c.old);
                         TypeInto(dialog.GetDlgItem(1132), c.next);
                         TypeInto(dialog.GetDlgItem(1124), c.confirm);
                         QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
                       }),
              kStillOpen);
    EXPECT_EQ(answerer.boxes, QStringList(BoxText(c.text)));
  }
  // Neither of the two attempts has touched the stored password.
  EXPECT_TRUE(VerifyPassword(StoredPassword(bob), "Pw1"));
  TChangePswDlg dialog;
  BoxAnswerer answerer;
  EXPECT_EQ(RunModal(dialog,
                     [&] {
                       TypeInto(dialog.GetDlgItem(1585), "Pw1");
                       TypeInto(dialog.GetDlgItem(1132), "New3");
                       TypeInto(dialog.GetDlgItem(1124), "New3");
                       Save(dialog, "change_password");
                       QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
                     }),
            IDOK);
  EXPECT_EQ(answerer.boxes, QStringList(BoxText(11032, 10292)));
  EXPECT_TRUE(VerifyPassword(StoredPassword(bob), "New3"));
  // A changed password leads to one restart, with both flags set for it. The refused attempts
  // above have not asked for any.
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(g_nRestartFlag.load(), 1);
  EXPECT_TRUE(g_bStartAgainAtExit.load());
  // These flags are global and are put back here so that a later test does not find a restart
  // pending.
  g_nRestartFlag = 0;
  g_bStartAgainAtExit = false;
  g_closeForRestart = nullptr;
}

// The highlighted row is the selection, whichever way it moved: the information page, the rights
// and password buttons and the deletion act on it, and the confirmation names the user.
TEST_F(UserManagerTest, TheHighlightedRowIsTheSelectionForKeysAndClicksAlike) {
  const int bob = AddUser("bob", "Pw1");
  const int carl = AddUser("carl", "Pw2");
  TUserManagerDlg manager;
  manager.resize(900, 560);
  manager.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&manager));
  QTreeWidget* list = manager.List();
  TDlgUserInfo* info = manager.InfoPage();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->topLevelItem(1)).center());
  ASSERT_EQ(manager.SelectedUserID(), bob);
  // The key moves the highlight from bob to carl without a click. From here on everything has to
  // act on carl.
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->currentItem()->text(1), "carl");
  EXPECT_EQ(manager.SelectedUserID(), carl);
  EXPECT_EQ(info->ShownUserID(), carl);
  EXPECT_EQ(static_cast<QLineEdit*>(info->GetDlgItem(1602))->text(), "carl");
  {
    BoxAnswerer answerer;
    static_cast<QCheckBox*>(info->GetDlgItem(1619))->setChecked(true);
    QTest::mouseClick(info->GetDlgItem(1292), Qt::LeftButton);
    TypeInto(info->GetDlgItem(1132), "New5");
    TypeInto(info->GetDlgItem(1124), "New5");
    QTest::mouseClick(info->GetDlgItem(16102), Qt::LeftButton);
  }
  // The right and the password went to carl, 0x740 with the bit 0x80 added, and the next lines
  // make sure that bob has kept both of his.
  EXPECT_EQ(ReadUser(carl)->UserRight, 0x740 | 0x80);
  EXPECT_TRUE(VerifyPassword(StoredPassword(carl), "New5"));
  EXPECT_EQ(ReadUser(bob)->UserRight, 0x740);
  EXPECT_TRUE(VerifyPassword(StoredPassword(bob), "Pw1"));
  {
    BoxAnswerer answerer;
    QTest::mouseClick(manager.GetDlgItem(16101), Qt::LeftButton);
    // The name in the question comes from the highlighted row and not from the row that was
    // clicked last.
    EXPECT_EQ(answerer.boxes, QStringList(BoxText(10016, 10292) + "\ncarl"));
  }
  // ReadUser gives an empty result for a user that is no longer stored.
  EXPECT_FALSE(ReadUser(carl));
  EXPECT_TRUE(ReadUser(bob)) << "the user clicked before the key moved on stays";
  EXPECT_EQ(Rows(list), QStringList({"1 admin", "2 bob"}));

  // Home brings the own row back: the own password needs the right old one.
  QTest::keyClick(list, Qt::Key_Home);
  ASSERT_EQ(info->ShownUserID(), admin);
  EXPECT_TRUE(info->GetDlgItem(1585)->isEnabled());
  const QString stored = StoredPassword(admin);
  {
    BoxAnswerer answerer;
    TypeInto(info->GetDlgItem(1585), "wrong");
    TypeInto(info->GetDlgItem(1132), "x");
    TypeInto(info->GetDlgItem(1124), "x");
    QTest::mouseClick(info->GetDlgItem(16102), Qt::LeftButton);
    EXPECT_EQ(answerer.boxes, QStringList(BoxText(10012)));
  }
  // The wrong old password has left the stored one exactly as it was read before the attempt.
  EXPECT_EQ(StoredPassword(admin), stored);
}

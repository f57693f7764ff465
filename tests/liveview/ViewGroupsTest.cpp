// The view groups over the encrypted database without devices that log in: the scheme list, the
// store loaded from the rows and kept in step with the list, the cyclic preview on the fake clock
// (its layouts show in the grid), the panel's menu and drops, and the properties dialog's checks.
// Pictures: group_panel.png, group_properties.png in the working folder.
#include "GroupFixture.h"

#include "foundation/LanTable.h"
#include "foundation/TypedName.h"
#include "liveview/AddGroupDlg.h"
#include "liveview/GroupConfigDlg.h"
#include "liveview/GroupRules.h"
#include "widgets/MyMenu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>

namespace {

// View groups are tested from the bare rules up to the dialogs: first the scheme list and the
// field, menu and dwell rules on plain values such as those Group builds, then the panel on stored
// rows. In the fixture tests SetGroup and AddMember write rows, MakePanel loads them, and the
// panel keeps its tree, its groups and the scheme list in step from then on. Rows and the current
// user must therefore be in place before MakePanel, and a fake clock before the grid and panel
// whose timers it should drive. StartCycle then takes schemes from the list and opens them in the
// grid.
GROUP_INFO Group(int id, int delay = 10, int layout = 4) {
  GROUP_INFO group;
  group.ID = id;
  group.name = QString("G%1").arg(id);
  group.Delay = delay;
  group.Layout = layout;
  return group;
}

} // namespace

TEST(CycleSchemeListTest, SchemesComeInTurnAndWrap) {
  CycleSchemeList list;
  GROUP_INFO out;
  EXPECT_EQ(list.Begin(out), 0) << "an empty list starts nothing";
  EXPECT_EQ(list.Next(out), 0);
  EXPECT_EQ(list.GetCurrent(out), 0);
  for (int id : {1, 2, 3})
    list.Add(Group(id));
  ASSERT_EQ(list.Begin(out), 1);
  EXPECT_EQ(out.ID, 1);
  QList<int> taken;
  // Begin returned group 1 and left the position behind it, so four steps give 2, 3, then 1 after
  // the wrap, and 2.
  for (int i = 0; i < 4; ++i) {
    list.Next(out);
    taken << out.ID;
  }
  EXPECT_EQ(taken, (QList<int>{2, 3, 1, 2}));
  // GetCurrent repeats the scheme last taken and does not move on.
  list.GetCurrent(out);
  EXPECT_EQ(out.ID, 2);

  // SelectNext sets which scheme the following Next returns: group 3 here, although 2 was current
  // and nothing was skipped by hand. With an unknown id it returns 0 and the list goes on from 3
  // to 1.
  EXPECT_EQ(list.SelectNext(3), 1);
  list.Next(out);
  EXPECT_EQ(out.ID, 3);
  EXPECT_EQ(list.SelectNext(9), 0);
  list.Next(out);
  EXPECT_EQ(out.ID, 1) << "an unknown group leaves the position";

  GROUP_CHANNEL channel;
  channel.ChannelID = 77;
  EXPECT_EQ(list.AddChannel(2, channel), 1);
  EXPECT_EQ(list.AddChannel(9, channel), 0);
  GROUP_INFO changed = Group(2, 30);
  EXPECT_EQ(list.Update(2, changed), 1);
  EXPECT_EQ(list.Update(9, changed), 0);
  list.Remove(1);
  // Channel 77 was added to group 2, so taking it from group 3 finds nothing, and the two
  // remaining groups stay in the list.
  list.RemoveChannel(3, 77);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_TRUE(list.Contains(2));
  EXPECT_FALSE(list.Contains(1));

  // A list that shrank below its next position starts again at its first scheme.
  list.Reset();
  list.Next(out);
  list.Next(out);
  list.Remove(3);
  ASSERT_EQ(list.Begin(out), 1);
  EXPECT_EQ(out.ID, 2);
  // The delay of 30 shows that Update replaced the stored scheme, which was added with 10.
  EXPECT_EQ(out.Delay, 30);
  list.Clear();
  EXPECT_TRUE(list.IsEmpty());
}

TEST(GroupRulesTest, FieldChecksMenusAndDwell) {
  const QString name32(32, 'a');
  struct Case {
    const char* what;
    QString name;
    int delay;
    int text;
  };
  // A result of 0 means the fields are accepted, any other number is the text to show. Both ends
  // of the ranges count as valid: 32 characters pass and 33 do not, a dwell of 10 or 10000 passes,
  // and 9 or 10001 does not.
  const Case cases[] = {
      {"empty name", "", 10, kTextEnterGroupName},
      {"illegal character", "Yard/1", 10, kTextIllegalChars},
      {"33 characters", name32 + "b", 10, kTextNameTooLong},
      {"32 characters", name32, 10, 0},
      {"another group's name", "Gate", 10, kTextNameExists},
      {"the same name in other case", "gate", 10, kTextNameExists},
      {"the same name with a hidden joiner", u"Gate\u200D"_qs, 10, kInvisibleCharsText},
      {"dwell 9", "Yard", 9, kTextBadGroupDelay},
      {"dwell 10", "Yard", 10, 0},
      {"dwell 10000", "Yard", 10000, 0},
      {"dwell 10001", "Yard", 10001, kTextBadGroupDelay},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckGroupFields({c.name, c.delay, {"Gate", "Shed"}}), c.text) << c.what;

  // Separators carry no command and are left out. MF_GRAYED is the bit 1, so the list has a 1 for
  // a greyed item and a 0 for an enabled one.
  const auto flags = [](const std::vector<TREE_MENU_ITEM>& items) {
    QList<int> out;
    for (const TREE_MENU_ITEM& item : items)
      if (item.Command)
        out << int(item.Flags & MF_GRAYED);
    return out;
  };
  // Preview, properties, next in cycle: greyed (1) or not (0).
  EXPECT_EQ(flags(GroupTreeMenu(false, kPreviewSingle, 1)), (QList<int>{1, 1, 1}));
  EXPECT_EQ(flags(GroupTreeMenu(true, kPreviewSingle, 1)), (QList<int>{0, 0, 1}));
  EXPECT_EQ(flags(GroupTreeMenu(true, kPreviewGroupCycle, 1)), (QList<int>{1, 0, 0}));
  EXPECT_EQ(flags(GroupTreeMenu(true, kPreviewGroupCycle, 0)), (QList<int>{1, 0, 1}));
  EXPECT_EQ(flags(GroupConfigMenu(true, false)), (QList<int>{0, 1}));
  EXPECT_EQ(GroupConfigMenu(false, false).front().Command, ID_GROUP_REMOVE_CHANNEL);

  // The dwell counts whole seconds, on 64-bit ticks that do not wrap after 49.7 days.
  const std::int64_t late = std::int64_t(1) << 33;
  // Elapsed time is cut to whole seconds: 9999 ms count as 9, so 10 - 9 = 1 remains, and one
  // millisecond later nothing does. An overdue group gives a negative rest, 10 - 60 = -50.
  EXPECT_EQ(DwellRemaining(10, late, late + 9999), 1);
  EXPECT_EQ(DwellRemaining(10, late, late + 10000), 0);
  EXPECT_EQ(DwellRemaining(10, late, late + 60000), -50);
}

class ViewGroupsTest : public GroupFixture {
protected:
  void SetUp() override {
    GroupFixture::SetUp();
    // The yard gives the tests their ids: the channels front and back under gate, and door under
    // shed. It comes after the base set-up, which prepares the fixture it is added to.
    AddYard();
  }
};

TEST_F(ViewGroupsTest, TheStoreLoadsTheUsersMembersAndCyclesOnlyGroupsWithMembers) {
  // The arguments after the name are dwell, layout and cycle flag. Group 2 has the flag but no
  // members, and group 3 a member but no flag, so neither may enter the cycle.
  SetGroup(1, "Entrances", 15, 9, 1);
  SetGroup(2, "Empty", 10, 4, 1);
  SetGroup(3, "", 10, 4, 0);
  // The member with position 1 is stored before the one with position 0, so the expected order
  // Front, Back can come just from the positions and not from the order of the rows.
  AddMember(1, back, gate, 1);
  AddMember(1, front, gate, 0);
  AddMember(1, door, shed, 2, 2); // another user's
  AddMember(1, 999, 998, 3);      // a deleted device's
  AddMember(3, door, shed, 0);
  MakePanel();

  EXPECT_EQ(panel->GroupCount(), 10);
  // A group stored with an empty name is shown as "Group" with its number. Rows of another user
  // and of a deleted device leave no node.
  EXPECT_EQ(Nodes(panel->Tree()).mid(0, 3),
            (QStringList{"Entrances{Gate_Channel Front, Gate_Channel Back}", "Empty",
                         "Group 3{Shed_Channel Door}"}));
  GROUP_INFO one;
  ASSERT_EQ(panel->GetGroupInfo(1, one), 1);
  EXPECT_EQ(one.Circle, 1);
  EXPECT_EQ(one.Delay, 15);
  EXPECT_EQ(one.Layout, 9);
  EXPECT_EQ(Members(1), (QStringList{QString("%1:0").arg(front), QString("%1:1").arg(back)}));
  EXPECT_EQ(panel->Schemes().GetCount(), 1) << "only group 1 cycles";
  EXPECT_EQ(StoredCircle(2), 0) << "a cycle flag without members is cleared";
  EXPECT_EQ(StoredCircle(1), 1);
  // Ids run from 1 to the ten groups, so 0 and 11 are the nearest values outside and both are
  // refused.
  EXPECT_EQ(panel->GetGroupInfo(0, one), 0);
  EXPECT_EQ(panel->GetGroupInfo(11, one), 0);
  EXPECT_TRUE(panel->IsChannelInGroup(UINT(door)));
  EXPECT_FALSE(panel->IsChannelInGroup(999));
}

TEST_F(ViewGroupsTest, MembersJoinAndLeaveTheCycleWithTheirGroup) {
  MakePanel();
  const auto member = [](int channel, int seq, int group) {
    GROUP_CHANNEL c;
    c.ChannelID = channel;
    c.GroupSeq = seq;
    c.GroupID = group;
    c.name = QString("ch%1").arg(channel);
    return c;
  };
  GROUP_INFO g;
  // GetGroupInfo fills a copy, so the group is fetched again after a change before its fields are
  // checked. The tree item in it is a pointer and goes on showing the live text.
  panel->GetGroupInfo(2, g);
  GROUP_CHANNEL first = member(front, 0, 2);
  ASSERT_EQ(panel->AddChannelToGroup(g.treeItem, 2, first), 1);
  panel->GetGroupInfo(2, g);
  EXPECT_EQ(g.Circle, 1) << "a first member makes the group cycle";
  EXPECT_TRUE(panel->Schemes().Contains(2));
  GROUP_CHANNEL second = member(back, 1, 2);
  panel->AddChannelToGroup(g.treeItem, 2, second);
  GROUP_INFO scheme;
  panel->Schemes().Begin(scheme);
  EXPECT_EQ(scheme.channels.size(), 2u) << "the scheme follows its group";

  // A group taken out of the cycle stays out when it gets another member.
  panel->UpdateGroup(2, "Two", 10, 0, 4);
  GROUP_CHANNEL third = member(door, 2, 2);
  panel->AddChannelToGroup(g.treeItem, 2, third);
  panel->GetGroupInfo(2, g);
  EXPECT_EQ(g.Circle, 0);
  EXPECT_FALSE(panel->Schemes().Contains(2));
  EXPECT_EQ(g.treeItem->text(0), "Two");
  EXPECT_EQ(panel->UpdateGroup(40, "x", 10, 1, 4), 0);

  // The deletion of a channel takes it out of every group.
  panel->UpdateGroup(2, "Two", 10, 1, 4);
  panel->GetGroupInfo(3, g);
  GROUP_CHANNEL elsewhere = member(door, 0, 3);
  // Door now belongs to groups 2 and 3, so one removal must clear it from both. Group 2 keeps two
  // members and goes on cycling, while group 3 is left empty and drops out.
  panel->AddChannelToGroup(g.treeItem, 3, elsewhere);
  panel->RemoveChannelFromGroups(UINT(door));
  EXPECT_FALSE(panel->IsChannelInGroup(UINT(door)));
  EXPECT_EQ(Nodes(panel->Tree()).mid(1, 2),
            (QStringList{QString("Two{ch%1, ch%2}").arg(front).arg(back), "Group 3"}));
  EXPECT_FALSE(panel->Schemes().Contains(3)) << "its last member went";
  panel->GetGroupInfo(3, g);
  EXPECT_EQ(g.Circle, 0);

  // Removing the last member of the only cycling group while the cycle runs stops it.
  UseFakeClock();
  MakeGrid();
  // Preview windows may run timers of their own, so the count before the start is the base, and
  // the cycle may add exactly one.
  const size_t windowTimers = clock->RunningTimers();
  ASSERT_EQ(panel->StartCycle(), 1);
  EXPECT_EQ(clock->RunningTimers(), windowTimers + 1);
  panel->GetGroupInfo(2, g);
  panel->RemoveChannelFromGroup(g.channels[0].treeItem, 2, front);
  EXPECT_EQ(panel->IsCycling(), 1);
  // After the first removal the remaining member moves up to place 0. The group is fetched again
  // so that channels[0] means back and not the removed front.
  panel->GetGroupInfo(2, g);
  panel->RemoveChannelFromGroup(g.channels[0].treeItem, 2, back);
  EXPECT_EQ(panel->IsCycling(), 0);
  EXPECT_EQ(clock->RunningTimers(), windowTimers);
  EXPECT_EQ(panel->StartCycle(), 0) << "nothing left to cycle";
}

TEST_F(ViewGroupsTest, TheCycleShowsEachGroupForItsDwellInItsLayout) {
  SetGroup(1, "A", 10, 1, 1);
  SetGroup(2, "B", 20, 9, 1);
  AddMember(1, front, gate, 0);
  AddMember(2, door, shed, 0);
  UseFakeClock();
  MakeGrid();
  MakePanel();
  // The result is the number of cycling groups and not a plain yes or no.
  ASSERT_EQ(panel->HasCycleScheme(), 2);
  const size_t windowTimers = clock->RunningTimers();
  ASSERT_EQ(panel->StartCycle(), 1);
  CycleSchemeList& list = panel->Schemes();
  struct Step {
    int advanceMs;
    int windows; // the grid's layout
    int state;
  };
  // State 0 means a group is shown, 1 that its windows are closed and the switch is pending; the
  // grid keeps the old layout meanwhile. A is up at 10000 ms and B opens at 10050, so B's 20
  // seconds end at 30050 and A returns at 30100. The same 50 ms pause follows A's next turn, which
  // ends at 40100.
  const Step steps[] = {
      {0, 1, 0},     {9950, 1, 0}, // A shows 10 s
      {50, 1, 1},                  // its time is up: the windows close
      {50, 9, 0},                  // 50 ms later B opens in its layout
      {19900, 9, 0}, {100, 9, 1},  // B shows 20 s
      {50, 1, 0},                  // and A again
      {10000, 1, 1}, {50, 9, 0},
  };
  std::int64_t at = 0;
  for (const Step& s : steps) {
    clock->Advance(s.advanceMs);
    at += s.advanceMs;
    EXPECT_EQ(grid->WindowCount(), s.windows) << at;
    EXPECT_EQ(list.state, s.state) << at;
  }
  StopAllPreview();
  EXPECT_EQ(panel->IsCycling(), 0);
  EXPECT_EQ(clock->RunningTimers(), windowTimers);
  // The stop also takes the list back to its start, so a later cycle begins with the first group.
  EXPECT_EQ(list.NextPosition(), 0u);
  clock->Advance(60000);
  EXPECT_EQ(grid->WindowCount(), 9) << "nothing switches after the stop";
}

TEST_F(ViewGroupsTest, ASingleCyclingGroupIsNeverReopened) {
  SetGroup(1, "A", 10, 4, 1);
  AddMember(1, front, gate, 0);
  UseFakeClock();
  MakeGrid();
  MakePanel();
  ASSERT_EQ(panel->StartCycle(), 1);
  EXPECT_EQ(grid->WindowCount(), 4);
  // The layout is changed from the group's 4 to 16 by hand, so that a reopened group would show
  // itself by going back to 4. The 120 seconds below are twelve times its dwell.
  grid->SetSplitMode(16, 0);
  clock->Advance(120000);
  EXPECT_EQ(grid->WindowCount(), 16) << "the timer leaves a single group on screen";
  EXPECT_EQ(panel->Schemes().state, 0);

  // "Next in cycle" on it stops its windows and marks the switch, which never comes.
  panel->Tree()->setCurrentItem(panel->Tree()->topLevelItem(0));
  SendMessage(panel->GetSafeHwnd(), WM_COMMAND, ID_GROUP_PLAY_NEXT, 0);
  EXPECT_EQ(panel->Schemes().state, 1);
  clock->Advance(60000);
  EXPECT_EQ(grid->WindowCount(), 16);
  EXPECT_EQ(panel->IsCycling(), 1);
}

TEST_F(ViewGroupsTest, ThePanelsMenuAndDropsOpenAGroup) {
  SetGroup(1, "Entrances", 10, 9, 1);
  AddMember(1, front, gate, 0);
  MakeGrid();
  MakeTree();
  MakePanel();
  panel->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
  panel->move(700, 0);
  TDragTreeCtrl* t = panel->Tree();
  t->expandAll();

  // A choice of 0 picks nothing; the call serves to record which items the menu offers and which
  // are grey.
  ChooseFromMenu(t, t->topLevelItem(1), 0);
  EXPECT_EQ(menuItems, (QStringList{"Preview group (grey)", "-", "Group properties (grey)",
                                    "Play next (grey)"}))
      << "a group without members";
  ChooseFromMenu(t, t->topLevelItem(0)->child(0), 0);
  EXPECT_TRUE(menuItems.isEmpty()) << "no menu on a member";
  EXPECT_TRUE(panel->grab().save(QDir::current().absoluteFilePath("group_panel.png")));
  ChooseFromMenu(t, t->topLevelItem(0), ID_GROUP_PREVIEW);
  EXPECT_EQ(menuItems, (QStringList{"Preview group", "-", "Group properties", "Play next (grey)"}));
  EXPECT_EQ(grid->WindowCount(), 9) << "the group's layout";
  EXPECT_FALSE(menuPicture.isNull());
  menuPicture.save(QDir::current().absoluteFilePath("group_panel_menu.png"));

  // A drop on a preview window while groups cycle is refused; outside the grid it opens.
  grid->SetSplitMode(4, 0);
  TreeContext().PreviewMode = kPreviewGroupCycle;
  // The drop handler goes by where the cursor is, so the cursor is placed over a preview window
  // before the call.
  QCursor::setPos(grid->mapToGlobal(grid->PreviewWnd(1)->geometry().center()));
  panel->OnItemDrop(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes, QStringList{GetLanText(kTextNoDropWhileCycling)});
  EXPECT_EQ(grid->WindowCount(), 4);
  QCursor::setPos(grid->mapToGlobal(QPoint(-50, -50)));
  QTest::mousePress(t->viewport(), Qt::LeftButton, {}, At(t->topLevelItem(0)));
  QTest::qWait(20);
  // The pointer has to move well away from the pressed point before the tree takes the gesture for
  // a drag, hence the 40 pixels and the check before the release.
  QTest::mouseMove(t->viewport(), At(t->topLevelItem(0)) + QPoint(0, 40));
  ASSERT_TRUE(t->IsDragging());
  // The release is sent to the tree's viewport, so the point outside the grid is converted by way
  // of screen coordinates into the viewport's own.
  const QPoint outside = t->viewport()->mapFromGlobal(grid->mapToGlobal(QPoint(-50, -50)));
  QTest::mouseRelease(t->viewport(), Qt::LeftButton, {}, outside);
  ASSERT_TRUE(WaitUntil([&] { return grid->WindowCount() == 9; }, 2000)) << "opened outside";
  TreeContext().PreviewMode = kPreviewSingle;
}

TEST_F(ViewGroupsTest, ThePropertiesDialogShowsAndChecksAGroup) {
  SetGroup(1, "Entrances", 25, 9, 1);
  SetGroup(2, "Yard", 10, 5, 0);
  AddMember(1, front, gate, 0);
  MakePanel();
  {
    // Read-only from the panel's menu: nothing can be changed.
    TAddGroupDlg dialog;
    dialog.m_mode = 1;
    dialog.m_name = "Entrances";
    dialog.m_delay = 25;
    dialog.m_layout = 9;
    dialog.m_circle = 1;
    // DoModal does not return until the dialog ends, so the checks are queued beforehand and run
    // inside its event loop. The reject at their end lets the test go on.
    QTimer::singleShot(50, [&] {
      auto* name = dialog.findChild<QLineEdit*>(QString::number(TAddGroupDlg::IDC_NAME));
      auto* layout = dialog.findChild<QComboBox*>(QString::number(TAddGroupDlg::IDC_LAYOUT));
      EXPECT_FALSE(name->isEnabled());
      EXPECT_EQ(layout->currentText(), "9");
      EXPECT_EQ(dialog.windowTitle(), GetLanText(kTextViewGroup));
      EXPECT_TRUE(dialog.grab().save(QDir::current().absoluteFilePath("group_properties.png")));
      dialog.reject();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  struct Edit {
    const char* what;
    QString name;
    QString delay;
    int layoutIndex; // -1 leaves the combo box as it opens
    QStringList boxes;
    int layout;
  };
  // An edit that names no message is accepted. In it the combo box stays without a choice, which
  // stores layout 0; the others each bring one message and leave the dialog open. The own name
  // "Yard" is no duplicate, because the group being edited is not compared with itself.
  const Edit edits[] = {
      {"the own name and a new dwell", "Yard", "10000", -1, {}, 0},
      {"another group's name", "Entrances", "10", 2, {GetLanText(10812)}, 6},
      {"dwell 9", "Yard", "9", 1, {GetLanText(kTextBadGroupDelay)}, 4},
      {"illegal character", "Ya'rd", "10", 1, {GetLanText(kTextGroupName) + GetLanText(10701)}, 4},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    boxes.clear();
    TAddGroupDlg dialog;
    dialog.m_mode = 2;
    dialog.m_groupId = 2;
    dialog.m_name = "Yard";
    dialog.m_delay = 10;
    dialog.m_layout = 5; // none of the offered layouts
    dialog.m_channelCount = 0;
    int result = 0;
    QTimer::singleShot(50, [&] {
      auto* name = dialog.findChild<QLineEdit*>(QString::number(TAddGroupDlg::IDC_NAME));
      auto* delay = dialog.findChild<QLineEdit*>(QString::number(TAddGroupDlg::IDC_DELAY));
      auto* layout = dialog.findChild<QComboBox*>(QString::number(TAddGroupDlg::IDC_LAYOUT));
      auto* circle = dialog.findChild<QCheckBox*>(QString::number(TAddGroupDlg::IDC_CIRCLE));
      // The stored layout of 5 is not among those offered, so the box opens with no entry chosen.
      EXPECT_EQ(layout->currentIndex(), -1);
      EXPECT_FALSE(circle->isEnabled()) << "no members, no cycle";
      name->setText(e.name);
      delay->setText(e.delay);
      if (e.layoutIndex >= 0)
        layout->setCurrentIndex(e.layoutIndex);
      QTest::mouseClick(dialog.findChild<QWidget*>(QString::number(IDOK)), Qt::LeftButton);
      // The wait gives the dialog time to close or to show its message. If it is still open the
      // entry was refused, and rejecting it gives the IDCANCEL expected below.
      QTest::qWait(50);
      if (dialog.isVisible())
        dialog.reject();
    });
    result = dialog.DoModal();
    EXPECT_EQ(boxes, e.boxes);
    EXPECT_EQ(result, e.boxes.isEmpty() ? IDOK : IDCANCEL);
    if (result == IDOK) {
      EXPECT_EQ(dialog.m_layout, e.layout) << "no layout chosen stores 0";
      EXPECT_EQ(dialog.m_delay, 10000);
    }
  }
  // A stored name longer than the edit takes is refused, not cut.
  boxes.clear();
  TAddGroupDlg dialog;
  dialog.m_mode = 2;
  dialog.m_groupId = 2;
  // Forty characters exceed the limit of 32. The name is set before the dialog opens, so it does
  // not pass through typing, where the edit could limit it.
  dialog.m_name = QString(40, 'y');
  dialog.m_delay = 10;
  QTimer::singleShot(50, [&] {
    QTest::mouseClick(dialog.findChild<QWidget*>(QString::number(IDOK)), Qt::LeftButton);
    QTest::qWait(50);
    dialog.reject();
  });
  dialog.DoModal();
  EXPECT_EQ(boxes, QStringList{GetLanText(kTextNameTooLong)});
}

TEST_F(ViewGroupsTest, TheMenuTextsFitTheirItemsInEveryLanguage) {
  struct Menu {
    int width;
    std::vector<TREE_MENU_ITEM> items;
  };
  // The panel's menu and both forms of the configuration menu are measured, since their texts and
  // widths differ.
  const Menu menus[] = {{CGroupTreeDlg::kMenuWidth, GroupTreeMenu(true, kPreviewSingle, 1)},
                        {TGroupConfigDlg::kMenuWidth, GroupConfigMenu(true, true)},
                        {TGroupConfigDlg::kMenuWidth, GroupConfigMenu(false, true)}};
  constexpr int kTextIndent = 12; // the menu's own, beside its edge of 1 pixel a side
  for (const char* language : {"cn", "en", "ptg", "ru"}) {
    ASSERT_TRUE(CLanTable::Global().Load(QString("LanTable-%1.xml").arg(language)));
    for (const Menu& m : menus) {
      CMyMenu menu(m.width, kTreeMenuItemHeight);
      // Text has what is left of the menu's width after the background picture at its side, one
      // pixel of edge on both sides and the indent.
      const int room = m.width - menu.Background().width() - 2 - kTextIndent;
      for (const TREE_MENU_ITEM& item : m.items) {
        if (!item.TextId)
          continue;
        EXPECT_LE(QFontMetrics(menu.font()).horizontalAdvance(GetLanText(item.TextId)), room)
            << language << " " << GetLanText(item.TextId).toStdString();
      }
    }
  }
  // The language table is shared by the whole program, so English is loaded again for the tests
  // that compare English texts.
  CLanTable::Global().Load("LanTable-en.xml");
}

// A user's delete of a device closes the gaps of her own members; the other users' rows are
// theirs and keep their positions.
TEST_F(ViewGroupsTest, ADeviceDeleteRenumbersOnlyTheDeletingUsersRows) {
  SetGroup(1, "Entrances", 15, 4, 1);
  const int kate = 5;
  // Both users get the same three members at positions 0, 1 and 2, so any difference at the end
  // comes from the renumbering alone.
  for (int user : {1, kate}) {
    AddMember(1, front, gate, 0, user);
    AddMember(1, door, shed, 1, user);
    AddMember(1, back, gate, 2, user);
  }
  // The current user is set before the panel is made, because the panel loads the members of that
  // user.
  TreeContext().UserID = kate;
  MakePanel();
  // The rows of the deleted channel go first, for both users, and leave a gap at position 1. The
  // announcement then has just the remaining rows to renumber.
  ASSERT_TRUE(ExecuteSql("delete from GroupCHMng where ChannelID = ?", {door}));
  REMOVED_OBJECTS removed;
  removed.devIds.insert(UINT(shed));
  removed.channelIds.insert(UINT(door));
  AnnounceDeviceRemoval(removed);

  // For the current user back moves from position 2 to 1 and closes the gap; for the other user it
  // stays at 2.
  EXPECT_EQ(Rows(1, kate), (QStringList{QString("%1:0").arg(front), QString("%1:1").arg(back)}));
  EXPECT_EQ(Rows(1, 1), (QStringList{QString("%1:0").arg(front), QString("%1:2").arg(back)}))
      << "the administrator's rows keep their positions";
}

// The group configuration page over the encrypted database: its trees copied from the main device
// tree and the group panel, adding by the buttons with every refusal, removing, moving, clearing
// and editing, each written to the rows and followed by the panel's store; a change the database
// refuses changes nothing. Picture: group_config.png in the working folder.
#include "GroupFixture.h"

#include "foundation/LanTable.h"
#include "liveview/AddGroupDlg.h"
#include "liveview/GroupRules.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

class GroupConfigDlgTest : public GroupFixture {
protected:
  void SetUp() override {
    GroupFixture::SetUp();
    AddYard();
    MakeTree();
    MakePanel();
    MakePage();
  }

  QTreeWidgetItem* GroupNode(int row, int member = -1) {
    QTreeWidgetItem* group = page->GroupTree()->topLevelItem(row);
    return member < 0 ? group : group->child(member);
  }
  void Click(QTreeWidget* t, QTreeWidgetItem* item) {
    t->scrollToItem(item);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, At(item));
  }
  void Press(int button) {
    QTest::mouseClick(page->Button(button), Qt::LeftButton);
    QTest::qWait(30);
  }
  // Selects the group node and the channel and presses ">>".
  void Add(int group, const QString& channel) {
    Click(page->GroupTree(), GroupNode(group));
    Click(page->DeviceTree(), DeviceNode(channel));
    Press(TGroupConfigDlg::IDC_ADD);
  }
  QString Ch(int channel, int seq) const { return QString("%1:%2").arg(channel).arg(seq); }
};

TEST_F(GroupConfigDlgTest, ButtonsAddRemoveMoveAndClearMembersInRowsStoreAndTrees) {
  QTreeWidgetItem* root = page->DeviceTree()->topLevelItem(0);
  ASSERT_TRUE(root);
  EXPECT_EQ(Shape(root),
            "Yard[0]{Gate[2]{Channel Front[5], Channel Back[5]}, Shed[2]{Channel Door[5]}}");
  EXPECT_EQ(page->GroupTree()->topLevelItemCount(), 10);

  // Refusals leave everything as it was.
  Press(TGroupConfigDlg::IDC_ADD);
  Add(0, "Gate");
  EXPECT_EQ(boxes, (QStringList{GetLanText(kTextSelectGroup), GetLanText(kTextSelectChannel)}));
  EXPECT_TRUE(Rows(1).isEmpty());

  Add(0, "Channel Front");
  EXPECT_EQ(Rows(1), QStringList{Ch(front, 0)});
  EXPECT_EQ(StoredCircle(1), 1);
  EXPECT_EQ(Members(1), QStringList{Ch(front, 0)});
  EXPECT_EQ(Nodes(page->GroupTree()).front(), "Group 1{Gate_Channel Front}");
  EXPECT_EQ(Nodes(panel->Tree()).front(), "Group 1{Gate_Channel Front}");
  EXPECT_TRUE(panel->Schemes().Contains(1));
  Add(0, "Channel Front");
  EXPECT_EQ(boxes.back(), GetLanText(kTextChannelInGroup));
  Add(0, "Channel Back");
  Add(0, "Channel Door");
  EXPECT_EQ(Rows(1), (QStringList{Ch(front, 0), Ch(back, 1), Ch(door, 2)}));

  // A member node selected: ">>" is refused, up and down follow its place.
  Click(page->GroupTree(), GroupNode(0, 1));
  EXPECT_FALSE(page->Button(TGroupConfigDlg::IDC_ADD)->isEnabled());
  EXPECT_TRUE(page->Button(TGroupConfigDlg::IDC_UP)->isEnabled());
  EXPECT_TRUE(page->Button(TGroupConfigDlg::IDC_DOWN)->isEnabled());
  Click(page->DeviceTree(), DeviceNode("Channel Back"));
  Click(page->GroupTree(), GroupNode(0, 1));
  page->OnAddChannel();
  EXPECT_EQ(boxes.back(), GetLanText(kTextSelectGroup));

  // Removing position 1: the next addition counts members, so two share position 2.
  Press(TGroupConfigDlg::IDC_REMOVE);
  EXPECT_EQ(Rows(1), (QStringList{Ch(front, 0), Ch(door, 2)}));
  EXPECT_EQ(page->GroupSelection(), GroupNode(0, 0)) << "the previous member";
  Add(0, "Channel Back");
  EXPECT_EQ(Rows(1), (QStringList{Ch(front, 0), Ch(back, 2), Ch(door, 2)}));

  // Moving the second member up gives it the first one's position and the first that plus one.
  Click(page->GroupTree(), GroupNode(0, 1));
  Press(TGroupConfigDlg::IDC_UP);
  EXPECT_EQ(Rows(1), (QStringList{Ch(door, 0), Ch(front, 1), Ch(back, 2)}));
  EXPECT_EQ(Nodes(page->GroupTree()).front(),
            "Group 1{Shed_Channel Door, Gate_Channel Front, Gate_Channel Back}");
  EXPECT_EQ(page->GroupSelection()->text(0), "Shed_Channel Door");
  EXPECT_FALSE(page->Button(TGroupConfigDlg::IDC_UP)->isEnabled());
  EXPECT_EQ(Members(1), (QStringList{Ch(door, 0), Ch(front, 1), Ch(back, 2)}));
  Press(TGroupConfigDlg::IDC_DOWN);
  EXPECT_EQ(Rows(1), (QStringList{Ch(front, 0), Ch(door, 1), Ch(back, 2)}));
  EXPECT_EQ(page->GroupSelection()->text(0), "Shed_Channel Door");
  EXPECT_TRUE(page->Button(TGroupConfigDlg::IDC_DOWN)->isEnabled());
  EXPECT_TRUE(page->grab().save(QDir::current().absoluteFilePath("group_config.png")));

  // Removing the first member selects the group node.
  Click(page->GroupTree(), GroupNode(0, 0));
  Press(TGroupConfigDlg::IDC_REMOVE);
  EXPECT_EQ(page->GroupSelection(), GroupNode(0));

  // "<<" on the group asks first; Cancel keeps the members.
  boxAnswer = IDCANCEL;
  Press(TGroupConfigDlg::IDC_REMOVE);
  EXPECT_EQ(boxes.back(), GetLanText(kTextConfirmClearGroup));
  EXPECT_EQ(Rows(1).size(), 2);
  boxAnswer = IDOK;
  Press(TGroupConfigDlg::IDC_REMOVE);
  EXPECT_TRUE(Rows(1).isEmpty());
  EXPECT_EQ(StoredCircle(1), 0);
  EXPECT_TRUE(Members(1).isEmpty());
  EXPECT_EQ(GroupNode(0)->childCount(), 0);
  EXPECT_FALSE(panel->Schemes().Contains(1));

  // The only member removed: nothing is selected.
  Add(1, "Channel Door");
  Click(page->GroupTree(), GroupNode(1, 0));
  Press(TGroupConfigDlg::IDC_REMOVE);
  EXPECT_EQ(page->GroupSelection(), nullptr);
  EXPECT_EQ(StoredCircle(2), 0) << "no member left";

  // Escape and Enter do not close the page.
  QTest::keyClick(page, Qt::Key_Escape);
  QTest::keyClick(page, Qt::Key_Return);
  EXPECT_TRUE(page->isVisible());
}

TEST_F(GroupConfigDlgTest, AFullGroupAndARefusedWriteChangeNothing) {
  for (int seq = 0; seq < 35; ++seq)
    AddMember(2, 1000 + seq, shed, seq);
  panel->RefillGroupTree();
  page->hide();
  page->show();
  Add(1, "Channel Front");
  EXPECT_EQ(Rows(2).size(), 36);
  EXPECT_EQ(Rows(2).back(), Ch(front, 35)) << "the 36th gets position 35";
  Add(1, "Channel Back");
  EXPECT_EQ(boxes, QStringList{GetLanText(kTextGroupFull)});
  EXPECT_EQ(Rows(2).size(), 36);

  // The database refuses the write: the store and both trees stay as they were.
  ASSERT_TRUE(ExecuteSql("alter table GroupCHMng rename to GroupCHMngAside"));
  Add(2, "Channel Back");
  EXPECT_TRUE(Members(3).isEmpty());
  EXPECT_EQ(GroupNode(2)->childCount(), 0);
  EXPECT_EQ(panel->Tree()->topLevelItem(2)->childCount(), 0);
  EXPECT_FALSE(panel->Schemes().Contains(3));
  ASSERT_TRUE(ExecuteSql("alter table GroupCHMngAside rename to GroupCHMng"));
}

TEST_F(GroupConfigDlgTest, EditingAGroupWritesItsRowAndRenamesItsNodes) {
  Add(3, "Channel Front");
  QTimer::singleShot(100, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<TAddGroupDlg*>(w); dialog && dialog->isVisible()) {
        dialog->findChild<QLineEdit*>(QString::number(TAddGroupDlg::IDC_NAME))->setText("Porch");
        dialog->findChild<QLineEdit*>(QString::number(TAddGroupDlg::IDC_DELAY))->setText("30");
        EXPECT_TRUE(dialog->grab().save(QDir::current().absoluteFilePath("group_edit.png")));
        QTest::mouseClick(dialog->findChild<QWidget*>(QString::number(IDOK)), Qt::LeftButton);
      }
  });
  ChooseFromMenu(page->GroupTree(), GroupNode(3), ID_GROUP_EDIT);
  EXPECT_EQ(menuItems, (QStringList{"Edit group", "-", "Clear group"}));
  EXPECT_EQ(GetFieldTextByKey("GroupInfo", "GroupName", "ID", 4), "Porch");
  EXPECT_EQ(GetFieldTextByKey("GroupInfo", "Delay", "ID", 4), "30");
  EXPECT_EQ(GroupNode(3)->text(0), "Porch");
  EXPECT_EQ(panel->Tree()->topLevelItem(3)->text(0), "Porch");
  GROUP_INFO group;
  panel->GetGroupInfo(4, group);
  EXPECT_EQ(group.Delay, 30);
  EXPECT_TRUE(boxes.isEmpty());

  ChooseFromMenu(page->GroupTree(), GroupNode(4), 0);
  EXPECT_EQ(menuItems, (QStringList{"Edit group", "-", "Clear group (grey)"}));
  ChooseFromMenu(page->GroupTree(), GroupNode(3, 0), ID_GROUP_REMOVE_CHANNEL);
  EXPECT_EQ(menuItems, QStringList{"Remove"});
  EXPECT_TRUE(Rows(4).isEmpty());
}

// The page fills its trees anew whenever it shows, which may come while the edit dialog is up: the
// edit still renames the group's node, found again by its id.
TEST_F(GroupConfigDlgTest, AnEditOutlivesThePageFilledAnewWhileItsDialogIsUp) {
  QTimer::singleShot(100, [this] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<TAddGroupDlg*>(w); dialog && dialog->isVisible()) {
        page->hide();
        page->show();
        dialog->findChild<QLineEdit*>(QString::number(TAddGroupDlg::IDC_NAME))->setText("Porch");
        QTest::mouseClick(dialog->findChild<QWidget*>(QString::number(IDOK)), Qt::LeftButton);
      }
  });
  ChooseFromMenu(page->GroupTree(), GroupNode(3), ID_GROUP_EDIT);
  EXPECT_EQ(GetFieldTextByKey("GroupInfo", "GroupName", "ID", 4), "Porch");
  EXPECT_EQ(GroupNode(3)->text(0), "Porch");
  EXPECT_EQ(panel->Tree()->topLevelItem(3)->text(0), "Porch");
}

// Only a click on the device tree enables ">>": a channel chosen before the group is chosen again.
TEST_F(GroupConfigDlgTest, TheArrowIsEnabledByTheDeviceTreeOnly) {
  QPushButton* add = page->Button(TGroupConfigDlg::IDC_ADD);
  Click(page->DeviceTree(), DeviceNode("Channel Door"));
  EXPECT_TRUE(add->isEnabled());
  Click(page->GroupTree(), GroupNode(1));
  EXPECT_FALSE(add->isEnabled());
  EXPECT_EQ(add->toolTip(), GetLanText(kTextSelectChannel));
  Click(page->DeviceTree(), DeviceNode("Channel Door"));
  EXPECT_TRUE(add->isEnabled());
  EXPECT_TRUE(add->toolTip().isEmpty());
  Press(TGroupConfigDlg::IDC_ADD);
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
  EXPECT_EQ(Rows(2), QStringList{Ch(door, 0)});
}

// A ">>" that cannot act says what to choose instead: a member needs its group chosen.
TEST_F(GroupConfigDlgTest, AnArrowThatCannotActSaysWhatToChoose) {
  QPushButton* add = page->Button(TGroupConfigDlg::IDC_ADD);
  Click(page->GroupTree(), GroupNode(1));
  EXPECT_FALSE(add->isEnabled());
  EXPECT_EQ(add->toolTip(), GetLanText(kTextSelectChannel)) << "no channel chosen yet";
  Click(page->DeviceTree(), DeviceNode("Channel Door"));
  Press(TGroupConfigDlg::IDC_ADD);
  Click(page->GroupTree(), GroupNode(1, 0));
  EXPECT_FALSE(add->isEnabled());
  EXPECT_EQ(add->toolTip(), GetLanText(kTextSelectGroup));
  Click(page->DeviceTree(), DeviceNode("Channel Back"));
  EXPECT_TRUE(add->isEnabled());
  EXPECT_TRUE(add->toolTip().isEmpty());
}

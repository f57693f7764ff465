#pragma once
// The fixture of the view-group tests: the device-tree fixture's database and cache, a registered
// group panel and video grid, and helpers for the group rows and the message boxes.

#include "device/tree/TreeFixture.h"

#include "device/DeviceRemoval.h"
#include "liveview/GroupConfigDlg.h"
#include "liveview/GroupTreeDlg.h"
#include "liveview/VideoMngDlg.h"
#include "support/FakeClock.h"
#include "support/WaitUntil.h"
#include "widgets/DragTreeCtrl.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinTheme.h"

#include <QLabel>

class GroupFixture : public TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    ApplySkinTheme(); // the program's look, for the pictures
    RecordBoxes();
  }
  void TearDown() override {
    delete page;
    RegisterGroupTreeDlg(nullptr, nullptr);
    panel.reset();
    RegisterVideoMngDlg<CVideoMngDlg>(nullptr);
    grid.reset();
    clock.reset(); // after every window whose timers it runs
    boxTimer.reset();
    TreeFixture::TearDown();
  }

  // Area "Yard" with device Gate (channels Front, Back) and device Shed (channel Door), which
  // never log in.
  void AddYard() {
    const int area = AddArea("Yard");
    gate = AddDevice(area, "Gate", DEVTYPE_VORN, "127.0.31.1", 8200, 2);
    front = AddChannel(gate, 1, "Front");
    back = AddChannel(gate, 2, "Back");
    shed = AddDevice(area, "Shed", DEVTYPE_VORN, "127.0.31.2", 8200, 1);
    door = AddChannel(shed, 1, "Door");
  }
  // From here on the cycle's timer (and those of windows built later) run on a fake clock.
  void UseFakeClock() { clock = std::make_unique<FakeClock>(); }
  void MakePanel() {
    panel = std::make_unique<CGroupTreeDlg>();
    panel->resize(240, 360);
    RegisterGroupTreeDlg(panel.get());
  }
  // The configuration page in a window of its own, shown (which fills its trees).
  void MakePage() {
    host.resize(960, 640);
    page = new TGroupConfigDlg(&host);
    page->resize(host.size());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  }
  QTreeWidgetItem* DeviceNode(const QString& text) {
    const auto found = page->DeviceTree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }
  void MakeGrid() {
    grid = std::make_unique<CVideoMngDlg>(4);
    grid->OnInitDialog();
    grid->resize(640, 480);
    grid->show();
    RegisterVideoMngDlg(grid.get());
  }
  void SetGroup(int id, const QString& name, int delay, int layout, int circle) {
    ASSERT_TRUE(
        ExecuteSql("update GroupInfo set GroupName=?, Delay=?, Layout=?, Circle=? where ID=?",
                   {name, delay, layout, circle, id}));
  }
  void AddMember(int group, int channel, int dev, int seq, int user = 1) {
    ASSERT_GE(ExecuteInsert("insert into GroupCHMng(ChannelID,DevID,GroupID,GroupSeq,UserID) "
                            "values(?,?,?,?,?)",
                            {channel, dev, group, seq, user}),
              0);
  }
  // "ChannelID:GroupSeq" of the user's rows of a group, by GroupSeq then ChannelID.
  QStringList Rows(int group, int user = 1) {
    QStringList out;
    db::Recordset rows = OpenRecordset("select * from GroupCHMng where GroupID=? and UserID=? "
                                       "order by GroupSeq, ChannelID",
                                       {group, user});
    for (; !rows.IsEOF(); rows.MoveNext())
      out << QString("%1:%2")
                 .arg(VariantToInt(rows.Field("ChannelID")))
                 .arg(VariantToInt(rows.Field("GroupSeq")));
    return out;
  }
  int StoredCircle(int group) {
    return GetFieldTextByKey("GroupInfo", "Circle", "ID", group).toInt();
  }
  // The texts of a tree: "group{member, member}" per top-level node.
  static QStringList Nodes(const QTreeWidget* t) {
    QStringList out;
    for (int i = 0; i < t->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* g = t->topLevelItem(i);
      QStringList members;
      for (int j = 0; j < g->childCount(); ++j)
        members << g->child(j)->text(0);
      out << g->text(0) + (members.isEmpty() ? QString() : "{" + members.join(", ") + "}");
    }
    return out;
  }
  QStringList Members(int group) {
    GROUP_INFO info;
    panel->GetGroupInfo(group, info);
    QStringList out;
    for (const GROUP_CHANNEL& c : info.channels)
      out << QString("%1:%2").arg(c.ChannelID).arg(c.GroupSeq);
    return out;
  }

  // Every message box that shows is recorded as its text and answered: OK unless boxAnswer says
  // otherwise.
  void RecordBoxes() {
    boxTimer = std::make_unique<QTimer>();
    boxTimer->setInterval(0);
    QObject::connect(boxTimer.get(), &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<MyMessageBox*>(w); box && box->isVisible()) {
          boxes << static_cast<QLabel*>(box->GetDlgItem(MyMessageBox::kMessageId))->text();
          box->done(boxAnswer);
        }
    });
    boxTimer->start();
  }

  int gate = 0, front = 0, back = 0, shed = 0, door = 0;
  QWidget host;
  TGroupConfigDlg* page = nullptr;
  std::unique_ptr<CGroupTreeDlg> panel;
  std::unique_ptr<CVideoMngDlg> grid;
  std::unique_ptr<FakeClock> clock;
  std::unique_ptr<QTimer> boxTimer;
  QStringList boxes;
  int boxAnswer = IDOK;
};

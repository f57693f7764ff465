// The view-group sequence in the running main frame over a simulated device, started and stopped
// by real clicks on the sequence button of the shortcut bar and of the live-view tool bar with the
// operator's answer given: the grid shows group A's channels in A's layout, after A's dwell group
// B's in B's layout, then A again, on the fake clock; the layout buttons are inert meanwhile, and
// without a cycling group the sequence is refused.
// Pictures: group_sequence_a.png and group_sequence_b.png in the working folder.
#include "LiveBarsFixture.h"

#include "adapters/VideoSurface.h"
#include "device/ObjectRegistry.h"
#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"
#include "liveview/GridRules.h"
#include "liveview/GroupTreeDlg.h"
#include "liveview/PreviewToolDlg.h"
#include "liveview/SplitWndDlg.h"

#include <QDir>

namespace {

struct GROUP_SEED {
  int id;
  int delay;
  int layout;
  std::vector<std::pair<int, int>> members; // channel number, GroupSeq
};
// A: channels 1 and 2 in the first two of four windows for 10 s; B: channel 3 in the first and
// channel 4 in the last of nine windows for 20 s.
const GROUP_SEED kGroupA{1, 10, 4, {{1, 0}, {2, 1}}};
const GROUP_SEED kGroupB{2, 20, 9, {{3, 0}, {4, 8}}};

} // namespace

class GroupSequenceTest : public LiveBarsTest {
protected:
  void SetUp() override {
    beforeDevices = [this](qint64 dev) {
      if (!seedGroups)
        return;
      for (const GROUP_SEED& group : {kGroupA, kGroupB}) {
        ExecuteSql("update GroupInfo set Delay=?, Layout=?, Circle=1 where ID=?",
                   {group.delay, group.layout, group.id});
        for (const auto& [number, seq] : group.members)
          ExecuteInsert("insert into GroupCHMng(ChannelID,DevID,GroupID,GroupSeq,UserID) "
                        "select ChannelID, DevID, ?, ?, ? from ChannelMng where DevID=? and ChNo=?",
                        {group.id, seq, TreeContext().UserID.load(), dev, number});
      }
    };
    LiveBarsTest::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(WaitUntil([&] { return device_->IsLogined(); }, kWaitMs));
  }

  TPreviewToolDlg& Tool() { return View().PreviewTool(); }
  // The tool bar's live set, which the child view never shows, shown.
  void ShowToolLiveSet() {
    Tool().show();
    Tool().ShowPage(0);
    QCoreApplication::processEvents();
  }
  CDeviceBase* Shown(int window) { return Window(window)->ShownChannel(); }
  CIDevice* Channel(int number) { return device_->GetSubChannel(number - 1); }
  // The grid shows the group in its layout, each member in the window of its GroupSeq, playing.
  void ExpectShows(const GROUP_SEED& group) {
    EXPECT_EQ(Grid().WindowCount(), group.layout);
    for (const auto& [number, seq] : group.members)
      EXPECT_EQ(Shown(seq), Channel(number)) << "window " << seq;
    EXPECT_TRUE(WaitUntil(
        [&] {
          for (const auto& [number, seq] : group.members)
            if (!Window(seq)->IsPlaying())
              return false;
          return true;
        },
        kWaitMs));
  }
  // The picture a window would show next; a window that shows no channel any more keeps none of
  // it, so that the next channel does not start on it.
  QImage Picture(int window) {
    const auto surface = VideoSurface::Find(Window(window)->GetSafeHwnd());
    return surface ? surface->LastFrame() : QImage();
  }
  int ShownCount() {
    int shown = 0;
    for (int i = 0; i < kPreviewWindows; ++i)
      shown += Shown(i) != nullptr;
    return shown;
  }
  // A's dwell, the switch, B's dwell, the switch back: what the grid shows at each step.
  void CycleOnce(const QString& pictures) {
    ExpectShows(kGroupA);
    if (!pictures.isEmpty())
      SaveGrid(pictures + "_a.png");
    clock->Advance(kGroupA.delay * 1000 - 100);
    EXPECT_EQ(Shown(0), Channel(1)) << "A stays for its dwell";
    clock->Advance(100);
    EXPECT_EQ(ShownCount(), 0) << "the windows close when the dwell ends";
    for (const auto& [number, seq] : kGroupA.members)
      EXPECT_TRUE(Picture(seq).isNull()) << "window " << seq << " keeps a picture of A";
    clock->Advance(CGroupTreeDlg::kCycleTimerMs);
    ExpectShows(kGroupB);
    EXPECT_EQ(Shown(1), nullptr);
    if (!pictures.isEmpty())
      SaveGrid(pictures + "_b.png");
    clock->Advance(kGroupB.delay * 1000 - 100);
    EXPECT_EQ(Shown(8), Channel(4)) << "B stays for its own dwell";
    clock->Advance(100);
    for (const auto& [number, seq] : kGroupB.members)
      EXPECT_TRUE(Picture(seq).isNull()) << "window " << seq << " keeps a picture of B";
    clock->Advance(CGroupTreeDlg::kCycleTimerMs);
    ExpectShows(kGroupA); // the last group is followed by the first
    EXPECT_EQ(Shown(8), nullptr);
  }
  void SaveGrid(const QString& name) {
    Settle();
    Settle(); // a few frames painted
    EXPECT_TRUE(Grid().grab().save(QDir::current().absoluteFilePath(name)));
  }
  void ExpectStopped() {
    EXPECT_EQ(PreviewModeNow(), kPreviewSingle);
    EXPECT_EQ(app.PreviewMode, kPreviewSingle);
    EXPECT_EQ(GetGroupTreeDlg()->IsCycling(), 0);
    EXPECT_EQ(ShownCount(), 0);
    clock->Advance(60000);
    EXPECT_EQ(ShownCount(), 0) << "no group opens after the stop";
  }
  static int PreviewModeNow() { return TreeContext().PreviewMode.load(); }

  bool seedGroups = true;
};

TEST_F(GroupSequenceTest, TheShortcutBarsSequenceButtonCyclesTheGroupsUntilClickedAgain) {
  PlayAll(); // the sequence asks before it closes these
  {
    BoxAnswerer cancel(IDCANCEL);
    ClickBar(CShortcutsDlg::IDC_SEQUENCE);
    EXPECT_EQ(cancel.texts, QStringList{GetLanText(10868)});
  }
  EXPECT_FALSE(Checked(CShortcutsDlg::IDC_SEQUENCE)) << "cancelled: nothing starts";
  EXPECT_EQ(PreviewModeNow(), kPreviewSingle);
  EXPECT_TRUE(AllPlay());

  BoxAnswerer boxes;
  ClickBar(CShortcutsDlg::IDC_SEQUENCE);
  EXPECT_EQ(boxes.texts, QStringList{GetLanText(10868)});
  EXPECT_TRUE(Checked(CShortcutsDlg::IDC_SEQUENCE));
  EXPECT_EQ(PreviewModeNow(), kPreviewGroupCycle);
  EXPECT_EQ(app.PreviewMode, kPreviewGroupCycle);
  EXPECT_EQ(Shown(2), nullptr) << "the windows open before were closed";
  EXPECT_EQ(Shown(3), nullptr);

  // The split selector's layouts do nothing while the groups cycle.
  ClickBar(CShortcutsDlg::IDC_WINDOWS);
  ASSERT_TRUE(Bar().SplitPopup());
  Click(Bar().SplitPopup()->Button(16));
  Settle();
  EXPECT_EQ(Grid().WindowCount(), kGroupA.layout);
  EXPECT_FALSE(Bar().SplitPopup()->isVisible()) << "a refused choice closes the popup too";

  CycleOnce("group_sequence");
  CycleOnce(QString()); // and round again

  ClickBar(CShortcutsDlg::IDC_SEQUENCE);
  EXPECT_EQ(boxes.texts, (QStringList{GetLanText(10868), GetLanText(10868)}));
  EXPECT_FALSE(Checked(CShortcutsDlg::IDC_SEQUENCE));
  ExpectStopped();

  // The layouts act again.
  ClickBar(CShortcutsDlg::IDC_WINDOWS);
  Click(Bar().SplitPopup()->Button(16));
  EXPECT_TRUE(WaitUntil([&] { return Grid().WindowCount() == 16; }, kWaitMs));
}

TEST_F(GroupSequenceTest, TheToolBarsSequenceButtonCyclesTheGroupsAndKeepsItsLayoutsInert) {
  ShowToolLiveSet();
  // The operator's answer to the one question of each press.
  const auto press = [&](int answer) {
    BoxAnswerer boxes(answer);
    Click(Tool().Button(TPreviewToolDlg::IDC_SEQUENCE));
    return boxes.texts;
  };
  const QStringList question{GetLanText(10868)};
  Click(Tool().Button(1536)); // 16, marked
  EXPECT_TRUE(WaitUntil([&] { return Grid().WindowCount() == 16; }, kWaitMs));
  EXPECT_EQ(press(IDOK), question);
  EXPECT_TRUE(Tool().Button(TPreviewToolDlg::IDC_SEQUENCE)->GetChecked());
  EXPECT_FALSE(Tool().Button(1536)->GetChecked()) << "the marked group is cleared";
  EXPECT_FALSE(Checked(CShortcutsDlg::IDC_SEQUENCE)) << "each bar marks its own button";
  EXPECT_EQ(PreviewModeNow(), kPreviewGroupCycle);

  for (int id : {1529, 1536, 1541}) { // 1, 16, 64: neither layout nor mark changes
    Click(Tool().Button(id));
    Settle();
    EXPECT_EQ(Grid().WindowCount(), kGroupA.layout) << id;
    EXPECT_FALSE(Tool().Button(id)->GetChecked()) << id;
  }
  CycleOnce(QString());

  // Cancelled, the question leaves the cycle running and the button marked.
  EXPECT_EQ(press(IDCANCEL), question);
  EXPECT_TRUE(Tool().Button(TPreviewToolDlg::IDC_SEQUENCE)->GetChecked());
  EXPECT_EQ(PreviewModeNow(), kPreviewGroupCycle);
  clock->Advance(kGroupA.delay * 1000 + CGroupTreeDlg::kCycleTimerMs);
  ExpectShows(kGroupB);

  EXPECT_EQ(press(IDOK), question);
  EXPECT_FALSE(Tool().Button(TPreviewToolDlg::IDC_SEQUENCE)->GetChecked());
  ExpectStopped();
  Click(Tool().Button(1529));
  EXPECT_TRUE(WaitUntil([&] { return Grid().WindowCount() == 1; }, kWaitMs));
  EXPECT_TRUE(Tool().Button(1529)->GetChecked());
}

class GroupSequenceWithoutGroupsTest : public GroupSequenceTest {
protected:
  void SetUp() override {
    seedGroups = false;
    GroupSequenceTest::SetUp();
  }
};

TEST_F(GroupSequenceWithoutGroupsTest, BothSequenceButtonsRefuseWithNoCyclingGroup) {
  ASSERT_EQ(GetGroupTreeDlg()->HasCycleScheme(), 0);
  PlayAll();
  ShowToolLiveSet();
  BoxAnswerer boxes;
  ClickBar(CShortcutsDlg::IDC_SEQUENCE);
  Click(Tool().Button(TPreviewToolDlg::IDC_SEQUENCE));
  EXPECT_EQ(boxes.texts, (QStringList{GetLanText(10869), GetLanText(10869)}));
  EXPECT_FALSE(Checked(CShortcutsDlg::IDC_SEQUENCE));
  EXPECT_FALSE(Tool().Button(TPreviewToolDlg::IDC_SEQUENCE)->GetChecked());
  EXPECT_EQ(PreviewModeNow(), kPreviewSingle);
  EXPECT_TRUE(AllPlay()) << "the refusal closes nothing";
}

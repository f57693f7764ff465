// The check-box tree: the copy modes of the main tree's first area, the channels of the schedule
// being edited checked from the start, and a dialog built on the tree whose operator checks nodes
// with the mouse and gets the checked sets back (check_box_tree.png in the working folder).
#include "TreeFixture.h"

#include "device/tree/CheckBoxTree.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Turns a result into names in the order given, so a comparison checks the order as well as the
// content.
QStringList Names(const std::vector<CDeviceBase*>& objects) {
  QStringList names;
  for (const CDeviceBase* object : objects)
    names << object->GetDeviceName();
  return names;
}

// What the selection dialogs do with the tree: OK hands over the checked objects.
class SelectionDialog : public QDialog {
public:
  // The dialog keeps a reference to the caller's vector, which must therefore outlive it.
  SelectionDialog(int mode, std::vector<CDeviceBase*>& chosen) : m_chosen(chosen) {
    auto* layout = new QVBoxLayout(this);
    // Creating the tree also fills it, so the copy mode has to be set before.
    tree.SetCopyMode(mode);
    tree.CreateTree(1001, this, FALSE);
    layout->addWidget(&tree);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(280, 360);
  }
  // Collects the checked objects before the dialog closes. Cancel goes to reject instead and
  // leaves the caller's vector as it was.
  void accept() override {
    tree.GetCheckedItems(m_chosen);
    QDialog::accept();
  }

  TCheckBoxTree tree;
  QDialogButtonBox* buttons = nullptr;

private:
  std::vector<CDeviceBase*>& m_chosen;
};

} // namespace

// Builds the main tree that the check-box trees copy. Site holds Gate with two channels, Encoder
// without any, and the nested area Hall with Dome and Vault. Annex is a second top area, there to
// show that it is left out of the copies.
class CheckBoxTreeTest : public TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    const int site = AddArea("Site");
    const int hall = AddArea("Hall", site);
    const int gate = AddDevice(site, "Gate", DEVTYPE_VORN, "127.0.41.1", 8200, 2);
    entranceId = AddChannel(gate, 1, "Entrance");
    AddChannel(gate, 2, "Drive");
    AddDevice(site, "Encoder", DEVTYPE_DVS, "127.0.41.2");
    const int dome = AddDevice(hall, "Dome", DEVTYPE_ONVIF, "127.0.41.3", 8200, 1);
    AddChannel(dome, 1, "View");
    AddDevice(hall, "Vault", DEVTYPE_VORN, "127.0.41.4");
    AddArea("Annex");
    // Puts Entrance on schedule 3 before the main tree is built. Only a test that names 3 as the
    // edited schedule sees this channel checked from the start.
    ExecuteSql("update ChannelMng set RecScheduleID = 3 where ChannelID = ?", {entranceId});
    MakeTree();
  }
  void TearDown() override {
    // The context outlives the test, so the hook is cleared to keep the next tree from starting
    // with a checked channel.
    TreeContext().RecPlanScheduleID = nullptr;
    TreeFixture::TearDown();
  }

  // Writes the tree as one line, parents before children: a dot for each level, the text, then *
  // for checked, ~ for partly checked or nothing for clear. "..Dome*" is thus a checked node two
  // levels below the top.
  static QString CheckShape(TCheckBoxTree& t) {
    QStringList out;
    // A std::function because the lambda calls itself by name for the children.
    const std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
      const Qt::CheckState state = item->checkState(0);
      out << QString(depth, '.') + item->text(0) +
                 (state == Qt::Checked            ? "*"
                  : state == Qt::PartiallyChecked ? "~"
                                                  : "");
      for (int i = 0; i < item->childCount(); ++i)
        walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < t.topLevelItemCount(); ++i)
      walk(t.topLevelItem(i), 0);
    return out.join(" ");
  }

  int entranceId = 0;
};

TEST_F(CheckBoxTreeTest, CopyModesChooseTheNodes) {
  TreeContext().RecPlanScheduleID = [] { return 3; };
  TCheckBoxTree all;
  all.SetCopyMode(kCopyAllNodes);
  ASSERT_TRUE(all.CreateTree(1001, nullptr, FALSE));
  EXPECT_EQ(CheckShape(all), "Site~ .Gate~ ..Channel Entrance* ..Channel Drive .Encoder .Hall "
                             "..Dome ...Channel View ..Vault")
      << "only the first area; the channel of the edited schedule starts checked, and the nodes "
         "above it show that only part of them is";
  EXPECT_TRUE(all.IsItemChecked(all.topLevelItem(0)->child(0)->child(0)));
  // Hall has nothing checked below it and is expanded all the same.
  EXPECT_TRUE(all.topLevelItem(0)->child(2)->isExpanded());
  std::vector<CDeviceBase*> cameras;
  // Only channels count as cameras, so the partly checked Site and Gate are not in the result.
  all.GetCheckedCameras(cameras);
  EXPECT_EQ(Names(cameras), QStringList{"Channel Entrance"});

  // The schedule hook is still set, but its channel is not copied in this mode, so no node above
  // shows a mark either.
  TCheckBoxTree devices;
  devices.SetCopyMode(kCopyDevices);
  ASSERT_TRUE(devices.CreateTree(1002, nullptr, FALSE));
  EXPECT_EQ(CheckShape(devices), "Site .Gate .Encoder .Hall ..Dome ..Vault") << "no channels";

  TCheckBoxTree noOwnAtTop;
  noOwnAtTop.SetCopyMode(2);
  ASSERT_TRUE(noOwnAtTop.CreateTree(1003, nullptr, FALSE));
  // Gate and Vault have the same device type. Gate lies directly under the top area and is
  // dropped, Vault lies under Hall and stays; Encoder, of another type, stays at the first level.
  EXPECT_EQ(CheckShape(noOwnAtTop), "Site .Encoder .Hall ..Dome ..Vault")
      << "own devices only below the first level";

  // The copies take their nodes from the main tree. Once that is cleared there is no first area to
  // copy, and CreateTree reports failure with an empty tree.
  tree->ClearNodes();
  TCheckBoxTree empty;
  EXPECT_FALSE(empty.CreateTree(1004, nullptr, FALSE));
  EXPECT_EQ(empty.topLevelItemCount(), 0);
}

TEST_F(CheckBoxTreeTest, ADialogOnTheTreeReturnsTheCheckedSets) {
  std::vector<CDeviceBase*> chosen;
  SelectionDialog dialog(kCopyAllNodes, chosen);
  dialog.show();
  TCheckBoxTree& t = dialog.tree;
  // Clicks 8 pixels in from the left edge of the item, where its box is drawn. The item must be
  // visible, because visualItemRect gives an empty rectangle for one hidden under a collapsed
  // parent.
  const auto clickBox = [&t](QTreeWidgetItem* item) {
    const QRect row = t.visualItemRect(item);
    QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, QPoint(row.left() + 8, row.center().y()));
  };
  QTreeWidgetItem* site = t.topLevelItem(0);
  QTreeWidgetItem* hall = site->child(2);
  clickBox(site);
  std::vector<CDeviceBase*> items;
  t.GetCheckedItems(items);
  EXPECT_EQ(Names(items), (QStringList{"Site", "Gate", "Channel Entrance", "Channel Drive",
                                       "Encoder", "Hall", "Dome", "Channel View", "Vault"}))
      << "checking the top node checks every node, top first";
  std::vector<CDeviceBase*> ipCams;
  t.GetCheckedIPCams(ipCams);
  EXPECT_EQ(Names(ipCams), QStringList{"Dome"}) << "found two levels down";

  // The second click on Site clears the whole tree, so that Dome is then the only device checked.
  clickBox(site);
  clickBox(hall->child(0));
  // GetItemCheck gives 1 for a partly checked node too; only checkState tells part from whole.
  EXPECT_EQ(t.GetItemCheck(hall), 1) << "ancestors follow";
  EXPECT_EQ(CheckShape(t), "Site~ .Gate ..Channel Entrance ..Channel Drive .Encoder .Hall~ "
                           "..Dome* ...Channel View* ..Vault")
      << "one of two devices: the area above shows a part checked";
  EXPECT_TRUE(hall->font(0).bold());
  clickBox(hall->child(1));
  EXPECT_EQ(hall->checkState(0), Qt::Checked) << "both of its devices";
  // Unchecks Vault and then Dome, so Hall goes from checked to partly checked to clear.
  clickBox(hall->child(1));
  clickBox(hall->child(0));
  EXPECT_EQ(CheckShape(t), "Site .Gate ..Channel Entrance ..Channel Drive .Encoder .Hall ..Dome "
                           "...Channel View ..Vault")
      << "nothing checked below: nothing above";
  // Dome is checked again to give both the picture and the OK button below something to show.
  clickBox(hall->child(0));
  const QImage picture = dialog.grab().toImage();
  EXPECT_TRUE(picture.save("check_box_tree.png"));

  QTest::mouseClick(dialog.buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // Site and Hall are only partly checked, yet they are handed over along with Dome and its
  // channel.
  EXPECT_EQ(Names(chosen), (QStringList{"Site", "Hall", "Dome", "Channel View"}));
  // Starts from the four chosen objects. The one checked camera, Channel View, is already among
  // them and is added again, which makes five.
  std::vector<CDeviceBase*> more = chosen;
  t.GetCheckedCameras(more);
  EXPECT_EQ(more.size(), 5u) << "the getters append";
}

// Every road that toggles a box (a click on it, the space key, the select key, the program)
// takes the subtree along and the nodes above show what is checked below them.
TEST_F(CheckBoxTreeTest, EveryRoadThatTogglesABoxDerivesTheNodesAbove) {
  // Each road flips one box by its own means, and the same sequence of steps and expected shapes
  // runs for all of them.
  const struct {
    const char* name;
    std::function<void(TCheckBoxTree&, QTreeWidgetItem*)> toggle;
  } roads[] = {
      {"a click on the box",
       [](TCheckBoxTree& t, QTreeWidgetItem* item) {
         const QRect row = t.visualItemRect(item);
         QTest::mouseClick(t.viewport(), Qt::LeftButton, {},
                           QPoint(row.left() + 8, row.center().y()));
       }},
      {"the space key",
       [](TCheckBoxTree& t, QTreeWidgetItem* item) {
         // The keys act on the current item, so it has to be made current first.
         t.setCurrentItem(item);
         QTest::keyClick(&t, Qt::Key_Space);
       }},
      {"the select key",
       [](TCheckBoxTree& t, QTreeWidgetItem* item) {
         t.setCurrentItem(item);
         QTest::keyClick(&t, Qt::Key_Select);
       }},
      {"the program",
       [](TCheckBoxTree& t, QTreeWidgetItem* item) {
         // CheckNode sets a state instead of flipping it, so the new one is worked out here. A
         // partly checked node reads as nonzero and is cleared, as the other roads do.
         t.CheckNode(item, t.GetItemCheck(item) == 0 ? 1 : 0);
       }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    std::vector<CDeviceBase*> chosen;
    SelectionDialog dialog(kCopyAllNodes, chosen);
    // The dialog's constructor has already filled the tree, so the rule takes effect only when
    // InitTree fills it again. It accepts every object, which gives a fully checked start.
    dialog.tree.SetCheckedAtStart([](const CDeviceBase&) { return true; });
    dialog.tree.InitTree();
    // Opens every level so that the click road finds a visible row for each item it uses.
    dialog.tree.expandAll();
    dialog.show();
    TCheckBoxTree& t = dialog.tree;
    t.setFocus();
    ASSERT_EQ(CheckShape(t), "Site* .Gate* ..Channel Entrance* ..Channel Drive* .Encoder* .Hall* "
                             "..Dome* ...Channel View* ..Vault*");
    QTreeWidgetItem* site = t.topLevelItem(0);
    QTreeWidgetItem* gate = site->child(0);
    QTreeWidgetItem* hall = site->child(2);
    // Clearing Gate clears its two channels. Site stays partly checked because Encoder and Hall
    // are still checked.
    road.toggle(t, gate);
    EXPECT_EQ(CheckShape(t), "Site~ .Gate ..Channel Entrance ..Channel Drive .Encoder* .Hall* "
                             "..Dome* ...Channel View* ..Vault*");
    // Channel View is Dome's only child, so Dome becomes clear with it, while Vault keeps Hall
    // partly checked.
    road.toggle(t, hall->child(0)->child(0));
    EXPECT_EQ(CheckShape(t), "Site~ .Gate ..Channel Entrance ..Channel Drive .Encoder* .Hall~ "
                             "..Dome ...Channel View ..Vault*");
    // Encoder and Vault are the last checked nodes; without them Hall and Site become clear,
    // though neither was toggled.
    road.toggle(t, site->child(1));
    road.toggle(t, hall->child(1));
    EXPECT_EQ(CheckShape(t), "Site .Gate ..Channel Entrance ..Channel Drive .Encoder .Hall "
                             "..Dome ...Channel View ..Vault");
    // One of Gate's two channels is checked, so the partial mark climbs through Gate to Site.
    road.toggle(t, gate->child(1));
    EXPECT_EQ(CheckShape(t), "Site~ .Gate~ ..Channel Entrance ..Channel Drive* .Encoder .Hall "
                             "..Dome ...Channel View ..Vault");
    // Site is partly checked through Drive alone. The toggle clears it and the channel below
    // rather than filling the rest.
    road.toggle(t, site);
    EXPECT_EQ(CheckShape(t), "Site .Gate ..Channel Entrance ..Channel Drive .Encoder .Hall "
                             "..Dome ...Channel View ..Vault")
        << "a partly checked node counts as checked";
    // From a clear state the same toggle checks the whole subtree, which brings back the starting
    // shape.
    road.toggle(t, site);
    EXPECT_EQ(CheckShape(t), "Site* .Gate* ..Channel Entrance* ..Channel Drive* .Encoder* .Hall* "
                             "..Dome* ...Channel View* ..Vault*");
  }
}

/*
 * Drives an auto-complete edit with simulated keys and mouse events and checks the list it opens,
 * the text it writes back and the tree item it selects. The fixture points the process-wide object
 * lookup at its own objects, and a test then attaches the control to a line edit or combo box.
 * Typing searches those objects together with the added candidates, arrow keys or a click copy an
 * entry into the field, and Enter turns a number in parentheses into a tree selection. Notices
 * pile up in the recording parent, so tests empty it with Take before the step they measure; timed
 * hiding runs on the fake clock.
 */
#include "WidgetTestSupport.h"

#include "device/DeviceBase.h"
#include "device/TreeNode.h"
#include "foundation/QStringPrinter.h"
#include "support/FakeClock.h"
#include "widgets/AutoCompleteEdit.h"
#include "widgets/AutoCompleteList.h"
#include "widgets/ControlWindow.h"
#include "widgets/WidgetMessages.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kEditId = 1300;

// A device reduced to what the two lookups read: the name is searched for the typed text, and the
// id is the number in a row such as CAM-7(12).
class TestObject : public CDeviceBase {
public:
  TestObject(const QString& name, unsigned long globalId) {
    m_data.DeviceName = name;
    m_data.GlobalID = globalId;
  }
};

// Members are destroyed in reverse order, so ace goes before parent, which deletes the edit it is
// attached to, and the clock outlives them both.
class AutoCompleteTest : public testing::Test {
protected:
  void SetUp() override {
    objects.push_back(std::make_unique<TestObject>("CAM-7", 12));
    objects.push_back(std::make_unique<TestObject>("Camera lobby", 13));
    for (auto& object : objects) {
      // The tree takes ownership of the node; the object just points at it, which is how a found
      // id leads to the item to select.
      auto* node = new TTreeNode(object->GetDeviceName());
      tree.addTopLevelItem(node);
      object->SetTreeItem(node);
    }
    // This match is case-sensitive, yet typing cam finds CAM-7 and not Camera lobby: the text
    // arrives here in upper case. The candidates are compared without regard to case, so Camera 1
    // and MyCam match as well.
    SetAutoCompleteObjects({[this](const QByteArray& text, std::vector<CDeviceBase*>* found) {
                              found->clear();
                              for (auto& object : objects)
                                if (object->GetDeviceName().toUtf8().contains(text))
                                  found->push_back(object.get());
                              return !found->empty();
                            },
                            [this](unsigned long id) -> CDeviceBase* {
                              for (auto& object : objects)
                                if (object->GetGlobalID() == id)
                                  return object.get();
                              return nullptr;
                            }});
    parent.setGeometry(100, 100, 300, 200);
    edit = new QLineEdit(&parent);
    edit->setGeometry(10, 10, 180, 24);
    SetDlgCtrlID(edit, kEditId);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  }
  // Both lambdas hold this, so they are replaced before the fixture goes away.
  void TearDown() override { SetAutoCompleteObjects({}); }

  // The list is fetched after SubclassWindow because an unattached control returns null for it, as
  // the end of the combo box test shows.
  void Attach(int mode, const QStringList& candidates) {
    ace.SubclassWindow(edit);
    ace.SetMode(mode);
    ace.AddSearchStrings(candidates);
    list = ace.GetList();
    ASSERT_NE(list, nullptr);
  }
  void Key(Qt::Key key) { QTest::keyClick(edit, key); }
  // A hidden list counts as empty, so comparing with expected rows also proves that the list is on
  // screen.
  QStringList Shown() const { return list->isVisible() ? list->DisplayList() : QStringList(); }
  // The first parameter tells what happened and the second which control it was, hence the id
  // given to the edit in SetUp.
  Message Notice(WPARAM code) { return {WM_ACEDIT_NOTIFY, code, kEditId}; }

  FakeClock clock;
  std::vector<std::unique_ptr<TestObject>> objects;
  QTreeWidget tree;
  RecordingParent parent;
  QLineEdit* edit = nullptr;
  CAutoCompleteEdit ace;
  CAutoCompleteList* list = nullptr;
};

// The search runs after each key, so three letters give three notices. Object hits are shown as
// name(id) and sorted among the plain candidates.
TEST_F(AutoCompleteTest, TypingShowsCacheHitsAndMatchingCandidatesSortedTogether) {
  Attach(CAutoCompleteEdit::kStandard, {"MyCam", "Door", "Camera 1"});
  EXPECT_EQ(ace.GetKind(), CAutoCompleteEdit::kEdit);
  QTest::keyClicks(edit, "cam");
  EXPECT_EQ(Shown(), QStringList({"CAM-7(12)", "Camera 1", "MyCam"}));
  EXPECT_EQ(parent.Take(), std::vector<Message>(3, Notice(kAcEditTextChanged)));
  // Directly under the edit, as wide as it, one row per entry.
  const QRect under(edit->mapToGlobal(QPoint(0, edit->height())),
                    QSize(180, 3 * list->GetItemHeight() + 2));
  // The 2 extra pixels are one above and one below the rows; the mouse test counts its rows from y
  // = 1 for the same reason.
  EXPECT_EQ(list->geometry(), under);
  SaveShot(list->grab().toImage(), "autocomplete-list");

  Key(Qt::Key_Backspace);
  Key(Qt::Key_Backspace);
  Key(Qt::Key_Backspace);
  EXPECT_FALSE(list->isVisible()) << "an empty text hides the list";
}

TEST_F(AutoCompleteTest, ArrowKeysWalkTheListWrappingAtTheEnds) {
  Attach(CAutoCompleteEdit::kStandard, {"MyCam", "Door", "Camera 1"});
  QTest::keyClicks(edit, "cam");
  // Drops the three typing notices, leaving the next Take with what Down alone posts.
  parent.Take();
  Key(Qt::Key_Down);
  EXPECT_EQ(edit->text(), "CAM-7(12)");
  EXPECT_EQ(edit->cursorPosition(), 9);
  // QLineEdit::setText clears this flag, so an entry written that way has to raise it again to
  // count as the user's edit.
  EXPECT_TRUE(edit->isModified());
  EXPECT_EQ(parent.Take(),
            (std::vector<Message>{Notice(kAcEditTextChanged), Notice(kAcEditEntryTaken)}));
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  EXPECT_EQ(edit->text(), "MyCam");
  Key(Qt::Key_Down);
  EXPECT_EQ(edit->text(), "CAM-7(12)") << "past the last entry: the first";
  Key(Qt::Key_Up);
  EXPECT_EQ(edit->text(), "MyCam") << "before the first: the last";
  Key(Qt::Key_Home);
  EXPECT_EQ(edit->text(), "CAM-7(12)");
  Key(Qt::Key_End);
  EXPECT_EQ(edit->text(), "MyCam");
  EXPECT_TRUE(list->isVisible()) << "walking does not search again";
  // A new search for MyCam would leave one row; three rows mean the list still holds the matches
  // of cam.
  EXPECT_EQ(list->DisplayList().size(), 3);
}

TEST_F(AutoCompleteTest, PageDownStopsAtTheLastEntryAndScrollsItIntoView) {
  QStringList many;
  // Two digits with a leading zero make the sorted order equal the numeric order, so "Cam 07" is
  // index 7.
  for (int i = 0; i < 12; ++i)
    many << QString("Cam %1").arg(i, 2, 10, QChar('0'));
  Attach(CAutoCompleteEdit::kStandard, many);
  // The trailing blank keeps CAM-7 and Camera lobby out, leaving exactly the twelve candidates.
  QTest::keyClicks(edit, "Cam ");
  ASSERT_EQ(list->GetVisibleRows(), 8);
  EXPECT_TRUE(list->GetScrollBar()->isVisible());
  Key(Qt::Key_PageDown);
  EXPECT_EQ(edit->text(), "Cam 07");
  // From 7 a page of 8 would reach 15, so it stops at 11, and the top row becomes 11 - 8 + 1 = 4.
  // PageUp then goes to 11 - 8 = 3, which lies above the top row and pulls it to 3.
  Key(Qt::Key_PageDown);
  EXPECT_EQ(edit->text(), "Cam 11");
  EXPECT_EQ(list->GetTopIndex(), 4);
  SaveShot(list->grab().toImage(), "autocomplete-scrolled");
  Key(Qt::Key_PageDown);
  EXPECT_EQ(edit->text(), "Cam 11") << "no wrap";
  Key(Qt::Key_PageUp);
  EXPECT_EQ(edit->text(), "Cam 03");
  EXPECT_EQ(list->GetTopIndex(), 3);
}

TEST_F(AutoCompleteTest, EnterTakesTheEntryOrTheOwnTextAndSelectsTheObject) {
  Attach(CAutoCompleteEdit::kStandard, {"Door"});
  // Setting the text from code opens no list, so Enter falls back on the text itself. The number
  // decides, not the name: "Lobby" is not what object 13 is called.
  edit->setText("Lobby (13)");
  EXPECT_FALSE(list->isVisible());
  Key(Qt::Key_Return);
  EXPECT_EQ(tree.currentItem(), objects[1]->GetTreeItem()) << "the control's own text";

  // The selection from the step before is kept on purpose: it would change if either of the next
  // two texts selected something.
  edit->setText("Door");
  Key(Qt::Key_Return);
  EXPECT_EQ(tree.currentItem(), objects[1]->GetTreeItem()) << "no number: nothing";
  edit->setText("Gate(99)");
  Key(Qt::Key_Return);
  EXPECT_EQ(tree.currentItem(), objects[1]->GetTreeItem()) << "no such object: nothing";

  edit->clear();
  QTest::keyClicks(edit, "CAM");
  Key(Qt::Key_Down);
  ASSERT_TRUE(list->isVisible());
  // Escape closes the list but still selects the object of the entry the arrows had reached.
  Key(Qt::Key_Escape);
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(tree.currentItem(), objects[0]->GetTreeItem()) << "the navigated entry CAM-7(12)";
}

// Index 2 was valid among four matches and is past the end once a single one is left. Enter must
// check it against the current matches and otherwise use the edit's text.
TEST_F(AutoCompleteTest, ANavigatedIndexThatTheMatchesNoLongerHoldIsNotUsed) {
  Attach(CAutoCompleteEdit::kStandard, {"MyCam", "MyCamera(13)", "Camera 1"});
  QTest::keyClicks(edit, "cam");
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  ASSERT_EQ(edit->text(), "MyCam");
  ASSERT_EQ(list->GetNavigatedIndex(), 2);
  QTest::keyClicks(edit, "e"); // "MyCame": one match left
  ASSERT_EQ(Shown(), QStringList({"MyCamera(13)"}));
  Key(Qt::Key_Return);
  EXPECT_EQ(tree.currentItem(), nullptr) << "MyCame itself names no object";
}

TEST_F(AutoCompleteTest, WithBit16ANavigationKeyOnAnEmptyTextShowsEveryCandidate) {
  Attach(CAutoCompleteEdit::kShowAllOnKey, {"Door", "Camera 1"});
  EXPECT_EQ(ace.GetMode(), CAutoCompleteEdit::kShowAllOnKey | CAutoCompleteEdit::kStandard);
  // On an empty text the first Down just opens the list; the second one takes the first row. The
  // device objects are not listed, since nothing was searched.
  Key(Qt::Key_Down);
  EXPECT_EQ(Shown(), QStringList({"Camera 1", "Door"}));
  Key(Qt::Key_Down);
  EXPECT_EQ(edit->text(), "Camera 1");
}

TEST_F(AutoCompleteTest, MouseMovesSelectRowsAndAClickTakesOne) {
  Attach(CAutoCompleteEdit::kStandard, {"MyCam", "Door", "Camera 1"});
  QTest::keyClicks(edit, "cam");
  parent.Take();
  const int h = list->GetItemHeight();
  // The middle of row 1; the click below goes to the middle of row 2, which is MyCam.
  HoverAt(list, QPoint(40, 1 + h + h / 2));
  EXPECT_EQ(list->GetSelectedRow(), 1);
  SaveShot(list->grab().toImage(), "autocomplete-hover");
  QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(40, 1 + 2 * h + h / 2));
  EXPECT_EQ(edit->text(), "MyCam");
  EXPECT_EQ(parent.Take(),
            (std::vector<Message>{Notice(kAcEditTextChanged), Notice(kAcEditEntryTaken)}));
  EXPECT_TRUE(list->isVisible()) << "the choice stays in sight a moment";
  clock.Advance(CAutoCompleteList::kHideAfterClickMs);
  EXPECT_FALSE(list->isVisible());
}

TEST_F(AutoCompleteTest, MovingTheDialogHidesTheList) {
  Attach(CAutoCompleteEdit::kStandard, {"Camera 1"});
  QTest::keyClicks(edit, "cam");
  // Time alone does not close the list while the parent stays where it is, so the hiding below is
  // due to the move.
  clock.Advance(400);
  EXPECT_TRUE(list->isVisible());
  parent.move(parent.pos() + QPoint(15, 0));
  clock.Advance(CAutoCompleteList::kParentWatchMs);
  EXPECT_FALSE(list->isVisible());
  // The text came still matches Camera 1, so this search gives the list a row to show before the
  // resize.
  QTest::keyClicks(edit, "e");
  parent.resize(320, 200);
  clock.Advance(CAutoCompleteList::kParentWatchMs);
  EXPECT_FALSE(list->isVisible()) << "resizing too";
}

TEST_F(AutoCompleteTest, TheSizeGivenWithTheGripIsKept) {
  Attach(CAutoCompleteEdit::kStandard, {"MyCam", "Door", "Camera 1"});
  QTest::keyClicks(edit, "cam");
  const QRect grip = list->GripRect();
  const QSize before = list->size();
  QTest::mousePress(list, Qt::LeftButton, {}, grip.center());
  QTest::mouseMove(list, grip.center() + QPoint(60, 40));
  QTest::mouseRelease(list, Qt::LeftButton, {}, grip.center() + QPoint(60, 40));
  EXPECT_EQ(list->size(), before + QSize(60, 40));
  // The lookup now matches a single C, which both device names contain; with MyCam and Camera 1
  // that makes four rows, in a list that keeps its dragged size.
  Key(Qt::Key_Backspace);
  Key(Qt::Key_Backspace); // "c": another search
  ASSERT_TRUE(list->isVisible());
  EXPECT_EQ(list->size(), before + QSize(60, 40));
  EXPECT_EQ(list->DisplayList().size(), 4);

  QTest::mousePress(list, Qt::LeftButton, {}, list->GripRect().center());
  QTest::mouseMove(list, list->GripRect().center() - QPoint(500, 500));
  QTest::mouseRelease(list, Qt::LeftButton, {}, list->GripRect().center());
  EXPECT_EQ(list->size(), list->MinTrackSize()) << "never narrower than the edit";
  EXPECT_EQ(list->width(), 180);
}

// With blank and comma as separators, the word at the caret in "x, ap" is "ap"; taking an entry
// replaces that word and selects it. In "x, apple" the word around index 4 starts at 3, and the
// first separator right of 0 is the comma at 1.
TEST_F(AutoCompleteTest, SeparationModeCompletesTheWordAtTheCaret) {
  Attach(CAutoCompleteEdit::kSeparation, {"apple", "apricot", "banana"});
  ace.SetSeparator(" ,");
  QTest::keyClicks(edit, "x, ap");
  EXPECT_EQ(Shown(), QStringList({"apple", "apricot"}));
  Key(Qt::Key_Down);
  EXPECT_EQ(edit->text(), "x, apple");
  EXPECT_EQ(edit->selectedText(), "apple");
  EXPECT_EQ(ace.FindSepLeftPos(4, false), 3);
  EXPECT_EQ(ace.FindSepRightPos(0), 1);
}

TEST_F(AutoCompleteTest, FileSystemModeCompletesPathsFromTheTypedFolder) {
  QTemporaryDir dir;
  QDir(dir.path()).mkdir("alpha");
  // The dot file must stay out; the files-only list further down shows this best, as no typed text
  // filters it.
  for (const char* name : {"alpine.txt", "beta.txt", ".alhidden"}) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  Attach(CAutoCompleteEdit::kFileSystem, {});
  // A text ending in a separator makes the control read that folder at once, without a key being
  // typed.
  edit->setText(dir.path() + "/");
  EXPECT_EQ(ace.GetLastFolder(), dir.path() + "/");
  QTest::keyClicks(edit, "al");
  EXPECT_EQ(Shown(), QStringList({dir.path() + "/alpha/", dir.path() + "/alpine.txt"}));
  Key(Qt::Key_Down);
  EXPECT_EQ(edit->text(), dir.path() + "/alpha") << "the folder's trailing separator goes";

  CAutoCompleteEdit folders;
  QLineEdit other(&parent);
  folders.SubclassWindow(&other);
  folders.SetMode(CAutoCompleteEdit::kStartFolder | CAutoCompleteEdit::kFoldersOnly);
  // With a start folder the entries are bare names instead of full paths.
  folders.SetStartDirectory(dir.path() + "/");
  EXPECT_EQ(folders.GetList()->SearchList(), QStringList({"alpha/"}));
  folders.SetMode(CAutoCompleteEdit::kStartFolder | CAutoCompleteEdit::kFilesOnly);
  // Reading a folder that is already loaded is skipped, even though the mode has changed.
  // RemoveSearchAll also forgets the folder, so the next read applies the files-only mode.
  folders.ReadDirectory(dir.path() + "/");
  EXPECT_EQ(folders.GetList()->SearchList(), QStringList({"alpha/"})) << "the same folder again";
  folders.RemoveSearchAll();
  folders.ReadDirectory(dir.path() + "/");
  EXPECT_EQ(folders.GetList()->SearchList(), QStringList({"alpine.txt", "beta.txt"}));
  QTest::keyClicks(&other, "ta");
  EXPECT_EQ(folders.GetList()->DisplayList(), QStringList({"beta.txt"}));
}

TEST_F(AutoCompleteTest, AComboBoxTakesTheEntryAsItsResult) {
  auto* combo = new QComboBox(&parent);
  combo->setEditable(true);
  combo->setGeometry(10, 50, 180, 24);
  SetDlgCtrlID(combo, 1301);
  ace.SubclassWindow(combo);
  ace.SetMode(CAutoCompleteEdit::kStandard);
  ace.AddSearchStrings({"Door"});
  EXPECT_EQ(ace.GetKind(), CAutoCompleteEdit::kComboBox);
  EXPECT_EQ(ace.AddString("first"), 0);
  EXPECT_EQ(ace.FindString(-1, "FI"), 0);
  // QComboBox makes the first item added to an empty box current and shows its text, which would
  // otherwise precede the typed letters.
  combo->clearEditText();
  QTest::keyClicks(combo, "CA");
  ASSERT_EQ(ace.GetList()->DisplayList(), QStringList({"CAM-7(12)"}));
  // In the plain edit Down leaves the tree alone until Enter or Escape; a combo box selects the
  // object straight away.
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(combo->currentText(), "CAM-7(12)");
  EXPECT_EQ(tree.currentItem(), objects[0]->GetTreeItem()) << "taken at once";
  EXPECT_EQ(parent.Take().back(), (Message{WM_ACEDIT_NOTIFY, kAcEditEntryTaken, 1301}));

  // Without a window the calls that return an index give -1, and candidates are dropped.
  CAutoCompleteEdit plain;
  EXPECT_EQ(plain.AddString("x"), -1);
  EXPECT_EQ(plain.GetCurSel(), -1);
  plain.AddSearchString("ignored"); // dormant: nothing happens
  EXPECT_EQ(plain.GetList(), nullptr);
}

} // namespace

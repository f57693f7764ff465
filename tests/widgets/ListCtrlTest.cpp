/*
 * Tests the report lists: how cells compare, sorting by header clicks, the check-all box in the
 * header, saved column widths and cell background colours. Input goes through real mouse and key
 * events on the viewports, and results are read back from cell texts, header state, painted pixels
 * and the messages that a recording parent collects. Taking those messages also empties the
 * record, so a test takes them once after its setup and then sees just what the next step posted.
 * Both fixtures show the parent first, because clicks and pixel checks need a laid-out list.
 */
#include "WidgetTestSupport.h"
#include "foundation/QStringPrinter.h"

#include "platform/SettingsStore.h"
#include "widgets/CheckHeadCtrl.h"
#include "widgets/CheckListCtrl.h"
#include "widgets/ControlWindow.h"
#include "widgets/ListCellCompare.h"
#include "widgets/SkinTheme.h"
#include "widgets/SortHeaderCtrl.h"
#include "widgets/SortListCtrl.h"
#include "widgets/WidgetMessages.h"

#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Serves twice: as the id carried in the posted messages and, written as text, as the entry name
// under which the column widths are stored.
constexpr int kListId = 1144;

// Reads the rows from top to bottom as they stand now, so the result shows the order after a sort.
QStringList Column(const ReportListCtrl& list, int column) {
  QStringList texts;
  for (int row = 0; row < list.GetItemCount(); ++row)
    texts << list.GetItemText(row, column);
  return texts;
}

// The position is relative to the viewport and so allows for a scrolled header.
QPoint SectionCentre(QHeaderView* header, int section) {
  return QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                header->height() / 2);
}

// A header view is a scroll area and takes its mouse input on the viewport, so the click is sent
// there and not to the header itself.
void ClickHeader(ReportListCtrl* list, int section) {
  QHeaderView* header = list->header();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, SectionCentre(header, section));
}

// Clicks the check box of a row where the style draws it.
void ClickCheckBox(ReportListCtrl* list, int row) {
  QStyleOptionViewItem option;
  option.initFrom(list);
  option.rect = list->visualItemRect(list->topLevelItem(row));
  // The item's rectangle spans the whole row; it is cut to the first column so that the style
  // places the box inside that cell.
  option.rect.setWidth(list->columnWidth(0));
  // Without this feature the style would reserve no room for a check box and the rectangle would
  // be empty.
  option.features = QStyleOptionViewItem::HasCheckIndicator;
  const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
}

TEST(ListCellCompare, OrdersAddressesNumbersDatesAndText) {
  struct Case {
    int column;
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {3, "9.0.0.1", "10.0.0.1", -1},
      {3, "10.0.0.1", "192.168.1.2", -1},
      {3, "192.168.1.2", "192.168.1.2", 0},
      {3, "256.0.0.1", "1.0.0.1", -1}, // parts modulo 256
      {3, "10.0.1", "10.0.0.9", 1},
      {1, "12", "9", 1},
      {1, "9", "12", -1},
      {1, "", "3", -1},
      {1, "a12", "a9", -1},
      {1, "05/03/2012", "01/04/2011", 1},
      {1, "01/04/2011", "05/03/2012", -1},
      {1, "02/03/2012", "01/04/2012", -1}, // month first
      {1, "02/03/2012", "01/03/2012", 1},
      {1, "Beta", "Beta", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareListCells(c.column, c.a, c.b), c.expected) << c.a << " vs " << c.b;
  // The first part lands in the highest byte: 192 is C0, 168 is A8, then 01 and 02. Comparing
  // these numbers unsigned gives the address order.
  EXPECT_EQ(ListCellIpNumber("192.168.1.2"), 0xC0A80102u);
}

// The three rows are out of order both by date and by address, so a sort on either column visibly
// moves them. The list is a child of the recording parent, which receives its messages.
class SortListTest : public testing::Test {
protected:
  void SetUp() override {
    list = new CSortListCtrl(&parent);
    SetDlgCtrlID(list, kListId);
    list->setGeometry(0, 0, 400, 200);
    ASSERT_TRUE(list->SetHeadings("No.,40;Name,80;Date,90;IP,110"));
    list->AddItem("1", "Door", "05/03/2012", "192.168.1.2");
    list->AddItem("2", "camera", "01/04/2011", "9.0.0.1");
    list->AddItem("3", "Lobby", "17/08/2011", "10.0.0.1");
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  }
  RecordingParent parent;
  CSortListCtrl* list = nullptr;
};

TEST_F(SortListTest, HeadingsMakeOneColumnPerPair) {
  EXPECT_EQ(list->GetColumnCount(), 4);
  EXPECT_EQ(list->GetColumnWidth(3), 110);
  EXPECT_EQ(list->headerItem()->text(1), "Name");
  CSortListCtrl one, none;
  EXPECT_TRUE(one.SetHeadings("Name,100"));
  EXPECT_EQ(one.GetColumnCount(), 1);
  // A heading without a width still returns true but makes no column, so the column count has to
  // be checked as well.
  EXPECT_TRUE(none.SetHeadings("Name"));
  EXPECT_EQ(none.GetColumnCount(), 0);
}

TEST_F(SortListTest, HeaderClicksSortAndRenumber) {
  ClickHeader(list, 3);
  EXPECT_EQ(Column(*list, 3), QStringList({"9.0.0.1", "10.0.0.1", "192.168.1.2"}));
  // The rows now on top were numbered 2, 3 and 1 before the sort; the first column is rewritten so
  // that it counts from the top again.
  EXPECT_EQ(Column(*list, 0), QStringList({"1", "2", "3"}));
  EXPECT_EQ(list->GetSortHeader()->GetSortColumn(), 3);
  EXPECT_TRUE(list->GetSortHeader()->IsAscending());

  ClickHeader(list, 3);
  EXPECT_EQ(Column(*list, 3), QStringList({"192.168.1.2", "10.0.0.1", "9.0.0.1"}));
  EXPECT_FALSE(list->GetSortHeader()->IsAscending()) << "the same column again: descending";

  ClickHeader(list, 2);
  // Compared as text, 05/03/2012 would come before 17/08/2011; the year decides first.
  EXPECT_EQ(Column(*list, 2), QStringList({"01/04/2011", "17/08/2011", "05/03/2012"}));
  EXPECT_TRUE(list->IsAscending()) << "another column: ascending";
  EXPECT_EQ(Column(*list, 0), QStringList({"1", "2", "3"}));

  // The click leaves the earlier sort in place, so the sort column is still 2.
  ClickHeader(list, 0);
  EXPECT_EQ(list->GetSortColumn(), 2) << "the first column never sorts";
  SaveShot(parent.grab().toImage(), "sortlist");
}

TEST_F(SortListTest, NumbersSortAsNumbersAndTheUserValueTravelsWithItsRow) {
  list->DeleteAllItems();
  for (const char* n : {"12", "9", "100"}) {
    const int row = list->AddItem("", n);
    // The row returned by AddItem is used at once, because a later sort would make the index point
    // at another row.
    ASSERT_TRUE(list->SetItemData(row, UINT_PTR(QByteArray(n).toInt())));
  }
  // Text order would be 100, 12, 9. The user values equal the shown numbers, so a value left
  // behind by its row would be noticed.
  list->SortColumn(1, true);
  EXPECT_EQ(Column(*list, 1), QStringList({"9", "12", "100"}));
  EXPECT_EQ(list->GetItemData(0), 9u);
  EXPECT_EQ(list->GetItemData(2), 100u);
  // Row 7 does not exist: setting fails and reading gives 0, which cannot be told from a stored 0.
  EXPECT_FALSE(list->SetItemData(7, 1));
  EXPECT_EQ(list->GetItemData(7), 0u);
  EXPECT_TRUE(list->SetItemText(1, 1, "x"));
  EXPECT_FALSE(list->SetItemText(1, 9, "x"));
}

TEST_F(SortListTest, CheckAllHeaderTicksEveryRowAndFollowsTheRows) {
  list->InitHeaderCheckBox();
  CCheckHeadCtrl* header = list->GetHeaderCtrl();
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageEmpty);
  // Drops whatever the setup posted, so that the counts below start from nothing.
  parent.Take();

  ClickHeader(list, 0);
  for (int row = 0; row < 3; ++row)
    EXPECT_TRUE(list->GetCheck(row));
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageTicked);
  std::vector<Message> messages = parent.Take();
  // Each row ticked by the header posts its own message, whose last value says whether all rows
  // are ticked at that moment. With three rows the first message says FALSE (1 of 3) and the last
  // TRUE (3 of 3).
  ASSERT_EQ(messages.size(), 3u) << "one per row that changed";
  EXPECT_EQ(messages.back(), (Message{WM_LIST_CHECKALL_STATE, kListId, TRUE}));
  EXPECT_EQ(messages.front(), (Message{WM_LIST_CHECKALL_STATE, kListId, FALSE}));
  SaveShot(parent.grab().toImage(), "sortlist-checked");

  ClickCheckBox(list, 1);
  EXPECT_FALSE(list->GetCheck(1));
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImagePartly);
  EXPECT_EQ(parent.Take(), (std::vector<Message>{{WM_LIST_CHECKALL_STATE, kListId, FALSE}}));

  // The space key acts on the current row, so that has to be set first.
  list->setCurrentItem(list->topLevelItem(1));
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_TRUE(list->GetCheck(1));
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageTicked);
  EXPECT_EQ(parent.Take(), (std::vector<Message>{{WM_LIST_CHECKALL_STATE, kListId, TRUE}}));

  // All rows are ticked at this point, so the click clears them instead of ticking them.
  ClickHeader(list, 0);
  EXPECT_FALSE(list->GetCheck(0));
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageEmpty);
}

// Check boxes on the rows alone do not turn on the check-all feature: ticking a row posts nothing,
// and a click on the first heading leaves the other rows as they were.
TEST_F(SortListTest, WithoutTheCheckAllHeaderNothingIsPosted) {
  list->SetCheckBoxes(TRUE);
  list->SetCheck(0, TRUE);
  ClickHeader(list, 0);
  EXPECT_TRUE(parent.Take().empty());
  EXPECT_FALSE(list->GetCheck(1));
}

// Builds a stored width record: 32-bit little-endian numbers, the column count first and then one
// width per column. Widths({4, 20, 30, 40, 50}) is thus 20 bytes long and begins 04 00 00 00,
// whatever the byte order of the machine.
QByteArray Widths(std::initializer_list<qint32> values) {
  QByteArray bytes;
  for (qint32 v : values) {
    char le[4];
    qToLittleEndian(v, le);
    bytes.append(le, 4);
  }
  return bytes;
}

TEST_F(SortListTest, ColumnWidthsComeFromTheProfileWhenTheCountMatches) {
  const QString entry = QString::number(kListId);
  SettingsStore::WriteProfileBinary("ListCtrls", entry, Widths({4, 20, 30, 40, 50}));
  list->LoadColumnInfo(4);
  EXPECT_EQ(list->GetColumnWidth(0), 20);
  EXPECT_EQ(list->GetColumnWidth(3), 50);

  // In turn: a count that differs from the list's, a count of 4 with just two widths behind it, a
  // record shorter than one number, and an empty one. Each has to be refused, leaving the width of
  // 20 loaded before.
  const QByteArray damaged[] = {Widths({3, 1, 2, 3}), Widths({4, 7, 7}), QByteArray("\x04", 1),
                                QByteArray()};
  for (const QByteArray& value : damaged) {
    SettingsStore::WriteProfileBinary("ListCtrls", entry, value);
    list->LoadColumnInfo(4);
    EXPECT_EQ(list->GetColumnWidth(0), 20) << value.toHex().constData();
  }

  list->SetColumnWidth(1, 77);
  list->SaveColumnInfo();
  QByteArray saved;
  ASSERT_TRUE(SettingsStore::GetProfileBinary("ListCtrls", entry, &saved));
  EXPECT_EQ(saved, Widths({4, 20, 77, 40, 50}));
  // The settings outlive the list, so the entry is removed to keep it from reaching another test
  // that uses the same id.
  SettingsStore::remove("ListCtrls/" + entry);
}

// Four rows, with an untitled first column 30 pixels wide for the check boxes. The last column
// gets no text, so its pixels show the background.
class CheckListTest : public testing::Test {
protected:
  void SetUp() override {
    list = new CCheckListCtrl(&parent);
    SetDlgCtrlID(list, 1296);
    list->setGeometry(0, 0, 300, 200);
    ASSERT_TRUE(list->SetHeadings(",30;Disk,80;Size,90"));
    for (int row = 0; row < 4; ++row) {
      list->InsertItem(row, "");
      list->SetItemText(row, 1, QString("Disk %1").arg(row));
    }
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  }
  // Samples 3 pixels in from the right edge at mid-height, away from the check box and the
  // left-aligned text, so that the colour read is the cell's background.
  QColor CellPixel(int row, int column) {
    const QRect cell = list->visualRect(list->model()->index(row, column));
    return list->viewport()->grab().toImage().pixelColor(cell.right() - 3, cell.center().y());
  }
  RecordingParent parent;
  CCheckListCtrl* list = nullptr;
};

TEST_F(CheckListTest, AlternateRowsColourEvenAndOddRows) {
  // The first colour goes to rows 1 and 3, the second to rows 0 and 2. As a COLORREF has blue in
  // its high byte, 0xCAC5C2 is painted as red C2, green C5, blue CA.
  list->SetAlternateRowColors(0xCAC5C2, 0xEAE8E5);
  EXPECT_EQ(list->CellBackground(0, 1), 0xEAE8E5u);
  EXPECT_EQ(list->CellBackground(1, 1), 0xCAC5C2u);
  EXPECT_EQ(CellPixel(2, 2), QColor(0xE5, 0xE8, 0xEA));
  EXPECT_EQ(CellPixel(1, 2), QColor(0xC2, 0xC5, 0xCA));
  EXPECT_EQ(CellPixel(1, 0), QColor(0xC2, 0xC5, 0xCA)) << "the check-box column too";
  list->InitHeaderCheckBox();
  list->SetCheck(2, TRUE);
  SaveShot(parent.grab().toImage(), "checklist");
}

// Adds the colour sources from weakest to strongest and checks the same cells after each:
// checkerboard, alternate rows, column, row, cell. The earlier ones stay set underneath, so
// removing a stronger one uncovers the next.
TEST_F(CheckListTest, CellRowColumnAlternateAndCheckerboardTakeTurns) {
  EXPECT_FALSE(list->CellBackground(0, 0).has_value());
  list->SetCheckerboard(RGB(1, 1, 1), RGB(2, 2, 2));
  // Row plus column decides the checkerboard colour: 1 + 1 is even and gets the first, 1 + 2 is
  // odd and gets the second.
  EXPECT_EQ(list->CellBackground(1, 1), RGB(1, 1, 1));
  EXPECT_EQ(list->CellBackground(1, 2), RGB(2, 2, 2));
  list->SetAlternateRowColors(RGB(3, 3, 3), RGB(4, 4, 4));
  EXPECT_EQ(list->CellBackground(1, 1), RGB(3, 3, 3)) << "alternate rows over the checkerboard";
  list->AddColumnColor(2, RGB(5, 5, 5));
  EXPECT_EQ(list->CellBackground(1, 2), RGB(5, 5, 5));
  list->AddRowColor(1, RGB(6, 6, 6));
  EXPECT_EQ(list->CellBackground(1, 2), RGB(6, 6, 6));
  list->AddCellColor(1, 2, RGB(7, 7, 7));
  list->AddCellColor(1, 2, RGB(8, 8, 8));
  EXPECT_EQ(list->CellBackground(1, 2), RGB(7, 7, 7)) << "the first entry wins";
  // Removes both entries for the cell; otherwise the second one, RGB(8, 8, 8), would show now.
  list->RemoveCellColor(1, 2);
  EXPECT_EQ(list->CellBackground(1, 2), RGB(6, 6, 6));
  list->SetContrastText(TRUE);
  // Worked part by part: the bright 200 and 240 each become 20, and the dark 20 becomes 200.
  EXPECT_EQ(CCheckListCtrl::ContrastColor(RGB(200, 240, 20)), RGB(20, 20, 200));
  list->ClearColors();
  EXPECT_FALSE(list->CellBackground(1, 2).has_value());
}

TEST_F(CheckListTest, RowColoursFollowTheirRows) {
  list->AddRowColor(1, RGB(1, 0, 0));
  list->AddCellColor(2, 1, RGB(2, 0, 0));
  list->AddColumnColor(2, RGB(3, 0, 0));
  // Inserting at 1 moves the colours at and below that index down by one: the row colour goes from
  // 1 to 2 and the cell colour from (2, 1) to (3, 1).
  list->InsertItem(1, "new");
  EXPECT_FALSE(list->CellBackground(1, 0).has_value()) << "the new row has no colour";
  EXPECT_EQ(list->CellBackground(2, 0), RGB(1, 0, 0));
  EXPECT_EQ(list->CellBackground(3, 1), RGB(2, 0, 0));
  // Deleting row 2 takes its row colour along and moves the cell colour back up to (2, 1).
  list->DeleteItem(2);
  EXPECT_EQ(list->CellBackground(2, 1), RGB(2, 0, 0));
  EXPECT_EQ(list->CellBackground(2, 0), std::nullopt);
  list->DeleteAllItems();
  list->InsertItem(0, "");
  list->InsertItem(1, "");
  // Column 2 had a colour too, so this cell shows that column colours are dropped as well as those
  // of rows and cells.
  EXPECT_FALSE(list->CellBackground(1, 2).has_value()) << "deleting all rows empties every table";
}

TEST_F(CheckListTest, CheckAllHeaderWorksHereToo) {
  list->InitHeaderCheckBox();
  parent.Take();
  ClickHeader(list, 0);
  EXPECT_EQ(list->GetHeaderCtrl()->GetCheckImage(), CCheckHeadCtrl::kImageTicked);
  EXPECT_EQ(parent.Take().back(), (Message{WM_LIST_CHECKALL_STATE, 1296, TRUE}));
  // A tick changed by code is reported just like one changed by a click.
  list->SetCheck(3, FALSE);
  EXPECT_EQ(parent.Take(), (std::vector<Message>{{WM_LIST_CHECKALL_STATE, 1296, FALSE}}));
}

} // namespace

namespace {

// The check-all box shows the rows as they are: a row added unticked or a ticked row deleted
// changes it as a tick does; an empty list is not "all ticked".
TEST_F(CheckListTest, CheckAllHeaderFollowsAddedAndDeletedRows) {
  list->InitHeaderCheckBox();
  CCheckHeadCtrl* header = list->GetHeaderCtrl();
  ClickHeader(list, 0);
  ASSERT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageTicked);
  // The new row comes in unticked, which by itself has to turn the full tick into the partly mark.
  list->InsertItem(4, "");
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImagePartly) << "4 of 5";
  SaveShot(parent.grab().toImage(), "checklist-four-of-five");
  ClickCheckBox(list, 4);
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageTicked);
  ClickCheckBox(list, 1);
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImagePartly);
  // Row 1 is the one unticked row, so with it gone the remaining four are all ticked although no
  // tick has changed.
  list->DeleteItem(1);
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageTicked) << "the unticked row went";
  list->DeleteItem(0);
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageTicked);
  list->DeleteAllItems();
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageEmpty);
  list->InsertItem(0, "");
  list->SetCheck(0, TRUE);
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageTicked);
}

// A dialog that fills its list afresh with the tree's own calls (clear, take, add) leaves the
// check-all box telling the rows it shows, not those it had.
TEST_F(CheckListTest, CheckAllBoxFollowsRowsThatComeAndGoByTheTreesOwnCalls) {
  list->InitHeaderCheckBox();
  CCheckHeadCtrl* header = list->GetHeaderCtrl();
  ClickHeader(list, 0);
  ASSERT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageTicked);
  list->clear();
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageEmpty);
  // The rows before the clear were all ticked; none of that may carry over to the new ones.
  for (int row = 0; row < 4; ++row)
    list->InsertItem(row, "");
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageEmpty) << "no row is ticked";
  for (int row = 0; row < 4; ++row)
    ClickCheckBox(list, row);
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageTicked);
  // Taking an item out of the tree hands it to the caller, who has to delete it.
  delete list->takeTopLevelItem(3);
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageTicked);
  auto* unticked = new QTreeWidgetItem;
  // The state is set before the item joins the tree, so the header has to learn of it from the
  // added row and not from a change of tick.
  unticked->setCheckState(0, Qt::Unchecked);
  list->addTopLevelItem(unticked);
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImagePartly);
  delete list->takeTopLevelItem(3);
  auto* ticked = new QTreeWidgetItem;
  ticked->setCheckState(0, Qt::Checked);
  list->addTopLevelItem(ticked);
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageTicked);
  delete list->takeTopLevelItem(3);
  // Three ticked rows are left, so this click finds all of them ticked and clears them.
  ClickHeader(list, 0);
  for (int row = 0; row < list->GetItemCount(); ++row)
    EXPECT_FALSE(list->GetCheck(row)) << row;
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageEmpty);
}

} // namespace

namespace {

// On the program's theme and in a window whose own colour is a bright blue (the main window's),
// the check-all box tells all, some or no ticked rows, by state and by its picture, looking like
// the rows' boxes; a click on it ticks every row unless all were ticked, then clears them; and
// the header beyond the last column is an empty header, not the window's blue.
TEST_F(CheckListTest, CheckAllBoxTellsAllSomeOrNoneAndLooksLikeTheRows) {
  // The theme comes first, since the pixel counts below depend on the style that draws the boxes.
  ApplySkinTheme();
  QPalette blue = parent.palette();
  blue.setColor(QPalette::Window, QColor(69, 106, 187));
  parent.setPalette(blue);
  list->InitHeaderCheckBox();
  CCheckHeadCtrl* header = list->GetHeaderCtrl();
  // Worked out once and used for both clicks and pixel counts, which holds as long as the header
  // is neither scrolled nor resized.
  const QRect box = header->CheckBoxRect();
  ASSERT_TRUE(header->viewport()->rect().contains(box));
  // Grabs the header afresh on each call, so a count tells the box as it is drawn at that moment.
  const auto headerMarks = [&] { return MarksIn(header->viewport()->grab().toImage(), box); };
  const auto clickBox = [&] {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, box.center());
  };

  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageEmpty);
  Marks none = headerMarks();
  EXPECT_GT(none.light, 12) << "the edge of the empty box";
  EXPECT_EQ(none.accent, 0);
  SaveShot(parent.grab().toImage(), "checkall-none");

  ClickCheckBox(list, 2);
  ASSERT_TRUE(list->GetCheck(2));
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImagePartly);
  const Marks partly = headerMarks();
  EXPECT_GT(partly.accent, 6) << "a partly ticked box is marked";
  SaveShot(parent.grab().toImage(), "checkall-partly");

  clickBox();
  for (int row = 0; row < list->GetItemCount(); ++row)
    EXPECT_TRUE(list->GetCheck(row)) << row;
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageTicked);
  const Marks all = headerMarks();
  EXPECT_GT(all.accent, 6) << "the tick";
  // Comparing the counts makes sure that the two marked states can also be told apart on screen,
  // not just by GetCheckImage.
  EXPECT_NE(all.accent, partly.accent) << "a tick is not the partly mark";
  QStyleOptionViewItem option;
  option.initFrom(list);
  option.rect = list->visualItemRect(list->topLevelItem(0));
  option.rect.setWidth(list->columnWidth(0));
  option.features = QStyleOptionViewItem::HasCheckIndicator;
  const QRect rowBox =
      list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option);
  const Marks row = MarksIn(list->viewport()->grab().toImage(), rowBox);
  // The two boxes need not match pixel for pixel: with 40 accent pixels in the row's box, the
  // header's may differ by up to 22.
  EXPECT_NEAR(all.accent, row.accent, row.accent / 2 + 2) << "ticked like a ticked row";
  SaveShot(parent.grab().toImage(), "checkall-all");

  ClickCheckBox(list, 0);
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImagePartly);
  // From a partly ticked list it takes two clicks to clear it: the first ticks the remaining rows,
  // the second unticks them all.
  clickBox();
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageTicked) << "some ticked: all of them";
  clickBox();
  for (int row = 0; row < list->GetItemCount(); ++row)
    EXPECT_FALSE(list->GetCheck(row)) << row;
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageEmpty);
  EXPECT_EQ(headerMarks().accent, 0);

  // Beyond the last column: the header's own look, the same as an empty title's.
  const QImage strip = header->viewport()->grab().toImage();
  // Where the last column ends, in viewport coordinates; unscrolled widths of 30, 80 and 90 give
  // 200. The assertion below makes sure that there is empty header to sample past it.
  const int end = header->length() - header->offset();
  ASSERT_LT(end + 20, strip.width());
  const int y = strip.height() / 2;
  const QColor beyond = strip.pixelColor(end + 10, y);
  // The window's own colour has 187 - 69 = 118 more blue than red, so showing through it would
  // fail the limit of 60.
  EXPECT_LT(beyond.blue() - beyond.red(), 60) << "no blue band beyond the last column";
  const QColor section = strip.pixelColor(header->sectionViewportPosition(2) + 40, y);
  EXPECT_LT(std::abs(qGray(beyond.rgb()) - qGray(section.rgb())), 24);
}

} // namespace

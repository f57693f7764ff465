/*
 * Checks the log search from its database statements up to its dialog. The fixture fills the Log
 * and Alarm tables with rows whose details begin with a short tag, so an expected result is a
 * string of tags in list order. Some tests go from a category code and a range through
 * LogStatementsOf to ReadLogRows without a window; others drive TLogDlg with clicks and read its
 * list back. The dialog depends on the global user context and the global text tables, so a test
 * sets the user, and where needed the language, before it builds a dialog.
 */
#include "users/LogQuery.h"
#include "users/LogDlg.h"
#include "users/UsersFixture.h"

#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

class LogQueryTest : public UsersFixture {
protected:
  // The base set-up comes first because the inserts below need the database it provides. gtest
  // runs this again for each test, so no test sees rows another one changed.
  void SetUp() override {
    UsersFixture::SetUp();
    // L5 carries an alarm code but lies in the Log table, L7 falls on the next day, and L9 differs
    // from the host in L2 by one character, an x in place of the underscore. Each is there to be
    // left out by some search, so changing one can empty a case of its meaning.
    const struct {
      const char* time;
      const char* user;
      int type, sub;
      const char* detail;
      int userId;
    } log[] = {
        {"2026-05-01 10:00:00", "admin", 1, 10001, "L1 login", 1},
        {"2026-05-01 10:05:00", "admin", 1, 10003, "L2 Gate( 10.0.0.5_8200)", 1},
        {"2026-05-01 10:06:00", "bob", 1, 10003, "L3 Yard( 10.0.0.6_8200)", 2},
        {"2026-05-01 10:07:00", "bob", 6, 60004, "L4 Gate( 10.0.0.5_8200)", 2},
        {"2026-05-01 10:08:00", "admin", 4, 40005, "L5 disk full", 1},
        {"2026-05-01 10:09:00", "admin", 6, 60112, "L6 no device", 1},
        {"2026-05-02 09:00:00", "admin", 1, 10001, "L7 next day", 1},
        {"2026-05-01 10:10:00", "admin", 1, 10003, "L9 Fake( 10.0.0.5x8200)", 1},
    };
    for (const auto& r : log)
      ASSERT_GT(ExecuteInsert("insert into Log(OperationTime,UserName,LogType,LogSubType,DETAIL,"
                              "UserID) values(?,?,?,?,?,?)",
                              {r.time, r.user, r.type, r.sub, r.detail, r.userId}),
                0);
    // An alarm has a single code, 40001 or 40002, instead of a type and a subtype. Both alarms lie
    // between L1 and L2 in time, which shows below that a list is grouped by table and not merged
    // by time.
    const struct {
      const char* time;
      const char* user;
      int type;
      const char* detail;
      int userId;
    } alarms[] = {{"2026-05-01 10:01:00", "admin", 40001, "A1 Gate( 10.0.0.5_8200)", 1},
                  {"2026-05-01 10:02:00", "bob", 40002, "A2 Yard( 10.0.0.6_8200)", 2}};
    for (const auto& a : alarms)
      ASSERT_GT(ExecuteInsert("insert into Alarm(AlarmTime,UserName,AlarmType,DETAIL,UserID) "
                              "values(?,?,?,?,?)",
                              {a.time, a.user, a.type, a.detail, a.userId}),
                0);
  }

  // The first word of each listed detail, in list order.
  static QStringList Listed(int code, const LogQueryRange& range) {
    // One code can give several statements, and their rows are appended statement by statement.
    // For the root, A2 of 10:02 therefore stands before L6 of 10:09, although within each group
    // the newest row comes first.
    QStringList out;
    for (const LogStatement& statement : LogStatementsOf(code, range)) {
      // A new vector for each statement keeps rows of the one before from being counted twice,
      // whether ReadLogRows clears its output or appends to it.
      std::vector<LogRow> rows;
      ReadLogRows(statement, rows);
      for (const LogRow& row : rows)
        out << row.detail.section(' ', 0, 0);
    }
    return out;
  }
};

// Written year first and with leading zeros, as the stored times are, so comparing the texts gives
// the same order as comparing the times.
const QString kDayStart = "2026-05-01 00:00:00";
const QString kDayEnd = "2026-05-01 23:59:59";

} // namespace

TEST_F(LogQueryTest, CategoriesUsersAndHostsSelectTheirRows) {
  const struct {
    bool admin;
    int code;
    const char* host;
    // An empty end stands for kDayEnd. The end 10:05:00 leaves out L2, which was written in that
    // very second, so L1 is the one row left.
    const char* end;
    const char* listed;
  } cases[] = {
      // The root: type 1, then every alarm, then type 6; type 4 never.
      {true, kAllLogCategories, "", "", "L9 L3 L2 L1 A2 A1 L6 L4"},
      {false, kAllLogCategories, "", "", "L3 A2 L4"},
      {true, 1, "", "", "L9 L3 L2 L1"},
      {true, 4, "10.0.0.6_8200", "", "A2 A1"}, // all alarms are never narrowed by host
      {true, 40001, "", "", "A1"},
      {true, 40001, "10.0.0.6_8200", "", ""},
      {false, 40002, "10.0.0.6_8200", "", "A2"},
      // The host narrows an administrator's configuration changes; "_" is no wildcard.
      {true, 10003, "10.0.0.5_8200", "", "L2"},
      {true, 10003, "", "", "L9 L3 L2"},
      {false, 10003, "10.0.0.5_8200", "", "L3"},
      {true, 60004, "10.0.0.5_8200", "", "L4"},
      {true, 60004, "10.0.0.6_8200", "", ""},
      {true, 40005, "", "", ""}, // the disk-full code asks the alarm table
      // The bounds are exclusive.
      {true, 1, "", "2026-05-01 10:05:00", "L1"},
      {true, 1, "", "2026-05-01 09:00:00", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.admin ? "admin " : "bob ") << c.code << " " << c.host << " " << c.end);
    // The user ID must fit the rows of the fixture, 1 for admin and 2 for bob, because a search
    // without administrator rights selects by it.
    LogQueryRange range{c.admin, c.admin ? 1 : 2, kDayStart, *c.end ? c.end : kDayEnd, c.host};
    EXPECT_EQ(Listed(c.code, range).join(' '), c.listed);
  }
}

TEST_F(LogQueryTest, HostFilterAndCategoryTree) {
  const struct {
    const char* entry;
    const char* filter;
  } cases[] = {{"Gate(10.0.0.5_8200)", "10.0.0.5_8200"},
               {"A(b)(10.0.0.5_8200)", "10.0.0.5_8200"},
               {"Gate(1_)", ""}, // fewer than four characters after "("
               {"Gate(1_2)", "1_2"},
               {"Gate(10.0.0.5_8200", ""},
               {"Gate", ""},
               {"Gate(x)y(1234)", "1234"}};
  for (const auto& c : cases)
    EXPECT_EQ(HostFilterOf(c.entry), c.filter) << c.entry;

  // Writing the whole tree as one string checks the codes, their nesting and their order in a
  // single comparison.
  QStringList shape;
  for (const LogCategory& top : LogCategories()) {
    QStringList children;
    for (const LogCategory& child : top.children)
      children << QString::number(child.code);
    shape << QString("%1{%2}").arg(top.code).arg(children.join(','));
  }
  EXPECT_EQ(shape.join(' '), "1{10001,10002,10003} "
                             "4{40001,40002,40003,40005,40007,40008,40009} "
                             "6{60002,60003,60004,60006,60007}")
      << "codes from c * 10000 + 100 on, such as 60112, have no item";
}

// The steps build on each other: a search fills the list, a refused one leaves it, hiding empties
// it, and the last step changes the user while the same dialog is still open.
TEST_F(LogQueryTest, TheDialogListsNumberedRowsAndRefusesWithoutTheRight) {
  LogInAs(1, 1, 0x7FFF);
  TLogDlg dialog;
  dialog.resize(1000, 600);
  dialog.show();
  // The clicks below are aimed at item positions, which are settled once the window has been laid
  // out and shown.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  dialog.SetRange(QDateTime::fromString(kDayStart, "yyyy-MM-dd HH:mm:ss"),
                  QDateTime::fromString(kDayEnd, "yyyy-MM-dd HH:mm:ss"));
  QTreeWidget* tree = dialog.Tree();
  QTreeWidgetItem* root = tree->topLevelItem(0);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->text(0), GetLanText(11022));
  {
    // The answerer has to exist before the click that may bring up a box. Each step has one of its
    // own, so its list holds the boxes of that step alone.
    BoxAnswerer answerer;
    // visualItemRect counts from the corner of the viewport, so the clicks go to the viewport and
    // not to the tree.
    const QPoint at = tree->visualItemRect(root).center();
    // A Qt item view takes a double click only on an item it has already seen pressed, so a single
    // click goes first.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(answerer.boxes.isEmpty()) << answerer.boxes.join('\n').toStdString();
  }
  QTreeWidget* list = dialog.List();
  // The eight rows are L9 L3 L2 L1, A2 A1, L6 L4. Index 4 is thus the first alarm, A2, and index 7
  // the last row, L4.
  ASSERT_EQ(list->topLevelItemCount(), 8);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(list->topLevelItem(i)->text(0), QString::number(i + 1));
  EXPECT_EQ(list->topLevelItem(0)->text(1), "2026-05-01 10:10:00");
  EXPECT_EQ(list->topLevelItem(0)->text(2), "admin");
  EXPECT_EQ(list->topLevelItem(4)->text(3), "Alarm input");
  EXPECT_EQ(list->topLevelItem(7)->text(4), "L4 Gate( 10.0.0.5_8200)");
  EXPECT_TRUE(dialog.grab().save(QDir::current().absoluteFilePath("users_log_dialog.png")));

  {
    BoxAnswerer answerer;
    // The start now lies after the end, which the search must refuse with a message before it
    // touches the list.
    dialog.SetRange(QDateTime::fromString(kDayEnd, "yyyy-MM-dd HH:mm:ss"),
                    QDateTime::fromString(kDayStart, "yyyy-MM-dd HH:mm:ss"));
    QTest::mouseClick(dialog.GetDlgItem(1077), Qt::LeftButton);
    EXPECT_EQ(answerer.boxes, QStringList(BoxText(11033, 10292)));
    EXPECT_EQ(list->topLevelItemCount(), 8) << "a refused search keeps the list";
  }
  // Hiding also forgets the category chosen by the double click, which is why the search after the
  // next show is refused for lack of one.
  dialog.hide();
  EXPECT_EQ(list->topLevelItemCount(), 0);
  {
    BoxAnswerer answerer;
    dialog.show();
    QTest::mouseClick(dialog.GetDlgItem(1077), Qt::LeftButton);
    EXPECT_EQ(answerer.boxes, QStringList(BoxText(11034, 10292))) << "no category chosen";
  }

  // 0x740 is 0x400 + 0x200 + 0x100 + 0x40 and so lacks 0x80, the log-query right. The dialog was
  // opened under an administrator, so this shows that the right is checked at the moment of the
  // search and not just when the dialog is built.
  LogInAs(2, 2, 0x740); // no log-query right
  BoxAnswerer answerer;
  dialog.OnTreeDoubleClick(root);
  EXPECT_EQ(answerer.boxes, QStringList(BoxText(10616, 10292)));
  EXPECT_EQ(list->topLevelItemCount(), 0);
}

// Assignments are access rights: the host list of a user who is not an administrator holds only
// the cameras of the assigned devices, and that of a user without the log right none at all.
TEST_F(LogQueryTest, TheHostListOffersOnlyTheCamerasAUserMaySee) {
  const int site = AddArea("Site");
  const int gate = AddDevice(site, "Gate", DEVTYPE_VORN, "127.0.0.91", 8200, 1);
  AddChannel(gate, 0, "Gate 1");
  const int yard = AddDevice(site, "Yard", DEVTYPE_VORN, "127.0.0.92", 8200, 1);
  AddChannel(yard, 0, "Yard 1");
  MakeTree();
  const int bob = AddUser("bob", "Pw1", 2, 0x740 | 0x80);
  const int carl = AddUser("carl", "Pw2", 2, 0x740);
  // Both users get the same assignments, so the right 0x80, which bob has and carl lacks, is the
  // one thing that can make their lists differ. The area holds Yard too, yet bob is not offered
  // its camera: an assigned area does not bring in its devices.
  for (int user : {bob, carl}) {
    Assign(user, DEVTYPE_AREA, site);
    Assign(user, DEVTYPE_VORN, gate);
  }
  // The user is set before the dialog is made, and each call makes a new dialog, so nothing of the
  // previous user's list is carried over.
  const auto hostsOf = [](int userId, int level, int rights) {
    TreeContext().UserID = userId;
    TreeContext().UserLevel = level;
    TreeContext().UserRights = DWORD(rights);
    TLogDlg dialog;
    dialog.resize(1000, 600);
    dialog.show();
    auto* hosts = static_cast<QComboBox*>(dialog.GetDlgItem(16364));
    QStringList items;
    for (int i = 0; i < hosts->count(); ++i)
      items << hosts->itemText(i).section('(', 0, 0);
    items.sort(); // the cache's order
    return std::pair(items, hosts->isEnabled());
  };
  // Each list also holds one entry that is no camera, text 11155. For carl it is the only one, and
  // the box is disabled.
  const auto sorted = [](QStringList items) {
    items.prepend(GetLanText(11155));
    items.sort();
    return items;
  };
  EXPECT_EQ(hostsOf(1, 1, 0x7FFF), std::pair(sorted({"Channel Gate 1", "Channel Yard 1"}), true));
  EXPECT_EQ(hostsOf(bob, 2, 0x740 | 0x80), std::pair(sorted({"Channel Gate 1"}), true));
  EXPECT_EQ(hostsOf(carl, 2, 0x740), std::pair(sorted({}), false));
}

// "All logs" searches the operation, alarm and device logs; an empty one among them says nothing,
// and only a search where all are empty says that nothing was found, once.
TEST_F(LogQueryTest, AllLogsListsEveryLogAndSaysNothingFoundOnlyWhenAllAreEmpty) {
  LogInAs(1, 1, 0x7FFF);
  TLogDlg dialog;
  dialog.resize(1000, 600);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QTreeWidget* tree = dialog.Tree();
  const QPoint root = tree->visualItemRect(tree->topLevelItem(0)).center();
  // Runs a whole search as a user would, by a double click on the root, and returns the tags of
  // the listed rows. An empty string means an empty list.
  const auto search = [&](const char* start, const char* end) {
    dialog.SetRange(QDateTime::fromString(start, "yyyy-MM-dd HH:mm:ss"),
                    QDateTime::fromString(end, "yyyy-MM-dd HH:mm:ss"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, root);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, root);
    QStringList details;
    for (int i = 0; i < dialog.List()->topLevelItemCount(); ++i)
      details << dialog.List()->topLevelItem(i)->text(4).section(' ', 0, 0);
    return details.join(' ');
  };
  {
    BoxAnswerer answerer; // no alarm in this range: the device log's rows follow all the same
    // The bounds are exclusive, so L9 of 10:10:00 is left out here, and both alarms lie before the
    // start.
    EXPECT_EQ(search("2026-05-01 10:03:00", "2026-05-01 10:10:00"), "L3 L2 L6 L4");
    EXPECT_TRUE(answerer.boxes.isEmpty()) << answerer.boxes.join('\n').toStdString();
  }
  {
    BoxAnswerer answerer; // alarms only
    // L1 was written 30 seconds before the start and L2 two minutes after the end, so the searches
    // before and after the alarms both come back empty.
    EXPECT_EQ(search("2026-05-01 10:00:30", "2026-05-01 10:03:00"), "A2 A1");
    EXPECT_TRUE(answerer.boxes.isEmpty()) << answerer.boxes.join('\n').toStdString();
  }
  BoxAnswerer answerer;
  EXPECT_EQ(search("2026-04-01 00:00:00", "2026-04-02 00:00:00"), "");
  // Comparing with a list of one text also proves that the box came once and not once for each
  // empty log.
  EXPECT_EQ(answerer.boxes, QStringList(BoxText(10871, 10292)));
}

// As a page of the management window, whose own colour is a bright blue, in every language at
// the page size of both screens: the query band and the room around the tree and the list carry
// the page's skin, not the window's blue; every category reads whole (the tree is as wide as its
// longest, and a tip holds the whole text), and so does every column title of the result list; a
// result row's category and detail carry their whole text as tips. Pictures:
// users_log_page_<language>_<width>.png.
TEST_F(LogQueryTest, ThePageWearsTheSkinAndEveryCategoryReadsWhole) {
  LogInAs(1, 1, 0x7FFF);
  for (const char* suffix : {"cn", "en", "ptg", "ru"})
    for (const QSize size : {QSize(1920, 947), QSize(1280, 667)}) {
      SCOPED_TRACE(std::string(suffix) + " " + std::to_string(size.width()));
      // Starting from an empty table makes sure that no text of the previous language can stay
      // behind. Both tables are loaded before the page is built, so that it is made with the texts
      // of this round.
      COperationTable::Global() = COperationTable();
      ASSERT_TRUE(COperationTable::Global().Load(QString("OperationTable-%1.xml").arg(suffix)));
      CLanTable::Global() = CLanTable();
      ASSERT_TRUE(CLanTable::Global().Load(QString("LanTable-%1.xml").arg(suffix)));
      QWidget window;
      QPalette blue = window.palette();
      // Qt passes a parent's palette on to children that set none, so a page without a skin of its
      // own would show this blue. The colour fails both limits below: blue less red is 187 - 69 =
      // 118, not under 40, and its qGray is 105, not under 70.
      blue.setColor(QPalette::Window, QColor(69, 106, 187));
      window.setPalette(blue);
      window.setAutoFillBackground(true);
      window.resize(size);
      // The window owns the page and deletes it at the end of each round.
      auto* page = new TLogDlg(&window, true);
      page->setGeometry(QRect(QPoint(0, 0), size));
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
      const QImage picture = page->grab().toImage();
      picture.save(QString("users_log_page_%1_%2.png").arg(suffix).arg(size.width()));
      QTreeWidget* tree = page->Tree();
      // The three points lie near the right edge at the height of the query band, in the upper
      // left corner, and in the narrow gap just right of the tree.
      for (const QPoint at : {QPoint(size.width() - 20, 60), QPoint(10, 10),
                              QPoint(tree->geometry().right() + 2, size.height() / 2)}) {
        const QColor c = picture.pixelColor(at);
        EXPECT_LT(c.blue() - c.red(), 40) << "blue at " << at.x() << "," << at.y();
        EXPECT_LT(qGray(c.rgb()), 70) << "the page's dark skin at " << at.x() << "," << at.y();
      }
      const QFontMetrics metrics(tree->font());
      for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QTreeWidgetItem* item = *it;
        const QRect row = tree->visualItemRect(item);
        // The left edge of the row already includes the indentation, so a child has less room for
        // its text than a top item.
        EXPECT_LE(row.left() + metrics.horizontalAdvance(item->text(0)), tree->viewport()->width())
            << item->text(0).toStdString();
        EXPECT_EQ(item->toolTip(0), item->text(0));
      }
      const QHeaderView* titles = page->List()->header();
      for (int column = 0; column < titles->count(); ++column)
        EXPECT_GE(titles->sectionSize(column), titles->sectionSizeHint(column))
            << "a cut title: " << column;
    }
  // The tables are shared by the whole test program and still hold the last language of the loop.
  // English has to come back for tests that compare with English texts, such as "Alarm input".
  COperationTable::Global() = COperationTable();
  COperationTable::Global().Load("OperationTable-en.xml");
  CLanTable::Global() = CLanTable();
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));

  TLogDlg dialog;
  dialog.resize(1000, 600);
  dialog.SetRange(QDateTime::fromString(kDayStart, "yyyy-MM-dd HH:mm:ss"),
                  QDateTime::fromString(kDayEnd, "yyyy-MM-dd HH:mm:ss"));
  // The query is run directly by its code, so this dialog needs neither to be shown nor to have an
  // item selected.
  dialog.RunQuery(1);
  ASSERT_GT(dialog.List()->topLevelItemCount(), 0);
  const QTreeWidgetItem* row = dialog.List()->topLevelItem(0);
  EXPECT_EQ(row->toolTip(3), row->text(3));
  EXPECT_EQ(row->toolTip(4), row->text(4));
}

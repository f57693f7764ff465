// The channel properties page over the seeded database: a channel's row shown and saved, the
// name checks with their boxes, the log entry, and the stream type for every channel.
#include "device/tree/TreeFixture.h"

#include "devadmin/ChannelInfoDlg.h"
#include "devadmin/DeviceAddSteps.h"
#include "device/DeviceBase.h"
#include "support/LookCheck.h"
#include "users/UserTestSupport.h"
#include "widgets/DialogLook.h"
#include "widgets/SkinTheme.h"

#include <QComboBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// One area with two devices: Gate has two channels, so a name can collide within a device, and
// Yard has one, so the same name can be tried across devices. The page works on the tree and
// database that the base fixture provides.
class ChannelInfoDlgTest : public TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    ApplySkinTheme();
    const int site = AddArea("Site");
    gate = AddDevice(site, "Gate", 64, "10.0.0.20", 8200, 2);
    yard = AddDevice(site, "Yard", 64, "10.0.0.21", 8200, 1);
    gate1 = AddChannel(gate, 1, "Door");
    gate2 = AddChannel(gate, 2, "Drive");
    yard1 = AddChannel(yard, 1, "Shed");
    // The plans, the schedule and the protocol get different numbers from 1 to 5, so a control
    // that showed another column's value would be noticed.
    ExecuteSql("update ChannelMng set TriggerID_md = 3, TriggerID_vlost = 5, RecScheduleID = 2, "
               "ProtocolType = 1 where ChannelID = ?",
               {gate1});
    MakeTree();
    RecordLog();
    page = std::make_unique<CChannelInfoDlg>(); // built once the language table is loaded
    page->resize(420, 520);
    page->SetDeviceTree(tree.get());
  }
  // A column name cannot be a bound parameter, so it is put into the statement as text and must be
  // a literal from the test. The id is bound. A missing row gives a null string.
  QString Column(int id, const char* column) {
    db::Recordset rs =
        OpenRecordset(QString("SELECT %1 FROM [ChannelMng] where ChannelID = ?").arg(column), {id});
    return rs.IsEOF() ? QString() : VariantToString(rs.Field(column));
  }
  // Controls carry their decimal id as object name. A wrong id or widget class gives null, which
  // the callers use without a check.
  template <class W> W* Control(int id) { return page->findChild<W*>(QString::number(id)); }
  // The field is cleared first because typed text is inserted at the cursor. One character from
  // 0x80 upwards sends the whole name as a single commit, and an empty name just leaves the field
  // cleared.
  void Type(const QString& name) {
    auto* edit = Control<QLineEdit>(CChannelInfoDlg::IDC_NAME);
    edit->clear();
    bool ascii = true;
    for (QChar c : name)
      ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
      QTest::keyClicks(edit, name);
      return;
    }
    // What a keyboard cannot type comes as an input method's text.
    QInputMethodEvent composed;
    composed.setCommitString(name);
    QCoreApplication::sendEvent(edit, &composed);
  }
  void Save() { QTest::mouseClick(Control<QPushButton>(IDOK), Qt::LeftButton); }

  // The page holds a plain pointer to the tree, so it goes before the base fixture takes the tree
  // down.
  void TearDown() override {
    page.reset();
    TreeFixture::TearDown();
  }

  std::unique_ptr<CChannelInfoDlg> page;
  int gate = 0, yard = 0, gate1 = 0, gate2 = 0, yard1 = 0;
};

TEST_F(ChannelInfoDlgTest, ShowsTheRowAndSavesTheEdits) {
  CDeviceBase* channel = cache->FindChannelByID(UINT(gate1));
  ASSERT_TRUE(channel);
  page->ShowChannel(channel);
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(Control<QLineEdit>(CChannelInfoDlg::IDC_NAME)->text(), "Door");
  EXPECT_EQ(Control<QLineEdit>(CChannelInfoDlg::IDC_NUMBER)->text(), "1");
  auto* motion = Control<QComboBox>(CChannelInfoDlg::IDC_MOTION_PLAN);
  // "None" stands at index 0, so plan n stands at index n. That is why trigger 3 shows as plan 3
  // here and why choosing index 7 below stores 7.
  EXPECT_EQ(motion->count(), 11) << "none and the ten plans";
  EXPECT_EQ(motion->currentText(), "Linkage plan 3");
  EXPECT_EQ(Control<QComboBox>(CChannelInfoDlg::IDC_VIDEO_LOSS_PLAN)->currentText(),
            "Linkage plan 5");
  EXPECT_EQ(Control<QComboBox>(CChannelInfoDlg::IDC_INPUT_PLAN)->currentIndex(), 0);
  EXPECT_EQ(Control<QComboBox>(CChannelInfoDlg::IDC_SCHEDULE)->currentText(), "Schedule 2");
  EXPECT_EQ(Control<QComboBox>(CChannelInfoDlg::IDC_PROTOCOL)->currentIndex(), 1);
  const QStringList faults = look::Faults(page.get(), QRect(0, 0, 1920, 1080));
  EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
  page->grab().save(QDir::tempPath() + "/ChannelInfoDlg.png");

  Type("Front door's"); // an apostrophe is refused
  // Set up before the first save so that it meets the refusal's box. It stays for the second save
  // too, which therefore has to pass without a box.
  BoxAnswerer boxes;
  Save();
  Type("Front door");
  motion->setCurrentIndex(0);
  Control<QComboBox>(CChannelInfoDlg::IDC_MASKING_PLAN)->setCurrentIndex(7);
  Control<QComboBox>(CChannelInfoDlg::IDC_SCHEDULE)->setCurrentIndex(4);
  Control<QComboBox>(CChannelInfoDlg::IDC_STREAM)->setCurrentIndex(1);
  Save();
  // Two saves and one box: the apostrophe was refused and the second name went through silently.
  EXPECT_EQ(boxes.boxes, QStringList{BoxText(10701, 10292) + GetLanText(10390)});
  EXPECT_EQ(Column(gate1, "ChName"), "Front door");
  EXPECT_EQ(Column(gate1, "TriggerID_md"), "0");
  EXPECT_EQ(Column(gate1, "TriggerID_shelter"), "7");
  // The video loss plan and the protocol were not touched on the page, so the save must write back
  // the values it had read.
  EXPECT_EQ(Column(gate1, "TriggerID_vlost"), "5");
  EXPECT_EQ(Column(gate1, "RecScheduleID"), "4");
  EXPECT_EQ(Column(gate1, "StreamType"), "1");
  EXPECT_EQ(Column(gate1, "ProtocolType"), "1");
  EXPECT_EQ(channel->GetRecScheduleID(), 4u) << "the channel object reads its row again";
  // Only the accepted save is logged. The entry names the channel by its new name, followed by the
  // device's address, port and channel number.
  EXPECT_EQ(log,
            QStringList{"1/10003 " + OperationText(10104) + "\nFront door(10.0.0.20_8200)_CH1"});

  // Showing no channel is how the page is emptied: it hides, forgets its channel and clears its
  // lists.
  page->ShowChannel(nullptr);
  EXPECT_FALSE(page->isVisible());
  EXPECT_EQ(page->Channel(), nullptr);
  EXPECT_EQ(motion->count(), 0);
}

// The name checks: what is refused with which box, and what is saved.
TEST_F(ChannelInfoDlgTest, NameChecks) {
  // The cases run in order on one channel, so a refused name must leave what the case before it
  // stored. "drive" is refused and "Shed" stays.
  struct Case {
    QString typed;
    QString box; // empty: saved
    QString stored;
  };
  const QString duplicate = GetLanText(10122) + ": " + GetLanText(10811) + " " + GetLanText(10390) +
                            "\n" + GetLanText(10812);
  // U+200B has no width, so that name would look just like "Drive". Twenty emoji take 40 UTF-16
  // units and are still saved, so the limit of 32 counts visible characters and not QString's
  // length.
  const Case cases[] = {
      {"", BoxText(10813, 10122), "Door"},
      {"Drive", duplicate, "Door"}, // another channel of the same device
      {"Shed", "", "Shed"},         // a channel of another device: accepted
      {"drive", duplicate, "Shed"}, // letter case makes no other name
      {u"Dri\u200Bve"_qs, BoxText(kInvisibleCharsText, 10292), "Shed"},
      {QString(32, 'a'), "", QString(32, 'a')},                           // 32 characters are saved
      {QString(33, 'b'), BoxText(11127, 10292), QString(32, 'a')},        // refused, never cut
      {u"\U0001F600"_qs.repeated(20), "", u"\U0001F600"_qs.repeated(20)}, // 20 as one sees them
      {"Gate/1", BoxText(10701, 10292) + GetLanText(10390), u"\U0001F600"_qs.repeated(20)},
  };
  page->ShowChannel(cache->FindChannelByID(UINT(gate1)));
  for (const Case& c : cases) {
    // A fresh answerer for each case keeps the boxes of earlier cases out of the comparison.
    BoxAnswerer boxes;
    Type(c.typed);
    Save();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.boxes, c.box.isEmpty() ? QStringList{} : QStringList{c.box})
        << c.typed.toStdString();
    EXPECT_EQ(Column(gate1, "ChName"), c.stored) << c.typed.toStdString();
  }
}

TEST_F(ChannelInfoDlgTest, StreamTypeGoesToEveryChannel) {
  // The page shows Yard's channel, while two of the three rows checked below belong to Gate: the
  // button reaches beyond the shown device.
  page->ShowChannel(cache->FindChannelByID(UINT(yard1)));
  Control<QComboBox>(CChannelInfoDlg::IDC_STREAM)->setCurrentIndex(2);
  QTest::mouseClick(Control<QPushButton>(CChannelInfoDlg::IDC_APPLY_STREAM_TO_ALL), Qt::LeftButton);
  for (int id : {gate1, gate2, yard1})
    EXPECT_EQ(Column(id, "StreamType"), "2") << id;
  EXPECT_EQ(Column(yard1, "ChName"), "Shed") << "nothing else changes";
}

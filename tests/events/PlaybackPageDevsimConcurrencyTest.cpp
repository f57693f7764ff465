// The playback page as the operator meets it: a search asked for while one runs answers the
// fields shown, a day of 100,000 files lists while the page answers, sizes past 4 GiB are whole,
// exports ask before replacing the file they write and queue while one runs, every result of the
// queue can be read and a full disk is named, and a FIFO or an undecodable frame in a recording is
// told, never waited on.
#include "PlaybackPageFixture.h"
#include "platform/Format.h"
#include "support/ScopedMount.h"

#include <QApplication>
#include <QDateEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates files "HH_mm_ss.asf" of one byte for the seconds [0, count) in a folder.
void ManyFiles(const QString& folder, int count) {
  for (int s = 0; s < count; ++s) {
    const QByteArray name =
        QFile::encodeName(folder + QTime(0, 0).addSecs(s).toString("HH_mm_ss") + ".asf");
    const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
  }
  NotePlantedRecordFile(folder);
}

// How often a 5 ms timer of the UI thread fired while cond held.
int TicksWhile(const std::function<bool()>& cond) {
  int ticks = 0;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start();
  WaitUntil([&] { return !cond(); }, kWaitMs);
  return ticks;
}

} // namespace

// A search asked for while another runs is not dropped: the list answers the day shown, never the
// old search's files filtered by the new fields. A day of 100,000 files lists while the page
// answers (how soon is bench_playback_list's to measure), and a file of 5 GB shows its whole size.
TEST_F(PlaybackPageTest, TheListAnswersItsFieldsAndFillsWhileThePageAnswers) {
  for (int i = 0; i < 30; ++i)
    Write(kDayA, 5, QTime(8, 0).addSecs(60 * i), 2);
  const QString big = ChannelFolder(kDayA, 5) + "09_00_00.asf";
  {
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(5'000'000'000)); // sparse: no room taken on the disk
  }
  NotePlantedRecordFile(big);
  ASSERT_NO_FATAL_FAILURE(ManyFiles(ChannelFolder(kDayB, 5), 50'000));
  ASSERT_NO_FATAL_FAILURE(ManyFiles(ChannelFolder(kDayB, 6), 50'000));

  SearchFor(kDayB, 0); // 100,000 files to walk
  SearchFor(kDayA, 5); // asked while it runs
  ASSERT_TRUE(Listed());
  EXPECT_EQ(Panel().Items().size(), 31u);
  EXPECT_EQ(Panel().ListedRows(), 31);
  EXPECT_EQ(Status(), GetLanText(12713).arg(31));
  const int row = RowOf(big);
  ASSERT_GE(row, 0);
  EXPECT_EQ(Panel().Items()[size_t(row)].length, 5'000'000'000);
  EXPECT_EQ(Panel().RowText(row, 3), "4768.4 MB");

  for (int round = 0; round < 2; ++round) { // the second also empties a full list
    SCOPED_TRACE(round);
    SearchFor(kDayB, 0);
    const int ticks = TicksWhile([&] { return Panel().IsSearching(); });
    ASSERT_FALSE(Panel().IsSearching());
    EXPECT_EQ(Panel().ListedRows(), 100'000);
    EXPECT_GT(ticks, 0) << "the UI thread ran its timers while the list filled";
  }
}

// An export is asked for the name it will write: "keep" typed where "keep.avi" exists asks
// whether to replace it; No keeps the file, Yes replaces it with the export.
TEST_F(PlaybackPageTest, AnExportAsksBeforeReplacingTheFileItWrites) {
  Write(kDayA, 5, QTime(8, 0), 10);
  SearchFor(kDayA, 5);
  ASSERT_TRUE(Listed());
  ASSERT_EQ(Panel().Items().size(), 1u);
  ClickRow(0);
  const QString keep = QDir(Panel().ExportFolder()).absoluteFilePath("keep.avi");
  QDir().mkpath(Panel().ExportFolder());
  {
    QFile file(keep);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
  }
  QStringList asked;
  // Types "keep" into the save dialog and answers the question that follows; the dialog is
  // cancelled when it stays open.
  const auto answer = [&](QMessageBox::StandardButton reply) {
    QTimer::singleShot(0, [&, reply] {
      QFileDialog* dialog = ShownWindow<QFileDialog>();
      ASSERT_TRUE(dialog);
      QTimer::singleShot(0, [&, reply] {
        QMessageBox* box = ShownWindow<QMessageBox>(2000);
        if (!box)
          return;
        asked << box->text();
        box->button(reply)->click();
      });
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_TRUE(name);
      name->setText("keep");
      QTest::keyClick(name, Qt::Key_Return);
      if (dialog->isVisible())
        dialog->reject();
    });
  };

  answer(QMessageBox::No);
  Click(Panel().ExportFileButton());
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].contains("keep.avi")) << asked[0].toStdString();
  EXPECT_FALSE(Panel().IsExporting());
  EXPECT_EQ(Read(keep), "kept");

  answer(QMessageBox::Yes);
  Click(Panel().ExportFileButton());
  ASSERT_EQ(asked.size(), 2);
  ASSERT_TRUE(WaitUntil([&] { return !Panel().IsExporting(); }, kWaitMs));
  EXPECT_EQ(Panel().LastExport(), keep);
  EXPECT_TRUE(Read(keep).startsWith("RIFF"));
}

// A second export asked for while one runs waits its turn; a click on a row meanwhile does not
// hide that exports run, and the status line then tells what became of each.
TEST_F(PlaybackPageTest, ExportsAskedForWhileOneRunsAreQueuedAndEachIsTold) {
  Write(kDayA, 5, QTime(8, 0), 30);
  Write(kDayA, 5, QTime(8, 1), 20);
  SearchFor(kDayA, 5);
  ASSERT_TRUE(Listed());
  ASSERT_EQ(Panel().Items().size(), 2u);
  QStringList targets;
  ExportTo(&targets, "export");
  ClickRow(0);
  Click(Panel().ExportFileButton());
  ClickRow(1);
  Click(Panel().ExportFileButton());
  EXPECT_TRUE(Panel().IsExporting());
  EXPECT_TRUE(Status().contains(GetLanText(12719))) << Status().toStdString();
  EXPECT_TRUE(Status().contains(GetLanText(12721).arg(1))) << Status().toStdString();
  ClickRow(0);
  EXPECT_TRUE(Status().contains(GetLanText(12719))) << "a row's click keeps the export's note";
  ASSERT_TRUE(WaitUntil([&] { return !Panel().IsExporting(); }, kWaitMs));
  ASSERT_EQ(targets.size(), 2);
  EXPECT_EQ(Panel().LastExport(), targets[1]);
  EXPECT_TRUE(Status().contains(GetLanText(12716).arg(20).arg(targets[0])))
      << Status().toStdString();
  EXPECT_TRUE(Status().contains(GetLanText(12716).arg(30).arg(targets[1])))
      << Status().toStdString();
  EXPECT_FALSE(Status().contains(GetLanText(12719)));
}

// The bands of neighbouring rows of the picture, within rect, in which white text is painted: one
// a line of text, as first and last row.
std::vector<std::pair<int, int>> TextBands(const QImage& picture, const QRect& rect) {
  std::vector<std::pair<int, int>> bands;
  bool inBand = false;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    bool text = false;
    for (int x = rect.left(); x <= rect.right() && !text; ++x) {
      const QColor c = picture.pixelColor(x, y);
      text = c.red() > 200 && c.green() > 200 && c.blue() > 200;
    }
    if (text && !inBand)
      bands.push_back({y, y});
    if (text)
      bands.back().second = y;
    inBand = text;
  }
  return bands;
}

// Three exports queued one after the other: each result is told on its own line, and the page
// shows all of them, by the label's room and by what it paints.
TEST_F(PlaybackPageTest, EveryResultOfAQueueOfExportsCanBeRead) {
  for (int i = 0; i < 3; ++i)
    Write(kDayA, 5, QTime(8, i), 10 + i);
  SearchFor(kDayA, 5);
  ASSERT_TRUE(Listed());
  ASSERT_EQ(Panel().Items().size(), 3u);
  QStringList targets;
  ExportTo(&targets, "e");
  for (int row = 0; row < 3; ++row) {
    ClickRow(row);
    Click(Panel().ExportFileButton());
  }
  ASSERT_TRUE(WaitUntil([&] { return !Panel().IsExporting(); }, kWaitMs));
  ASSERT_EQ(targets.size(), 3);
  const QStringList lines = Status().split('\n');
  ASSERT_EQ(lines.size(), 3) << Status().toStdString();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(lines[i].toStdString(), GetLanText(12716).arg(12 - i).arg(targets[i]).toStdString());

  QLabel* label = Panel().StatusLabel();
  QApplication::processEvents();
  const QRect shown = label->visibleRegion().boundingRect();
  const QRect needed = QFontMetrics(label->font())
                           .boundingRect(QRect(0, 0, label->width(), 10000),
                                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, Status());
  EXPECT_GE(shown.height(), needed.height()) << "the label shows all its lines";
  const QImage picture = Panel().grab().toImage();
  const QRect onPanel(label->mapTo(&Panel(), shown.topLeft()), shown.size());
  const auto bands = TextBands(picture, onPanel);
  ASSERT_EQ(bands.size(), 3u) << "three lines painted";
  EXPECT_LT(bands.back().second, onPanel.bottom()) << "the last line is not cut off";
  picture.save(QDir::currentPath() + "/playback_three_results.png");
}

// A FIFO put in place of a listed recording is neither waited on by the player nor by an export;
// the other recordings play and export as before.
TEST_F(PlaybackPageTest, AFifoInPlaceOfARecordingIsToldAndNeverWaitedOn) {
  const QString fifo = Write(kDayA, 5, QTime(8, 0), 5);
  const QString plain = Write(kDayA, 5, QTime(8, 1), 5);
  SearchFor(kDayA, 5);
  ASSERT_TRUE(Listed());
  ASSERT_EQ(Panel().Items().size(), 2u);
  ASSERT_TRUE(QFile::remove(fifo));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Whatever waits on the FIFO is set free at the end, so that a failure ends the test.
  const auto release = qScopeGuard([&] {
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
      ::close(fd);
  });
  Panel().SetExportChooser(
      [&](QWidget*, const QString&, const QString&) { return home.path("fifo.avi"); });

  ClickRow(RowOf(fifo));
  ASSERT_TRUE(WaitUntil([&] { return StateIs(RecordPlayer::State::Damaged); }, 5000));
  EXPECT_TRUE(Status().contains("not a regular file")) << Status().toStdString();
  Click(Panel().ExportFileButton());
  ASSERT_TRUE(WaitUntil([&] { return !Panel().IsExporting(); }, 5000));
  EXPECT_TRUE(Status().contains(GetLanText(12717).arg(""))) << Status().toStdString();
  EXPECT_FALSE(QFileInfo::exists(home.path("fifo.avi")));

  ClickRow(RowOf(plain));
  ASSERT_TRUE(WaitUntil([&] { return Panel().ShownFrame() == 0; }, kWaitMs));
  EXPECT_TRUE(StateIs(RecordPlayer::State::Paused));
}

// Smaller points of the play: a click on the slider's track goes there; frames too large to be
// decoded are told; and after the page is left and entered again, Play plays nothing unseen.
TEST_F(PlaybackPageTest, TheSliderUndecodableFramesAndAReturnToThePage) {
  const QString many = Write(kDayA, 5, QTime(8, 0), 100);
  // A JPEG that declares 30000 x 30000 pixels: past the size a picture may take.
  QByteArray huge = Jpeg(176, 144, 0);
  const int sof = int(huge.indexOf("\xFF\xC0"));
  ASSERT_GT(sof, 0);
  huge[sof + 5] = char(30000 >> 8);
  huge[sof + 6] = char(30000 & 0xFF);
  huge[sof + 7] = char(30000 >> 8);
  huge[sof + 8] = char(30000 & 0xFF);
  const QString broken =
      Write(kDayA, 5, QTime(8, 1), 6, [&](int i) { return i % 2 ? huge : Jpeg(176, 144, i); });
  SearchFor(kDayA, 5);
  ASSERT_TRUE(Listed());

  ClickRow(RowOf(many));
  ASSERT_TRUE(WaitUntil([&] { return Panel().ShownFrame() == 0; }, kWaitMs));
  QSlider* slider = Panel().Slider();
  ASSERT_EQ(slider->maximum(), 99);
  QTest::mouseClick(slider, Qt::LeftButton, {},
                    QPoint(slider->width() * 3 / 4, slider->height() / 2));
  ASSERT_TRUE(WaitUntil([&] { return Panel().ShownFrame() > 10; }, kWaitMs))
      << "frame " << Panel().ShownFrame();
  EXPECT_NEAR(double(Panel().ShownFrame()), 74, 4);

  ClickRow(RowOf(broken));
  ASSERT_TRUE(WaitUntil([&] { return Panel().ShownFrame() == 0; }, kWaitMs));
  Click(Panel().ForwardButton());
  ASSERT_TRUE(WaitUntil([&] { return Panel().ShownFrame() == 1; }, kWaitMs));
  EXPECT_EQ(Status(), GetLanText(12722).arg(2));
  Click(Panel().PlayButton());
  ASSERT_TRUE(WaitUntil([&] { return StateIs(RecordPlayer::State::Ended); }, kWaitMs));
  EXPECT_EQ(Status(), GetLanText(12714) + " (2 frames could not be decoded)");

  // Away and back: the list is new, no row is chosen, and Play says to choose one.
  app.frame->ChildView()->BottomTool().Button(TDlgBottomTool::IDC_LIVE).click();
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  EXPECT_FALSE(Panel().List()->currentIndex().isValid());
  Click(Panel().PlayButton());
  WaitUntil([] { return false; }, 300);
  EXPECT_FALSE(StateIs(RecordPlayer::State::Playing));
  EXPECT_EQ(Panel().ShownFrame(), -1);
  EXPECT_EQ(Status(), GetLanText(12720));
}

// A listed recording of 30 frames of about 60 kB, and a disk of 1 MB at "full" to export to.
class PlaybackPageFullDiskTest : public PlaybackPageTest {
protected:
  void SetUp() override {
    PlaybackPageTest::SetUp();
    Write(kDayA, 5, QTime(8, 0), 30, [](int i) { return PaddedJpeg(176, 144, i, 60000); });
    SearchFor(kDayA, 5);
    ASSERT_TRUE(Listed());
    disk.emplace(ScopedMount::Tmpfs, full, 1 << 20);
    if (!disk->ok())
      GTEST_SKIP() << "no tmpfs can be mounted here";
  }
  void TearDown() override {
    disk.reset();
    PlaybackPageTest::TearDown();
  }

  const QString full = home.path("full");
  std::optional<ScopedMount> disk;
};

// An export to a disk that fills up on the way is told as a full disk, not as an unknown error.
TEST_F(PlaybackPageFullDiskTest, AnExportToAFullDiskSaysTheDiskIsFull) {
  const QString target = full + "/clip.avi";
  Panel().SetExportChooser([&](QWidget*, const QString&, const QString&) { return target; });
  ClickRow(0);
  Click(Panel().ExportFileButton());
  ASSERT_TRUE(WaitUntil([&] { return !Panel().IsExporting(); }, kWaitMs));
  EXPECT_EQ(Status().toStdString(),
            GetLanText(12717).arg(target + ": cannot be written (the disk is full)").toStdString());
  EXPECT_FALSE(QFileInfo::exists(target));
}

// Exports made one after another, with the page idle between them, each keep their result until
// the operator searches again; every result is in the language of the moment, the failure's own
// reason included, and the page paints every line.
TEST_F(PlaybackPageFullDiskTest, ExportResultsStayUntilTheNextSearchInTheOperatorsLanguage) {
  const auto exportTo = [&](const QString& target) {
    Panel().SetExportChooser([target](QWidget*, const QString&, const QString&) { return target; });
    ClickRow(0);
    Click(Panel().ExportFileButton());
    ASSERT_TRUE(WaitUntil([&] { return !Panel().IsExporting(); }, kWaitMs));
  };
  const auto fullDisk = [&](const QString& target) {
    return GetLanText(12717).arg(FormatText(GetLanText(13708), target, GetLanText(13712)));
  };
  QStringList expected;
  exportTo(full + "/a.avi");
  expected << fullDisk(full + "/a.avi");
  exportTo(home.path("b.avi"));
  expected << GetLanText(12716).arg(30).arg(home.path("b.avi"));
  CLanTable::Global() = CLanTable(); // a load adds to the table
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-ru.xml"));
  exportTo(full + "/c.avi");
  expected << fullDisk(full + "/c.avi");
  EXPECT_TRUE(expected.last().contains(u"диск заполнен")) << expected.last().toStdString();
  EXPECT_EQ(Status().split('\n'), expected) << Status().toStdString();

  QLabel* label = Panel().StatusLabel();
  QApplication::processEvents();
  const QRect shown = label->visibleRegion().boundingRect();
  const QImage picture = Panel().grab().toImage();
  const QRect onPanel(label->mapTo(&Panel(), shown.topLeft()), shown.size());
  EXPECT_GE(TextBands(picture, onPanel).size(), 3u) << "every result painted";
  picture.save(QDir::currentPath() + "/playback_results_two_languages.png");

  Click(Panel().SearchButton());
  ASSERT_TRUE(Listed());
  EXPECT_FALSE(Status().contains(expected.last())) << "a new search starts a new account";
  CLanTable::Global() = CLanTable(); // a load adds to the table
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
}

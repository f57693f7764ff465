#pragma once
// The playback page of the main window over recordings written into its record folder, for an
// administrator: the helpers that write recordings of a day and channel, search them, and take
// each export to a file of the test's own.
#include "../shell/PlaybackPanelFixture.h"
#include "AviTestSupport.h"

#include <QDateEdit>
#include <QSpinBox>

#include <functional>

const QDate kDayA(2026, 1, 3), kDayB(2026, 1, 4);

class PlaybackPageTest : public PlaybackPanelTest {
protected:
  void SetUp() override {
    PlaybackPanelTest::SetUp();
    UseRecordFolder();
    UseUser(kUserLevelAdministrator);
    ASSERT_NO_FATAL_FAILURE(OpenPage());
  }
  QString ChannelFolder(QDate day, int channel) {
    const QString path = QString("%1TavmoFile/REAL/Normal/Gatehouse/%2/P_%3/")
                             .arg(folder, day.toString("yyyy_MM_dd"))
                             .arg(channel, 2, 10, QChar('0'));
    QDir().mkpath(path);
    return path;
  }
  // A recording of frames (the payload of each made by frame(i)) at 10 a second.
  QString Write(QDate day, int channel, QTime start, int frames,
                const std::function<QByteArray(int)>& frame = {}) {
    const QString path = ChannelFolder(day, channel) + start.toString("HH_mm_ss") + ".asf";
    RecordFile file;
    QString error;
    EXPECT_TRUE(file.Open(path, &error)) << error.toStdString();
    for (int i = 0; i < frames; ++i)
      EXPECT_TRUE(file.WriteVideo(frame ? frame(i) : Jpeg(176, 144, i), i == 0, 176, 144, 10));
    file.Close();
    NotePlantedRecordFile(path);
    return path;
  }
  // Chooses the day and the channel and clicks Search, without waiting.
  void SearchFor(QDate day, int channel) {
    Panel().DayEdit()->setDate(day);
    Panel().ChannelBox()->setValue(channel);
    Click(Panel().SearchButton());
  }
  bool Listed() {
    return WaitUntil([&] { return !Panel().IsSearching(); }, kWaitMs);
  }
  int RowOf(const QString& path) {
    const auto& items = Panel().Items();
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].path == path)
        return int(i);
    return -1;
  }
  QString Status() const { return Panel().StatusLabel()->text(); }
  // Each export goes to a new file "<stem><n>.avi" of the home folder, listed in targets.
  void ExportTo(QStringList* targets, const QString& stem) {
    Panel().SetExportChooser([this, targets, stem](QWidget*, const QString&, const QString&) {
      *targets << home.path(QString("%1%2.avi").arg(stem).arg(targets->size()));
      return targets->last();
    });
  }
};

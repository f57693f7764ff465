// The shortcut bar, the live-view tool bar and the preview window's commands in the running main
// frame over a simulated device, all by real clicks: snapshots land as pictures of the frame's
// size below the picture folder, manual recording starts and stops (and is refused for a
// scheduled channel), talk and sound move between windows, zoom, connect, disconnect, layouts,
// the split selector, the alarm-list button, the show mode, record all and the timed capture.
// Sound and talk are heard and spoken: the output plays the selected channel's own tone and
// follows the sound to another window and the volume slider; talk sends the microphone's samples
// to the device; stopping ends both; an output or a microphone that does not open changes nothing.
// Pictures: shortcuts_<lang>_<w>.png and preview_tool_<lang>_<w>.png in the working folder.
#include "LiveBarsFixture.h"

#include "adapters/AdapterDevice.h"
#include "adapters/VideoSurface.h"
#include "events/DiskServer.h"
#include "foundation/LanTable.h"
#include "liveview/LiveViewContext.h"
#include "liveview/PreviewMenu.h"
#include "liveview/PreviewToolDlg.h"
#include "liveview/ShortcutsDlg.h"
#include "liveview/SplitWndDlg.h"
#include "shell/ChildView.h"
#include "support/FakeAudio.h"
#include "support/FilesBelow.h"
#include "support/LookCheck.h"
#include "users/LogServer.h"
#include "users/SerialService.h"
#include "widgets/BitmapSlider.h"
#include "widgets/MyMenu.h"
#include "widgets/MyMessageBox.h"
#include "widgets/PngButton.h"
#include "widgets/SkinLayout.h"

#include "liveview/Preview.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImageReader>

#include <QLabel>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <cstdlib>

TEST_F(LiveBarsTest, TheBarsSnapshotIsAJpegOfTheFramesSizeWithItsLogEntry) {
  PlayAll();
  Select(1);
  const int entries = LogRows("LogSubType = 60003");
  ClickBar(CShortcutsDlg::IDC_SNAPSHOT);
  // The device's thread writes the picture: it is whole once it reads as a picture.
  QStringList files;
  ASSERT_TRUE(WaitUntil(
      [&] {
        files = FilesBelow(pictures, "*.jpg");
        return !files.isEmpty() && !QImage(files[0]).isNull();
      },
      kWaitMs))
      << pictures.toStdString();
  ASSERT_EQ(files.size(), 1);
  EXPECT_TRUE(files[0].startsWith(pictures + "/Gatehouse/2026-01-05/P_02/08_"))
      << files[0].toStdString();
  QImageReader reader(files[0]);
  EXPECT_EQ(reader.format(), "jpeg");
  EXPECT_EQ(reader.read().size(), QSize(176, 144));
  ASSERT_TRUE(TLogServer::Instance().Flush(5000));
  // The bar's entry and the device's report of the picture.
  EXPECT_TRUE(WaitUntil(
      [&] {
        TLogServer::Instance().Flush(1000);
        return LogRows("LogSubType = 60003") == entries + 2;
      },
      kWaitMs));

  // The window's own button takes one more.
  Click(Window(2)->Button(1126));
  EXPECT_TRUE(WaitUntil([&] { return FilesBelow(pictures, "*.jpg").size() == 2; }, kWaitMs));
  EXPECT_EQ(FilesBelow(pictures + "/Gatehouse/2026-01-05/P_03", "*.jpg").size(), 1u);

  // A channel that is not connected is refused with the message, no file.
  Grid().CloseAllWindows();
  Select(0);
  BoxAnswerer boxes;
  ClickBar(CShortcutsDlg::IDC_SNAPSHOT);
  EXPECT_TRUE(boxes.texts.isEmpty()) << "a window without channel does nothing";
}

TEST_F(LiveBarsTest, RecordingStartsAndStopsFromTheBarAndTheWindowAndFollowsTheSelection) {
  PlayAll();
  Select(0);
  ClickBar(CShortcutsDlg::IDC_RECORD);
  ASSERT_TRUE(WaitUntil([&] { return Records(1); }, kWaitMs));
  EXPECT_TRUE(Checked(CShortcutsDlg::IDC_RECORD));
  EXPECT_EQ(Bar().Button(CShortcutsDlg::IDC_RECORD)->toolTip(), GetLanText(10335));
  Select(1);
  EXPECT_FALSE(Checked(CShortcutsDlg::IDC_RECORD)) << "the mark follows the selected window";
  Click(Window(1)->Button(1116));
  ASSERT_TRUE(WaitUntil([&] { return Records(2); }, kWaitMs));
  EXPECT_TRUE(Checked(CShortcutsDlg::IDC_RECORD));
  Click(Window(1)->Button(1116));
  EXPECT_TRUE(WaitUntil([&] { return !Records(2); }, kWaitMs));
  EXPECT_FALSE(Checked(CShortcutsDlg::IDC_RECORD));
  Select(0);
  EXPECT_TRUE(Checked(CShortcutsDlg::IDC_RECORD));
  // A file appears with its first frame.
  EXPECT_TRUE(
      WaitUntil([&] { return !FilesBelow(home.path("rec/"), "*.asf").isEmpty(); }, kWaitMs));
  ClickBar(CShortcutsDlg::IDC_RECORD);
  EXPECT_TRUE(WaitUntil([&] { return !Records(1); }, kWaitMs));
  EXPECT_EQ(Bar().Button(CShortcutsDlg::IDC_RECORD)->toolTip(), GetLanText(10111));
  EXPECT_FALSE(FilesBelow(home.path("rec/"), "*.asf").isEmpty());

  // A channel with a record schedule stays with its schedule.
  device_->GetSubChannel(2)->SetRecScheduleID(7);
  Select(2);
  BoxAnswerer boxes;
  ClickBar(CShortcutsDlg::IDC_RECORD);
  Click(Window(2)->Button(1116));
  EXPECT_EQ(boxes.texts, (QStringList{GetLanText(10887), GetLanText(10887)}));
  EXPECT_FALSE(Records(3));
}

TEST_F(LiveBarsTest, RecordAllStartsEveryWindowButTheScheduledOneAndStopsAgain) {
  PlayAll();
  device_->GetSubChannel(1)->SetRecScheduleID(7);
  BoxAnswerer boxes;
  SendMessage(Window(0)->GetSafeHwnd(), WM_COMMAND, PreviewCommand::RecordAll);
  EXPECT_EQ(boxes.texts, QStringList{GetLanText(10887)});
  EXPECT_TRUE(WaitUntil([&] { return Records(1); }, kWaitMs));
  Settle();
  EXPECT_FALSE(Records(2)) << "scheduled";
  EXPECT_FALSE(Records(3)) << "handled with the flag cleared";
  EXPECT_EQ(LiveViewContext().RecordAllFlag.load(), 0);

  device_->GetSubChannel(1)->SetRecScheduleID(0);
  SendMessage(Window(0)->GetSafeHwnd(), WM_COMMAND, PreviewCommand::RecordAll);
  EXPECT_TRUE(
      WaitUntil([&] { return Records(1) && Records(2) && Records(3) && Records(4); }, kWaitMs));
  EXPECT_EQ(LiveViewContext().RecordAllFlag.load(), 1);
  SendMessage(Window(0)->GetSafeHwnd(), WM_COMMAND, PreviewCommand::RecordAll);
  EXPECT_TRUE(
      WaitUntil([&] { return !Records(1) && !Records(2) && !Records(3) && !Records(4); }, kWaitMs));
  EXPECT_EQ(boxes.texts.size(), 1);
}

TEST_F(LiveBarsTest, TalkAndSoundMoveBetweenWindowsFromTheBar) {
  PlayAll();
  Select(0);
  ClickBar(CShortcutsDlg::IDC_SOUND);
  EXPECT_EQ(Grid().SoundIndex(), 0);
  EXPECT_SOON(device_->IsOpenAudio(1) == 1);
  EXPECT_TRUE(Checked(CShortcutsDlg::IDC_SOUND));
  Select(1);
  EXPECT_FALSE(Checked(CShortcutsDlg::IDC_SOUND));
  ClickBar(CShortcutsDlg::IDC_SOUND);
  EXPECT_EQ(Grid().SoundIndex(), 1);
  EXPECT_SOON(device_->IsOpenAudio(1) == 0);
  EXPECT_SOON(device_->IsOpenAudio(2) == 1);
  EXPECT_TRUE(Checked(CShortcutsDlg::IDC_SOUND));

  // Leaving the live page takes the sound away; coming back gives it to the selected window.
  Bar().ApplySoundToSelectedWindow(0);
  EXPECT_SOON(device_->IsOpenAudio(2) == 0);
  Select(2);
  Bar().ApplySoundToSelectedWindow(1);
  EXPECT_EQ(Grid().SoundIndex(), 2);
  EXPECT_SOON(device_->IsOpenAudio(3) == 1);
  ClickBar(CShortcutsDlg::IDC_SOUND);
  EXPECT_EQ(Grid().SoundIndex(), -1);
  Bar().ApplySoundToSelectedWindow(1);
  EXPECT_EQ(Grid().SoundIndex(), -1) << "no window had sound: the page's return gives none";

  Select(0);
  ClickBar(CShortcutsDlg::IDC_TALK);
  EXPECT_EQ(Grid().TalkIndex(), 0);
  EXPECT_SOON(device_->IsTalking(1) == 1);
  EXPECT_TRUE(Checked(CShortcutsDlg::IDC_TALK));
  Select(3);
  EXPECT_FALSE(Checked(CShortcutsDlg::IDC_TALK));
  ClickBar(CShortcutsDlg::IDC_TALK); // ends the one talk
  EXPECT_EQ(Grid().TalkIndex(), -1);
  EXPECT_SOON(device_->IsTalking(1) == 0);
  ClickBar(CShortcutsDlg::IDC_TALK);
  EXPECT_EQ(Grid().TalkIndex(), 3);
  EXPECT_SOON(device_->IsTalking(4) == 1);
  EXPECT_TRUE(Checked(CShortcutsDlg::IDC_TALK));
}

// A device that holds its answers: what the user interface asks of it runs on the device's own
// thread, and the user interface does not wait it out.
class LiveBarsHeldTest : public LiveBarsTest {
protected:
  DevsimOptions Timings() const override {
    DevsimOptions options;
    options.requestTimeoutMs = Scaled(10000); // the held refresh's length, many times a click's
    return options;
  }
};

TEST_F(LiveBarsHeldTest, TalkReturnsWhileTheDeviceHoldsItsStateAnswers) {
  PlayAll();
  Select(0);
  sim->Device(0)->HoldReplies(SimOp::Info);
  QElapsedTimer clock;
  clock.start();
  ClickBar(CShortcutsDlg::IDC_TALK);
  EXPECT_LT(clock.elapsed(), Timings().requestTimeoutMs) << "the click waited out the refresh";
  EXPECT_EQ(Grid().TalkIndex(), 0);
  EXPECT_TRUE(Checked(CShortcutsDlg::IDC_TALK));
  // The link ends, and the held refresh with it.
  sim->Device(0)->DropLinks(0);
  sim->Device(0)->Restore();
}

// Bytes from the serial port go to the selected channel's device, which holds its configuration
// answers: the pass that reads the port does not wait for them.
TEST_F(LiveBarsHeldTest, SerialBytesReturnWhileTheDeviceHoldsItsConfigurationAnswers) {
  PlayAll();
  Select(0);
  sim->Device(0)->HoldReplies(SimOp::Config);
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(DeliverSerialPiece("AT+PTZ"));
  EXPECT_TRUE(DeliverSerialPiece("AT+ZOOM"));
  EXPECT_LT(clock.elapsed(), Timings().requestTimeoutMs) << "the pieces waited out the answers";
  EXPECT_SOON(!sim->Device(0)->SerialPieces(1).isEmpty());
  EXPECT_EQ(sim->Device(0)->SerialPieces(1).value(0), "AT+PTZ") << "the first piece first";
  sim->Device(0)->DropLinks(0);
  sim->Device(0)->Restore();
}

// A change of the recorded stream restarts the recordings on the other stream: the stream they
// leave, which the live view does not take, is closed on the device's thread, which holds its
// stream answers, not while the user interface waits.
TEST_F(LiveBarsHeldTest, ARecordStreamChangeReturnsWhileTheDeviceHoldsItsStreamAnswers) {
  PlayAll();
  Select(0);
  const int shown = app.m_SysConfig.RecordConfig.RecordStreamType; // the stream the view takes
  const auto back = qScopeGuard([&] {
    app.m_SysConfig.RecordConfig.RecordStreamType = shown;
    CIDevice::SetRecordStreamMode(STREAM_MODE(shown));
  });
  const auto recordOn = [&](int stream) {
    app.m_SysConfig.RecordConfig.RecordStreamType = stream;
    SendMessage(app.frame->GetSafeHwnd(), WM_RECORD_MODE_CHANGED);
  };
  recordOn(shown == STREAM_SUB ? STREAM_MAIN : STREAM_SUB);
  ClickBar(CShortcutsDlg::IDC_RECORD);
  ASSERT_TRUE(WaitUntil([&] { return Records(1); }, kWaitMs));
  ASSERT_TRUE(
      WaitUntil([&] { return !FilesBelow(home.path("rec/"), "*.asf").isEmpty(); }, kWaitMs));
  sim->Device(0)->HoldReplies(SimOp::Stream);
  QElapsedTimer clock;
  clock.start();
  recordOn(shown);
  EXPECT_LT(clock.elapsed(), Timings().requestTimeoutMs) << "the restart waited out the close";
  EXPECT_TRUE(Records(1)) << "the recording goes on in the next file";
  sim->Device(0)->DropLinks(0);
  sim->Device(0)->Restore();
}

// A window that closes its channel while the stop waits on the device's thread behind a held
// answer: the frames the device still sends meanwhile never land on the window, which starts its
// next channel on a black picture, not on a late one of the last.
TEST_F(LiveBarsHeldTest, AClosedWindowGetsNoLatePictureWhileItsStopWaitsForTheDevice) {
  PlayAll();
  sim->Device(0)->HoldReplies(SimOp::Stream);
  Window(1)->CloseChannel(); // the close of its stream waits for the held answer
  Window(0)->CloseChannel(); // and this stop behind it
  const auto produced = [&] {
    std::uint64_t frames = 0;
    for (const auto& [stream, next] : sim->Device(0)->Stats().videoSequences)
      frames += stream.first == 1 ? next : 0;
    return frames;
  };
  const std::uint64_t closedAt = produced();
  ASSERT_TRUE(WaitUntil([&] { return produced() >= closedAt + 10; }, kWaitMs));
  EXPECT_TRUE(AdapterEngine(device_)->IsLiveOpen(1)) << "the stop still waits for the device";
  const auto surface = VideoSurface::Find(Window(0)->GetSafeHwnd());
  ASSERT_TRUE(surface);
  EXPECT_TRUE(surface->LastFrame().isNull()) << "a late frame of the closed channel";
  sim->Device(0)->DropLinks(0);
  sim->Device(0)->Restore();
}

TEST_F(LiveBarsTest, ZoomConnectDisconnectAndTheVolumeActOnTheSelection) {
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  TQelTree* tree = GetQelTree();
  ASSERT_TRUE(tree);
  tree->setCurrentItem(device_->GetTreeItem());
  ClickBar(CShortcutsDlg::IDC_CONNECT);
  ASSERT_TRUE(WaitUntil([&] { return AllPlay(); }, kWaitMs));

  Select(1);
  for (int i = 0; i < 11; ++i)
    ClickBar(CShortcutsDlg::IDC_ZOOM_UP);
  EXPECT_EQ(Window(1)->ZoomLevel(), 9);
  ClickBar(CShortcutsDlg::IDC_ZOOM_DOWN);
  EXPECT_EQ(Window(1)->ZoomLevel(), 8);
  for (int i = 0; i < 10; ++i)
    ClickBar(CShortcutsDlg::IDC_ZOOM_DOWN);
  EXPECT_EQ(Window(1)->ZoomLevel(), 0);
  // The button that zooms in says so and wears the "+" magnifier, which has one stroke more than
  // the "-" one; on the bar and on the window's title strip alike.
  const auto ink = [](QWidget* button) {
    QEvent leave(QEvent::Leave); // the plain face, not the one under the mouse
    QApplication::sendEvent(button, &leave);
    const QImage picture = button->grab().toImage();
    const QRgb ground = picture.pixel(picture.width() / 2, 0);
    int lit = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        lit += std::abs(qGray(picture.pixel(x, y)) - qGray(ground)) > 60;
    return lit;
  };
  QWidget* barIn = Bar().Button(CShortcutsDlg::IDC_ZOOM_UP);
  QWidget* barOut = Bar().Button(CShortcutsDlg::IDC_ZOOM_DOWN);
  EXPECT_EQ(barIn->toolTip(), GetLanText(10188));
  EXPECT_EQ(barOut->toolTip(), GetLanText(10187));
  EXPECT_GT(ink(barIn), ink(barOut));
  auto* titleIn = Window(1)->findChild<QWidget*>("1520");
  auto* titleOut = Window(1)->findChild<QWidget*>("16108");
  ASSERT_TRUE(titleIn && titleOut);
  EXPECT_EQ(titleIn->toolTip(), GetLanText(10188));
  EXPECT_EQ(titleOut->toolTip(), GetLanText(10187));
  EXPECT_GT(ink(titleIn), ink(titleOut));
  EXPECT_TRUE(Bar().VolumeSlider()->isEnabled());

  tree->setCurrentItem(device_->GetSubChannel(2)->GetTreeItem());
  ClickBar(CShortcutsDlg::IDC_DISCONNECT);
  EXPECT_TRUE(WaitUntil([&] { return !Window(2)->IsPlaying(); }, kWaitMs));
  EXPECT_TRUE(Window(3)->IsPlaying());
  ClickBar(CShortcutsDlg::IDC_CONNECT); // the channel road: the one channel opens again
  EXPECT_TRUE(WaitUntil([&] { return device_->IsPlaying(3); }, kWaitMs));
  tree->setCurrentItem(device_->GetTreeItem());
  ClickBar(CShortcutsDlg::IDC_DISCONNECT);
  EXPECT_TRUE(WaitUntil([&] { return !device_->IsPlaying(1) && !device_->IsPlaying(4); }, kWaitMs));
  Select(0);
  ClickBar(CShortcutsDlg::IDC_CONNECT); // from the selected window on
  ASSERT_TRUE(WaitUntil(
      [&] {
        return device_->IsPlaying(1) && device_->IsPlaying(2) && device_->IsPlaying(3) &&
               device_->IsPlaying(4);
      },
      kWaitMs));
  ClickBar(CShortcutsDlg::IDC_DISCONNECT_ALL);
  EXPECT_TRUE(WaitUntil([&] { return !device_->IsPlaying(1) && !device_->IsPlaying(2); }, kWaitMs));
  Select(0);
  EXPECT_FALSE(Bar().VolumeSlider()->isEnabled()) << "no channel, no volume";

  // Nothing selected: one log entry and the pop-up text, nothing opens.
  const int entries = LogRows("LogSubType = 60112");
  tree->setCurrentItem(nullptr);
  ClickBar(CShortcutsDlg::IDC_CONNECT);
  ASSERT_TRUE(TLogServer::Instance().Flush(5000));
  EXPECT_EQ(LogRows("LogSubType = 60112"), entries + 1);
  Settle();
  EXPECT_FALSE(device_->IsPlaying(1));
}

TEST_F(LiveBarsTest, SplitSelectorAlarmButtonShowModeAndSequenceWithoutGroups) {
  PlayAll();
  ClickBar(CShortcutsDlg::IDC_WINDOWS);
  CSplitWndDlg* popup = Bar().SplitPopup();
  ASSERT_TRUE(popup);
  EXPECT_TRUE(popup->isVisible());
  QWidget* windows = Bar().Button(CShortcutsDlg::IDC_WINDOWS);
  const QPoint below = windows->mapToGlobal(QPoint(0, windows->height()));
  const QPoint above = windows->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(popup->x(), below.x());
  // The child view hides the alarm list at every resize: the popup opens above the button.
  ASSERT_EQ(Bar().m_bAlarmListHidden, 1);
  EXPECT_EQ(popup->geometry().bottom(), above.y() - 6);
  Click(popup->Button(9));
  EXPECT_TRUE(WaitUntil([&] { return Grid().WindowCount() == 9; }, kWaitMs));
  EXPECT_FALSE(popup->isVisible()) << "a choice closes the popup";
  ClickBar(CShortcutsDlg::IDC_WINDOWS);
  EXPECT_TRUE(popup->isVisible()) << "and the button opens it again";

  ClickBar(CShortcutsDlg::IDC_ALARM);
  EXPECT_FALSE(popup->isVisible()) << "the alarm button closes the popup";
  EXPECT_EQ(Bar().m_bAlarmListHidden, 0);
  EXPECT_TRUE(View().AlarmList().isVisible());
  EXPECT_EQ(Bar().geometry().bottom() + 1, View().AlarmList().geometry().top());
  ClickBar(CShortcutsDlg::IDC_WINDOWS);
  EXPECT_EQ(popup->y(), windows->mapToGlobal(QPoint(0, windows->height())).y() + 5)
      << "below the button while the alarm list shows";
  ClickBar(CShortcutsDlg::IDC_ALARM);
  EXPECT_FALSE(View().AlarmList().isVisible());

  QComboBox* mode = Bar().ShowModeBox();
  const int other = mode->currentIndex() == 0 ? 1 : 0;
  mode->setCurrentIndex(other);
  emit mode->activated(other);
  EXPECT_EQ(LiveViewContext().ShowScale.load(), other);
  QFile config(home.path("Systemcfg.xml"));
  ASSERT_TRUE(config.open(QIODevice::ReadOnly));
  EXPECT_TRUE(config.readAll().contains(QString("<ShowScale>%1</ShowScale>").arg(other).toUtf8()));

  BoxAnswerer boxes;
  ClickBar(CShortcutsDlg::IDC_SEQUENCE);
  EXPECT_EQ(boxes.texts, QStringList{GetLanText(10869)});
  EXPECT_FALSE(Checked(CShortcutsDlg::IDC_SEQUENCE));
  EXPECT_EQ(TreeContext().PreviewMode.load(), kPreviewSingle);
}

TEST_F(LiveBarsTest, TimedCaptureTakesBitmapsOnTheIntervalAndBitRateShowsKbps) {
  PlayAll();
  // Timed and remote pictures are taken without log entry, pop-up or preview window, whatever
  // the setting for the operator's own snapshots.
  app.m_SysConfig.ShowPicture = 1;
  ASSERT_TRUE(TLogServer::Instance().Flush(5000));
  const int entries = LogRows("LogSubType = 60003");
  const int shown = app.frame->Count("CMainFrame::ShowSnapshotPreview");
  LiveViewContext().TimedCapture = 5;
  SendMessage(Window(0)->GetSafeHwnd(), WM_COMMAND, PreviewCommand::TimedCapture);
  ASSERT_EQ(Window(0)->TimedCaptureOn(), 1);
  for (int s = 0; s < 4; ++s)
    clock->Advance(1000);
  Settle();
  EXPECT_TRUE(FilesBelow(pictures, "*.bmp").isEmpty()) << "not yet 5 s";
  clock->Advance(1000);
  ASSERT_TRUE(WaitUntil([&] { return FilesBelow(pictures, "*.bmp").size() == 1; }, kWaitMs));
  const QStringList bmps = FilesBelow(pictures, "*.bmp");
  QImageReader reader(bmps[0]);
  EXPECT_EQ(reader.format(), "bmp");
  EXPECT_EQ(reader.read().size(), QSize(176, 144));
  for (int s = 0; s < 5; ++s)
    clock->Advance(1000);
  EXPECT_TRUE(WaitUntil([&] { return FilesBelow(pictures, "*.bmp").size() == 2; }, kWaitMs));
  SendMessage(Window(0)->GetSafeHwnd(), WM_COMMAND, PreviewCommand::TimedCapture);
  EXPECT_EQ(Window(0)->TimedCaptureOn(), 0);
  // The remote command's picture, as the listener takes it.
  ASSERT_EQ(device_->Snapshot(pictures + "/remote.bmp", 1, 1), 1);
  Settle();
  ASSERT_TRUE(TLogServer::Instance().Flush(5000));
  EXPECT_EQ(LogRows("LogSubType = 60003"), entries);
  EXPECT_EQ(app.frame->Count("CMainFrame::ShowSnapshotPreview"), shown);
  EXPECT_TRUE(app.frame->findChildren<CPreview*>().isEmpty());
  app.m_SysConfig.ShowPicture = 0;

  SendMessage(Window(0)->GetSafeHwnd(), WM_COMMAND, CVideoPViewDlg::kCommandBitRate);
  EXPECT_TRUE(WaitUntil(
      [&] {
        clock->Advance(1000);
        return Window(0)->RightText().endsWith(" Kbps");
      },
      kWaitMs));
  SendMessage(Window(0)->GetSafeHwnd(), WM_COMMAND, CVideoPViewDlg::kCommandBitRate);
  EXPECT_TRUE(Window(0)->RightText().isEmpty());
}

TEST_F(LiveBarsTest, TheToolBarsTabsLayoutsAndConnectWorkByClicks) {
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  TPreviewToolDlg& tool = View().PreviewTool();
  View().ShowPage(3);
  QCoreApplication::processEvents();
  for (int id : {TPreviewToolDlg::IDC_GROUP, TPreviewToolDlg::IDC_OPTION,
                 TPreviewToolDlg::IDC_RECORD, TPreviewToolDlg::IDC_USER, TPreviewToolDlg::IDC_LOG})
    EXPECT_TRUE(tool.Button(id)->isVisible()) << id;
  EXPECT_FALSE(tool.Button(TPreviewToolDlg::IDC_DEVICE)->isVisible());
  Click(tool.Button(TPreviewToolDlg::IDC_USER));
  EXPECT_EQ(View().DeviceMng().m_nCurPage, 5);
  EXPECT_TRUE(tool.Button(TPreviewToolDlg::IDC_USER)->GetChecked());
  Click(tool.Button(TPreviewToolDlg::IDC_LOG));
  EXPECT_EQ(View().DeviceMng().m_nCurPage, 6);
  EXPECT_FALSE(tool.Button(TPreviewToolDlg::IDC_USER)->GetChecked());
  EXPECT_TRUE(tool.Button(TPreviewToolDlg::IDC_LOG)->GetChecked());
  View().ShowPage(4);
  QCoreApplication::processEvents();
  Click(tool.Button(TPreviewToolDlg::IDC_DEVICE));
  EXPECT_EQ(View().DeviceMng().m_nCurPage, 0);
  EXPECT_TRUE(tool.Button(TPreviewToolDlg::IDC_DEVICE)->GetChecked());
  EXPECT_TRUE(tool.Button(TPreviewToolDlg::IDC_LOG)->GetChecked()) << "not in its group";

  // The live set, shown as the child view never does, acts on the grid.
  View().ShowPage(0);
  tool.show();
  tool.ShowPage(0);
  QCoreApplication::processEvents();
  Click(tool.Button(1530)); // 4
  EXPECT_TRUE(WaitUntil([&] { return Grid().WindowCount() == 4; }, kWaitMs));
  Click(tool.Button(1531)); // 6: leaves the mark of 4
  EXPECT_TRUE(WaitUntil([&] { return Grid().WindowCount() == 6; }, kWaitMs));
  EXPECT_TRUE(tool.Button(1530)->GetChecked());
  EXPECT_FALSE(tool.Button(1531)->GetChecked());
  for (int width : {1280, 1920}) {
    tool.resize(width, tool.height());
    Bar().resize(width - 300, Bar().height());
    QCoreApplication::processEvents();
    EXPECT_TRUE(tool.grab().save(QString("preview_tool_live_%1.png").arg(width)));
    EXPECT_TRUE(Bar().grab().save(QString("shortcuts_%1.png").arg(width)));
  }
  GetQelTree()->setCurrentItem(device_->GetTreeItem());
  Click(tool.Button(TPreviewToolDlg::IDC_CONNECT));
  ASSERT_TRUE(WaitUntil([&] { return AllPlay(); }, kWaitMs));
  GetQelTree()->setCurrentItem(device_->GetSubChannel(0)->GetTreeItem());
  Click(tool.Button(TPreviewToolDlg::IDC_DISCONNECT));
  EXPECT_TRUE(WaitUntil([&] { return !device_->IsPlaying(1); }, kWaitMs));
  Click(tool.Button(TPreviewToolDlg::IDC_DISCONNECT_ALL));
  EXPECT_TRUE(WaitUntil([&] { return !device_->IsPlaying(2); }, kWaitMs));
  Click(tool.Button(TPreviewToolDlg::IDC_MULTI_MONITOR));
  EXPECT_TRUE(tool.Button(TPreviewToolDlg::IDC_MULTI_MONITOR)->GetChecked());
  EXPECT_FALSE(tool.Button(1530)->GetChecked());

  TreeContext().PreviewMode = kPreviewGroupCycle;
  Click(tool.Button(1539)); // 36: inert while groups cycle
  Settle();
  EXPECT_EQ(Grid().WindowCount(), 6);
  EXPECT_FALSE(tool.Button(1539)->GetChecked());
  BoxAnswerer boxes;
  Click(tool.Button(TPreviewToolDlg::IDC_SEQUENCE)); // stops the cycle after OK
  EXPECT_EQ(boxes.texts, QStringList{GetLanText(10868)});
  EXPECT_EQ(TreeContext().PreviewMode.load(), kPreviewSingle);
  EXPECT_EQ(app.PreviewMode, kPreviewSingle);
}

TEST_F(LiveBarsTest, ASoundTheDeviceRefusesIsReportedAndTakesNoWindow) {
  PlayAll();
  QStringList shown;
  const auto popup = TreeContext().ShowInfo;
  TreeContext().ShowInfo = [&](const QString& text, const QString&) { shown << text; };
  Select(1);
  sim->Device(0)->FailNext(SimOp::Audio, 1);
  ClickBar(CShortcutsDlg::IDC_SOUND);
  EXPECT_SOON(!shown.isEmpty()) << "the device's refusal comes back from its worker";
  TreeContext().ShowInfo = popup;
  EXPECT_EQ(shown, QStringList{GetLanText(13100)});
  EXPECT_EQ(Grid().SoundIndex(), -1) << "no window holds a sound that does not play";
  EXPECT_EQ(Window(1)->SoundOn(), 0);
  EXPECT_FALSE(Window(1)->Button(1066)->GetChecked());
  EXPECT_FALSE(Checked(CShortcutsDlg::IDC_SOUND));
  EXPECT_SOON(device_->IsOpenAudio(2) == 0);
  ClickBar(CShortcutsDlg::IDC_SOUND); // the device answers again
  EXPECT_EQ(Grid().SoundIndex(), 1);
  EXPECT_SOON(device_->IsOpenAudio(2) == 1);
  EXPECT_TRUE(Checked(CShortcutsDlg::IDC_SOUND));
}

class LiveAudioTest : public LiveBarsTest {
protected:
  static constexpr qsizetype kBlockBytes = 640; // a device's frame: 40 ms
  static double DeviceToneHz(int channel) { return 300.0 + 100.0 * channel; }

  // The tone that the output opened last plays, once it played a few blocks.
  double HeardHz() {
    QByteArray pcm;
    WaitUntil(
        [&] {
          const auto outputs = audio.Outputs();
          pcm = outputs.empty() || !outputs.back().open ? QByteArray() : outputs.back().pcm;
          return pcm.size() >= 3 * kBlockBytes;
        },
        kWaitMs);
    return pcm.size() >= kBlockBytes ? ToneHz(pcm.right(kBlockBytes)) : 0;
  }

  FakeAudio audio;
};

TEST_F(LiveAudioTest, SoundIsTheSelectedChannelsToneAndMovesWithItAtTheSlidersVolume) {
  PlayAll();
  Select(0);
  ClickBar(CShortcutsDlg::IDC_SOUND);
  ASSERT_EQ(Grid().SoundIndex(), 0);
  EXPECT_NEAR(HeardHz(), DeviceToneHz(1), 3);
  EXPECT_SOON(audio.OpenOutputs() == 1);

  // The slider's keys: one step down, then its least.
  CBitmapSlider* slider = Bar().VolumeSlider();
  ASSERT_TRUE(slider->isEnabled());
  QTest::keyClick(slider, Qt::Key_Left);
  ASSERT_TRUE(WaitUntil([&] { return audio.Outputs().back().volume == 99; }, kWaitMs));
  QTest::keyClick(slider, Qt::Key_Home);
  ASSERT_TRUE(WaitUntil([&] { return audio.Outputs().back().volume == 30; }, kWaitMs));

  // The window's own sound button on the third window takes the one sound of the grid. The
  // device opens its sound on its own thread: the tone is heard once its output is there.
  const size_t outputs = audio.Outputs().size();
  Click(Window(2)->Button(1066));
  ASSERT_EQ(Grid().SoundIndex(), 2);
  EXPECT_SOON(device_->IsOpenAudio(1) == 0);
  EXPECT_SOON(device_->IsOpenAudio(3) == 1);
  EXPECT_SOON(audio.Outputs().size() > outputs);
  EXPECT_SOON(audio.OpenOutputs() == 1) << "the first window's output closed";
  EXPECT_NEAR(HeardHz(), DeviceToneHz(3), 3);

  // Pressed again, it stops: nothing plays.
  Click(Window(2)->Button(1066));
  EXPECT_EQ(Grid().SoundIndex(), -1);
  EXPECT_SOON(audio.OpenOutputs() == 0);
  EXPECT_FALSE(Checked(CShortcutsDlg::IDC_SOUND));
}

TEST_F(LiveAudioTest, TalkSendsTheMicrophoneToTheSelectedChannelUntilItStops) {
  PlayAll();
  Select(1);
  ClickBar(CShortcutsDlg::IDC_TALK);
  ASSERT_EQ(Grid().TalkIndex(), 1);
  EXPECT_TRUE(Checked(CShortcutsDlg::IDC_TALK));
  ASSERT_TRUE(WaitUntil([&] { return sim->Device(0)->Talk(2).frames >= 3; }, kWaitMs));
  EXPECT_NEAR(ToneHz(sim->Device(0)->Talk(2).last), FakeAudio::kMicHz, 3);
  const QString stats = sim->Execute("stats 0");
  EXPECT_FALSE(stats.contains(" talk=0 ")) << stats.toStdString();

  // Talk moves to another window: the first channel's ends.
  Select(3);
  ClickBar(CShortcutsDlg::IDC_TALK); // ends the one talk
  EXPECT_EQ(Grid().TalkIndex(), -1);
  EXPECT_SOON(audio.OpenInputs() == 0);
  Click(Window(3)->Button(1134));
  ASSERT_EQ(Grid().TalkIndex(), 3);
  ASSERT_TRUE(WaitUntil([&] { return sim->Device(0)->Talk(4).frames >= 1; }, kWaitMs));
  EXPECT_SOON(device_->IsTalking(2) == 0);

  // Closing the window ends its talk with its channel.
  Grid().CloseAllWindows();
  EXPECT_SOON(audio.OpenInputs() == 0);
  EXPECT_SOON(device_->IsTalking(4) == 0);
}

TEST_F(LiveAudioTest, NoOutputOrNoMicrophoneIsReportedAndChangesNothing) {
  PlayAll();
  Select(0);
  QStringList shown;
  const auto popup = TreeContext().ShowInfo;
  TreeContext().ShowInfo = [&](const QString& text, const QString&) { shown << text; };
  audio.FailOutput(true);
  ClickBar(CShortcutsDlg::IDC_SOUND);
  EXPECT_SOON(shown.size() == 1);
  EXPECT_EQ(Grid().SoundIndex(), -1);
  EXPECT_FALSE(Checked(CShortcutsDlg::IDC_SOUND));
  EXPECT_FALSE(Window(0)->Button(1066)->GetChecked());
  EXPECT_SOON(device_->IsOpenAudio(1) == 0);

  audio.FailInput(true);
  ClickBar(CShortcutsDlg::IDC_TALK);
  EXPECT_SOON(shown.size() == 2);
  EXPECT_EQ(Grid().TalkIndex(), -1);
  EXPECT_FALSE(Checked(CShortcutsDlg::IDC_TALK));
  EXPECT_SOON(device_->IsTalking(1) == 0);
  TreeContext().ShowInfo = popup;
  EXPECT_EQ(shown, (QStringList{GetLanText(13100), GetLanText(13260)}));

  // With the devices back, both work from the same window.
  audio.FailOutput(false);
  audio.FailInput(false);
  ClickBar(CShortcutsDlg::IDC_SOUND);
  EXPECT_EQ(Grid().SoundIndex(), 0);
  EXPECT_NEAR(HeardHz(), DeviceToneHz(1), 3);
  ClickBar(CShortcutsDlg::IDC_TALK);
  EXPECT_EQ(Grid().TalkIndex(), 0);
  EXPECT_TRUE(WaitUntil([&] { return sim->Device(0)->Talk(1).frames >= 1; }, kWaitMs));
}

// The title strips' choice from the window menu lands in "ShowCaption", and a later save of the
// configuration keeps it: the next start reads it back.
TEST_F(LiveBarsTest, TheTitleStripChoiceSurvivesASaveAndARestart) {
  const int shown = LiveViewContext().ShowCaption.load();
  SendMessage(Window(0)->GetSafeHwnd(), WM_COMMAND, PreviewCommand::TitleStrips);
  EXPECT_EQ(LiveViewContext().ShowCaption.load(), 1 - shown);
  TheApp().SaveSystemConfig();
  QFile config(home.path("Systemcfg.xml"));
  ASSERT_TRUE(config.open(QIODevice::ReadOnly));
  EXPECT_TRUE(
      config.readAll().contains(QString("<ShowCaption>%1</ShowCaption>").arg(1 - shown).toUtf8()));
  TheApp().ShowCaption = shown;
  TheApp().LoadSystemConfig();
  EXPECT_EQ(TheApp().ShowCaption, 1 - shown) << "what the next start reads";
}

// A preview window that plays its channel through the transfer-stream client: straight from the
// simulated device, or through a stream server (a listening socket of the test's own); the
// connection posted back to the window swaps the video for the client's surface, a snapshot goes
// through the client (told failed when it cannot be written), and closing the channel ends the
// client.
#include "CameraGridFixture.h"

#include "adapters/NetClient.h"
#include "device/LoginThreads.h"
#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"
#include "liveview/LiveViewContext.h"
#include "liveview/LiveViewMessages.h"
#include "liveview/PreviewMenu.h"
#include "liveview/VideoMngDlg.h"
#include "support/FilesBelow.h"
#include "support/ScopedMount.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QTcpServer>

// These tests start the transfer-stream client on the grid's first window, wait for the posted
// connection to turn TransferPlaying to 1, and then compare surface, title strip, snapshot and
// client handle. The base fixture supplies the grid, the camera, the answers to menus and the
// collected log. Window and snapshot hooks live in the shared LiveViewContext and are filled with
// lambdas over a test's locals, so TearDown has to empty them. A successful start tells just that
// a client exists, which is why a wait stands between it and the checks on a playing stream.
class TransferStreamDevsimTest : public CameraGridFixture {
protected:
  TransferStreamDevsimTest() : CameraGridFixture(1, 4) {}

  void SetUp() override {
    CameraGridFixture::SetUp();
    RecordLog();
  }
  void TearDown() override {
    // The hooks may still hold lambdas that refer to a finished test's server, list or fixture.
    // They are emptied before the base tears the grid down, so nothing that runs during that can
    // call into dead objects.
    LiveViewContext().StreamServer = nullptr;
    LiveViewContext().ShowSnapshot = nullptr;
    LiveViewContext().PictureFolder = nullptr;
    CameraGridFixture::TearDown();
  }

  CVideoPViewDlg* Window() { return grid->PreviewWnd(0); }
  QWidget* TransferSurface() {
    // The surface is found by its object name, the control number written in decimal; findChild
    // gives null if the window has no child of that name.
    return Window()->findChild<QWidget*>(QString::number(CVideoPViewDlg::kTransferStaticId));
  }
};

TEST_F(TransferStreamDevsimTest, PlaysStraightFromTheDeviceAndEndsWithTheChannel) {
  CVideoPViewDlg* window = Window();
  ASSERT_EQ(window->StartTransferStream(), 1);
  ASSERT_TRUE(WaitUntil([&] { return window->TransferPlaying() == 1; }, kWaitMs));
  EXPECT_FALSE(window->Surface()->isVisible());
  EXPECT_TRUE(TransferSurface()->isVisible());
  EXPECT_EQ(window->TitleStripShown(), 0);
  EXPECT_EQ(window->StartTransferStream(), 0) << "one client a window";

  // The snapshot goes through the client, whose picture is reported with 60108.
  QStringList shown;
  LiveViewContext().ShowSnapshot = [&shown](const QString& file) { shown << file; };
  LiveViewContext().PictureFolder = [this] { return home.path("pictures"); };
  // The answer has to be set before ShowContextMenu, which opens the menu and takes the choice
  // from it; menuItems then holds the texts that menu offered.
  OnNextMenu(PreviewCommand::Snapshot);
  window->ShowContextMenu(window->mapToGlobal(QPoint(60, 60)));
  EXPECT_EQ(menuItems, QStringList{GetLanText(10112)}) << "only the snapshot through the client";
  // The picture arrives some time after the command, so the test waits for the hook to be told
  // before it looks for the file.
  ASSERT_TRUE(WaitUntil([&] { return shown.size() == 1; }, kWaitMs));
  EXPECT_TRUE(QFile::exists(shown.front())) << shown.front().toStdString();
  EXPECT_TRUE(shown.front().startsWith(home.path("pictures/")));
  ASSERT_FALSE(log.filter("6/60003").isEmpty()) << log.join('\n').toStdString();

  EXPECT_EQ(window->CloseShownChannel(), 1);
  EXPECT_EQ(window->TransferHandle(), 0);
  EXPECT_EQ(window->TransferPlaying(), 0);
  EXPECT_FALSE(TransferSurface()->isVisible());
  EXPECT_EQ(window->TitleStripShown(), 1) << "the strip comes back as it was";
  // No wait precedes this count, so the client must have ended by the time CloseShownChannel
  // returns.
  EXPECT_EQ(NetClientsRunning(), 0);
}

TEST_F(TransferStreamDevsimTest, GoesThroughTheDevicesStreamServer) {
  QTcpServer server;
  // Port 0 lets the system pick a free port, which the registry lambda reads back with serverPort.
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  Cam()->SetVtduID(7);
  // This registry knows id 7 alone. For another id it returns false and leaves address and port
  // untouched, which makes StartTransferStream return 0 further down.
  LiveViewContext().StreamServer = [&server](unsigned id, QByteArray* address, int* port) {
    if (id != 7)
      return false;
    *address = "127.0.0.1";
    *port = server.serverPort();
    return true;
  };
  CVideoPViewDlg* window = Window();
  ASSERT_EQ(window->StartTransferStream(), 1);
  // Nothing takes the connection with nextPendingConnection, so it stays pending and the wait
  // cannot miss it. The server sends no data either, so playing depends here on the connection and
  // not on received video.
  EXPECT_TRUE(WaitUntil([&] { return server.hasPendingConnections(); }, kWaitMs))
      << "the client joins the stream server, not the device";
  ASSERT_TRUE(WaitUntil([&] { return window->TransferPlaying() == 1; }, kWaitMs));
  window->StopTransferStream();
  EXPECT_EQ(window->TransferPlaying(), 0);
  EXPECT_TRUE(window->IsPlaying()) << "the channel itself plays on";

  Cam()->SetVtduID(8);
  EXPECT_EQ(window->StartTransferStream(), 0) << "a server the registry lacks";
  // A refused start leaves the handle at 0, so no half-started client remains to be stopped.
  EXPECT_EQ(window->TransferHandle(), 0);
}

TEST_F(TransferStreamDevsimTest, AConnectionToldAfterItsClientStoppedChangesNothing) {
  CVideoPViewDlg* window = Window();
  // SendMessage returns after the window has handled the message, so the checks can follow
  // directly. The last argument carries the client's handle, by which the window can tell a
  // stopped client from the running one.
  const auto toldLate = [window](int handle) {
    SendMessage(window->GetSafeHwnd(), WM_DEVICE_LINK_OK, WPARAM(window->GetSafeHwnd().value()),
                handle);
  };
  ASSERT_EQ(window->StartTransferStream(), 1);
  const int stopped = window->TransferHandle();
  window->StopTransferStream();
  toldLate(stopped);
  EXPECT_EQ(window->TransferPlaying(), 0);
  EXPECT_TRUE(window->Surface()->isVisible());
  EXPECT_FALSE(TransferSurface()->isVisible());

  ASSERT_EQ(window->StartTransferStream(), 1);
  ASSERT_TRUE(WaitUntil([&] { return window->TransferPlaying() == 1; }, kWaitMs));
  // The running client has already hidden the strip. Were the old handle taken for a new
  // connection, the hidden state could be remembered as the one to restore, and the stop below
  // would leave the strip hidden.
  toldLate(stopped); // while another client plays
  window->StopTransferStream();
  EXPECT_EQ(window->TitleStripShown(), 1) << "the strip hidden by the running client comes back";
}

// A picture the client cannot write (its folder on a full disk) is told as a failed snapshot, never
// as taken: nothing is shown and nothing is left in the folder; with room again it is taken.
TEST_F(TransferStreamDevsimTest, ASnapshotThatCannotBeWrittenIsToldFailed) {
  // The small file system is mounted over the picture folder itself, so filling it makes just
  // these snapshots fail; 256 * 1024 bytes are quickly filled.
  ScopedMount disk(ScopedMount::Tmpfs, home.path("pictures"), 256 * 1024);
  if (!disk.ok())
    GTEST_SKIP() << "no tmpfs can be mounted here";
  CVideoPViewDlg* window = Window();
  ASSERT_EQ(window->StartTransferStream(), 1);
  ASSERT_TRUE(WaitUntil([&] { return window->TransferPlaying() == 1; }, kWaitMs));
  QStringList shown;
  LiveViewContext().ShowSnapshot = [&shown](const QString& file) { shown << file; };
  LiveViewContext().PictureFolder = [this] { return home.path("pictures"); };
  // An operation is logged by its text and not its number, so the text is looked up first and the
  // log narrowed twice, by the code and then by that text.
  const auto told = [this](int operation) {
    QString text;
    COperationTable::Global().GetText(operation, text);
    return log.filter("6/60003").filter(text).size();
  };
  // Both counts must start at 0, because the checks below expect exactly one line.
  ASSERT_FALSE(told(60109) > 0 || told(60108) > 0);
  FillDisk(home.path("pictures"));
  const auto snapshot = [&] {
    OnNextMenu(PreviewCommand::Snapshot);
    window->ShowContextMenu(window->mapToGlobal(QPoint(60, 60)));
  };
  snapshot();
  ASSERT_TRUE(WaitUntil([&] { return told(60109) == 1; }, kWaitMs)) << log.join('\n').toStdString();
  EXPECT_EQ(told(60108), 0) << "never told taken";
  EXPECT_TRUE(shown.isEmpty());
  EXPECT_EQ(FilesBelow(home.path("pictures"), "*"), QStringList{home.path("pictures/filler")})
      << "nothing left beside";

  ASSERT_TRUE(QFile::remove(home.path("pictures/filler")));
  snapshot();
  ASSERT_TRUE(WaitUntil([&] { return shown.size() == 1; }, kWaitMs));
  EXPECT_EQ(told(60108), 1);
  EXPECT_TRUE(QFile::exists(shown.front()));
  window->StopTransferStream();
}

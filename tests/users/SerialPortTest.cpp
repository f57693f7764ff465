// The serial pass-through over a pseudo-terminal pair with the real QSerialPort: bytes written to
// the line reach the device of the selected window's channel in pieces of at most 256 bytes, a
// piece of one byte is dropped, and a port that does not open is reported once in the log and
// the pop-up.

#include "UserTestSupport.h"

#include "device/IDevice.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/TreeLinks.h"
#include "foundation/OperationTable.h"
#include "support/PtyPair.h"
#include "support/WaitUntil.h"
#include "users/ComMng.h"
#include "users/SerialService.h"

#include <QComboBox>
#include <QPushButton>

#include <fcntl.h>

namespace {

// Stands in for the device at the end of the line. It copies each block, since the data pointer
// belongs to the caller and need not be valid after the call.
struct RecordingDevice : CIDevice {
  int SetServerConfig(void* data, unsigned long size, long channel) override {
    blocks << QByteArray(static_cast<const char*>(data), qsizetype(size));
    channels << channel;
    return 1;
  }
  QList<QByteArray> blocks;
  QList<long> channels;
};

// The device is found through the parent, which the test has to set; 3 is the number that must
// arrive with the data.
struct Channel : CIDevice {
  CIDevice* parent = nullptr;
  CIDevice* GetParentDevice() const override { return parent; }
  UINT GetChannelNumber() const override { return 3; }
};

struct Window : IPreviewWnd {
  CDeviceBase* channel = nullptr;
  CDeviceBase* ShownChannel() const override { return channel; }
  void CloseChannel() override {}
  BOOL OpenChannel(CDeviceBase*) override { return 0; }
  void UpdateTitle() override {}
};

// There is a window at index 0 only, so any other selection gives a null window, a case the
// delivery has to cope with.
struct Grid : IVideoGrid {
  Window window;
  int selected = 0;
  HWND GridWindow() const override { return {}; }
  QRect GridScreenRect() const override { return {}; }
  int HitTestWindow(QPoint) override { return -1; }
  void SelectWindow(int index) override { selected = index; }
  int SelectedWindow() const override { return selected; }
  int OnOpenDevice(CDeviceBase*, int) override { return 0; }
  IPreviewWnd* GetPreviewWnd(int index) override { return index == 0 ? &window : nullptr; }
};

class SerialPortTest : public UserDbTest {
protected:
  void SetUp() override {
    UserDbTest::SetUp();
    ASSERT_TRUE(pty.ok);
    // Collects the pieces here, so the tests with this service need no device.
    service.onPiece = [this](const QByteArray& piece) { pieces << piece; };
  }
  // Waits until the pieces stop growing for two passes.
  void Settle() {
    // No size equals -1, so the loop waits at least once. It ends after a wait in which no further
    // piece came.
    qsizetype before = -1;
    while (before != pieces.size()) {
      before = pieces.size();
      QTest::qWait(3 * kSerialPassMs);
    }
  }
  PtyPair pty;
  TSerialService service;
  QList<QByteArray> pieces;
};

} // namespace

TEST_F(SerialPortTest, BurstsPassInPiecesAndSingleBytesAreDropped) {
  ASSERT_TRUE(service.Open(pty.path, SerialLine{115200}));
  // Settling after this byte keeps it apart from the next write. Otherwise both could be read
  // together as "AAB", and nothing would be dropped.
  pty.Write("A");
  Settle();
  EXPECT_TRUE(pieces.isEmpty()) << "one byte is dropped";
  pty.Write("AB");
  Settle();
  ASSERT_EQ(pieces, QList<QByteArray>{"AB"});

  pieces.clear();
  QByteArray burst;
  // With at most 256 bytes each, 600 bytes need at least three pieces. Where they are split
  // depends on timing, so the test checks the joined bytes and the largest size, not the number of
  // pieces.
  for (int i = 0; i < 600; ++i)
    burst += char('a' + i % 26);
  pty.Write(burst);
  Settle();
  ASSERT_FALSE(pieces.isEmpty());
  EXPECT_EQ(pieces.join(), burst);
  for (const QByteArray& piece : pieces)
    EXPECT_LE(piece.size(), kSerialPieceBytes);
}

TEST_F(SerialPortTest, PiecesReachTheDeviceOfTheSelectedWindowsChannel) {
  RecordingDevice device;
  Channel channel;
  channel.parent = &device;
  Grid grid;
  // The delivery finds the grid through this global registration. The grid is a local object, so
  // it is taken out again at the end of the test.
  RegisterVideoMngDlg(nullptr, &grid);
  EXPECT_FALSE(DeliverSerialPiece("xy")) << "the window shows no channel";
  grid.window.channel = &channel;
  grid.selected = 1;
  EXPECT_FALSE(DeliverSerialPiece("xy")) << "no window at the selection";
  grid.selected = 0;

  // A second service without onPiece, so its pieces take the normal way to the device instead of
  // being collected by the fixture.
  TSerialService real;
  ASSERT_TRUE(real.Open(pty.path, SerialLine{}));
  // The first two bytes are control characters: the line must pass binary data on unchanged.
  pty.Write("\x01\x02PTZ");
  EXPECT_TRUE(WaitUntil([&] { return !device.blocks.isEmpty(); }, 3000));
  EXPECT_EQ(device.blocks, QList<QByteArray>{"\x01\x02PTZ"});
  EXPECT_EQ(device.channels, QList<long>{3});
  RegisterVideoMngDlg(nullptr, nullptr);
}

TEST_F(SerialPortTest, TheSettingsDialogOpensTheChosenPortOrReportsIt) {
  QStringList infos;
  // The context is shared by all tests, so the old handler is kept and put back at the end. The
  // replacement refers to the local list infos.
  auto previous = TreeContext().ShowInfo;
  TreeContext().ShowInfo = [&](const QString& text, const QString&) { infos << text; };
  CComMng dialog(&service);
  auto* baud = static_cast<QComboBox*>(dialog.GetDlgItem(16369));
  EXPECT_EQ(baud->itemText(baud->count() - 1), "115200");
  auto* port = static_cast<QComboBox*>(dialog.GetDlgItem(16107));
  dialog.show();
  // The path of the pseudo-terminal is typed in, so it need not be among the ports offered.
  port->setEditText(pty.path);
  QTest::mouseClick(static_cast<QPushButton*>(dialog.GetDlgItem(16210)), Qt::LeftButton);
  EXPECT_TRUE(service.IsOpen());
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(infos.isEmpty());

  // A failed opening must give exactly one message, the text of operation 60117. The list was
  // still empty after the successful opening, so that text can only come from this attempt.
  port->setEditText(home.path("no-such-port"));
  EXPECT_FALSE(dialog.OpenPort(true));
  QString text;
  COperationTable::Global().GetText(60117, text);
  EXPECT_EQ(infos, QStringList{text});
  TreeContext().ShowInfo = previous;
}

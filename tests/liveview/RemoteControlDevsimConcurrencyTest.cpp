// The UDP remote control against simulated devices: a real UDP client sends the datagrams to the
// grid's listener, whose commands take snapshots and record on the channels the windows show.
// Refused commands are answered with failure and leave the folder tree as it was.
#include "CameraGridFixture.h"

#include "device/DeviceIndex.h"
#include "device/DeviceTreeMessages.h"
#include "liveview/LiveViewContext.h"
#include "liveview/VideoMngDlg.h"
#include "platform/SettingsStore.h"
#include "support/WaitUntil.h"

#include <QDirIterator>
#include <QImage>
#include <QImageReader>
#include <QNetworkProxy>
#include <QUdpSocket>

namespace {

// Every file and folder below a folder, with the sizes of the files.
QStringList TreeOf(const QString& folder) {
  QStringList entries;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    entries << it.filePath().mid(folder.size()) + (it.fileInfo().isDir()
                                                       ? QString("/")
                                                       : QString(" %1").arg(it.fileInfo().size()));
  }
  entries.sort();
  return entries;
}

} // namespace

class RemoteControlDevsimTest : public CameraGridFixture {
protected:
  RemoteControlDevsimTest() : CameraGridFixture(4, 9) {}

  void BeforeGrid() override {
    root = home.path("remote");
    for (const char* folder : {"pics", "rec", "outside"})
      ASSERT_TRUE(QDir().mkpath(root + "/" + folder));
    LiveViewContext().RemoteControlRoots = [this] {
      return QStringList{root + "/pics/", root + "/rec"};
    };
    LiveViewContext().SwitchTime = 1;
    SettingsStore::setValue("RemoteControl/Port", 0);
    SettingsStore::setValue("RemoteControl/PerSecond", 1000);
  }
  void SetUp() override {
    CameraGridFixture::SetUp();
    client.setProxy(QNetworkProxy::NoProxy);
    ASSERT_TRUE(client.bind(QHostAddress::LocalHost, 0));
  }
  void TearDown() override {
    grid.reset();
    LiveViewContext().RemoteControlRoots = nullptr;
    LiveViewContext().SwitchTime = 30;
    CameraGridFixture::TearDown();
  }

  int Start() {
    grid->StopRemoteControl(); // the grid's own start had the settings of before the test's
    const int started = grid->StartRemoteControl();
    port = grid->RemoteControl().Port();
    return started;
  }
  void Send(const QByteArray& datagram, QUdpSocket& from) {
    ASSERT_EQ(from.writeDatagram(datagram, QHostAddress::LocalHost, quint16(port)),
              datagram.size());
  }
  // The next reply to the socket, empty when none came in time.
  QByteArray Reply(QUdpSocket& to, int waitMs = kLongWaitMs) {
    if (!WaitUntil([&] { return to.hasPendingDatagrams(); }, waitMs))
      return {};
    QByteArray reply(int(to.pendingDatagramSize()), '\0');
    to.readDatagram(reply.data(), reply.size());
    return reply;
  }
  QByteArray Command(int window, int command, const QString& path) {
    return "REMOTE_CTRL_CMD_" +
           QString("%1@%2@").arg(window, 2, 10, QChar('0')).arg(command).toUtf8() + path.toUtf8();
  }

  QUdpSocket client;
  QString root;
  int port = 0;
};

TEST_F(RemoteControlDevsimTest, SnapshotsAndRecordingsAreTakenForTheWindowsChannel) {
  ASSERT_EQ(Start(), 0);
  ASSERT_GT(port, 0);

  const QString picture = root + "/pics/2026_12_15/cam_03.jpg";
  Send(Command(3, 81, picture), client);
  EXPECT_EQ(Reply(client), "03@81@" + picture.toUtf8() + "@1\n");
  EXPECT_EQ(grid->SnapshotRequested(), 1);
  const QImage taken(picture, "JPEG");
  EXPECT_EQ(taken.size(), QSize(320, 240)) << "the main stream, of the kind its name says";

  // The data follows the name where a picture of that kind can be written, else the name
  // follows the data (mode 1: BMP); the reply names the file written.
  const struct {
    const char* asked;
    const char* written;
    const char* format;
  } kinds[] = {{"a.png", "a.png", "png"},    {"b.BMP", "b.BMP", "bmp"},
               {"c.jpeg", "c.jpeg", "jpeg"}, {"d.nosuchkind", "d.nosuchkind.bmp", "bmp"},
               {"e", "e.bmp", "bmp"},        {"f.gif", "f.gif.bmp", "bmp"}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.asked);
    const QString asked = root + "/pics/kinds/" + kind.asked;
    Send(Command(3, 81, asked), client);
    const QString written = root + "/pics/kinds/" + kind.written;
    EXPECT_EQ(Reply(client), "03@81@" + written.toUtf8() + "@1\n");
    QImageReader reader(written);
    EXPECT_EQ(reader.format(), kind.format);
    EXPECT_EQ(reader.size(), QSize(320, 240));
  }

  // Backslashes name the same place; the marker may follow the path behind a NUL.
  QString windows = root + "/pics/day2/b.jpg";
  windows.replace('/', '\\');
  Send(QByteArray(16, 'x') + "01@81@" + windows.toUtf8() + QByteArray(1, '\0') + "REMOTE_CTRL_CMD_",
       client);
  EXPECT_EQ(Reply(client), "01@81@" + windows.toUtf8() + "@1\n");
  EXPECT_TRUE(QFile::exists(root + "/pics/day2/b.jpg"));

  // Recording for the configured file length, then its stop.
  const QString record = root + "/rec/Cam/P_02/10_00_00.asf";
  Send(Command(2, 82, record), client);
  EXPECT_EQ(Reply(client), "02@82@" + record.toUtf8() + "@1\n");
  EXPECT_TRUE(WaitUntil([&] { return QFileInfo(record).size() > 0; }, kLongWaitMs));
  int flag = 0;
  TDeviceIndex* table = GetDeviceIndex();
  ASSERT_NE(table, nullptr);
  GetDeviceChannelFlag(table, Cam()->GetGlobalID(), 3, 2, &flag);
  EXPECT_EQ(flag, 2) << "the channel's slot says local recording";
  Send(Command(2, 83, record), client);
  EXPECT_EQ(Reply(client), "02@83@" + record.toUtf8() + "@1\n");
  const qint64 stopped = QFileInfo(record).size();
  WaitUntil([] { return false; }, 500);
  EXPECT_EQ(QFileInfo(record).size(), stopped) << "the file stays as it was stopped";
  EXPECT_FALSE(grid->PreviewWnd(2)->IsLocalRecording()) << "the window's mark is not touched";
  EXPECT_EQ(grid->RemoteControl().Answered(), 4 + int(std::size(kinds)));
}

TEST_F(RemoteControlDevsimTest, RefusedCommandsAreAnsweredWithFailureAndCreateNothing) {
  ASSERT_EQ(Start(), 0);
  QTemporaryDir elsewhere;
  const QString inside = root + "/pics/ok/a.jpg";
  struct Case {
    QByteArray datagram;
    QByteArray reply;
  };
  const Case cases[] = {
      {Command(5, 81, inside), "05@81@" + inside.toUtf8() + "@0\n"},  // an empty window
      {Command(40, 81, inside), "40@81@" + inside.toUtf8() + "@0\n"}, // no such window
      {Command(1, 84, inside), "01@84@" + inside.toUtf8() + "@0\n"},  // no such command
      {"abcdREMOTE_CTRL_CMD_01@81@" + inside.toUtf8(),                // fields at 16, 19, 22
       "00@00@@81@" + inside.toUtf8() + "@0\n"},
      {Command(1, 81, root + "/outside/a.jpg"), "01@81@" + root.toUtf8() + "/outside/a.jpg@0\n"},
      {Command(1, 81, root + "/pics/../outside/x/a.jpg"),
       "01@81@" + root.toUtf8() + "/pics/../outside/x/a.jpg@0\n"},
      {Command(1, 82, root + "/rec/new/../../outside/r.asf"),
       "01@82@" + root.toUtf8() + "/rec/new/../../outside/r.asf@0\n"},
      {Command(1, 81, elsewhere.path() + "/deep/a.jpg"),
       "01@81@" + elsewhere.path().toUtf8() + "/deep/a.jpg@0\n"},
      {Command(1, 81, "relative/a.jpg"), "01@81@relative/a.jpg@0\n"},
      {Command(1, 82, ""), "01@82@@0\n"},
  };
  for (const Case& c : cases) {
    // The folder of a path inside a root is made before the window is looked at.
    const auto tree = [&] {
      QStringList entries = TreeOf(root);
      entries.removeAll("/pics/ok/");
      return entries.join(' ').toStdString();
    };
    const std::string before = tree();
    Send(c.datagram, client);
    EXPECT_EQ(Reply(client), c.reply) << c.datagram.toStdString();
    EXPECT_EQ(tree(), before) << c.datagram.toStdString();
  }
  EXPECT_FALSE(QFile::exists(inside));
  EXPECT_TRUE(TreeOf(elsewhere.path()).isEmpty());

  // A datagram without the marker gets no reply: the next reply is the next command's.
  Send("REMOTE_CTRL_CM_01@81@" + inside.toUtf8(), client);
  Send(Command(6, 81, inside), client);
  EXPECT_EQ(Reply(client), "06@81@" + inside.toUtf8() + "@0\n");
  EXPECT_FALSE(client.hasPendingDatagrams());
}

TEST_F(RemoteControlDevsimTest, OnlyAllowedSendersAreAnsweredWithinTheRate) {
  SettingsStore::setValue("RemoteControl/Allow", "127.0.0.2");
  SettingsStore::setValue("RemoteControl/PerSecond", 1);
  ASSERT_EQ(Start(), 0);
  QUdpSocket allowed;
  allowed.setProxy(QNetworkProxy::NoProxy);
  ASSERT_TRUE(allowed.bind(QHostAddress("127.0.0.2"), 0));
  const QString path = root + "/pics/a.bmp";
  Send(Command(1, 81, path), client);
  ASSERT_TRUE(WaitUntil([&] { return grid->RemoteControl().Refused() == 1; }, kLongWaitMs));
  EXPECT_FALSE(client.hasPendingDatagrams());
  EXPECT_FALSE(QFile::exists(path));

  Send(Command(1, 81, path), allowed);
  EXPECT_EQ(Reply(allowed), "01@81@" + path.toUtf8() + "@1\n");
  // One command a second: of three sent at once at least one is dropped.
  for (int i = 0; i < 3; ++i)
    Send(Command(1, 84, path), allowed);
  EXPECT_TRUE(WaitUntil([&] { return grid->RemoteControl().Refused() >= 2; }, kLongWaitMs));
  EXPECT_EQ(TreeOf(root), QStringList({"/outside/", "/pics/", "/pics/a.bmp 230454", "/rec/"}));

  // A second listener on the same port is refused; the grid works on without it.
  SettingsStore::setValue("RemoteControl/Port", port);
  CVideoMngDlg second(4);
  EXPECT_EQ(second.StartRemoteControl(), -1);
  EXPECT_FALSE(second.RemoteControl().IsRunning());
  SettingsStore::setValue("RemoteControl/Bind", "not an address");
  SettingsStore::setValue("RemoteControl/Port", 0);
  EXPECT_EQ(second.StartRemoteControl(), -1);
}

// The client session against an in-process simulated device: login, streams, PTZ, snapshots,
// events, link loss and recovery, and operations from several threads at once.
#include "DeviceSimulator.h"
#include "TestPattern.h"
#include "adapters/DevsimSession.h"
#include "adapters/DevsimSocket.h"

#include "support/WaitUntil.h"

#include <QDir>
#include <QImage>
#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

using namespace devsim;

namespace {

// Collects what the session's callbacks deliver, from its dispatcher thread.
struct Recorder {
  // Guards the four lists: the callbacks append on the session's thread while the test reads on
  // its own.
  std::mutex mutex;
  std::vector<VideoFrame> video;
  std::vector<AudioFrame> audio;
  std::vector<Event> events;
  std::vector<DevsimLink> links;

  // The callbacks keep a pointer to this recorder, so it has to outlive the session they are given
  // to. The empty last one declines to take frames on arrival, which leaves video to the first.
  DevsimSession::Callbacks Callbacks() {
    return {[this](const VideoFrame& f) {
              std::lock_guard lock(mutex);
              video.push_back(f);
              // Keeps the newest 64 frames of all streams together, so index 0 is the oldest one
              // kept and not necessarily the first that arrived.
              if (video.size() > 64)
                video.erase(video.begin());
            },
            [this](const AudioFrame& f) {
              std::lock_guard lock(mutex);
              audio.push_back(f);
            },
            [this](const Event& e) {
              std::lock_guard lock(mutex);
              events.push_back(e);
            },
            [this](DevsimLink l) {
              std::lock_guard lock(mutex);
              links.push_back(l);
            },
            {}};
  }
  // Runs f under the lock and returns its result by value. The mutex is not recursive: f must read
  // the lists directly, since a call to Video, Saw or SawEvent from inside it would deadlock.
  template <class F> auto With(F f) {
    std::lock_guard lock(mutex);
    return f();
  }
  // Copies the matching frames in the order they arrived, so that a test can decode pictures at
  // leisure without holding up the callbacks.
  std::vector<VideoFrame> Video(int channel, StreamKind kind) {
    std::lock_guard lock(mutex);
    std::vector<VideoFrame> out;
    for (const VideoFrame& f : video)
      if (f.channel == channel && f.stream == kind)
        out.push_back(f);
    return out;
  }
  // Looks through the whole history, not at the present state: a state reported once keeps
  // answering true, even after the link has moved on.
  bool Saw(DevsimLink state) {
    std::lock_guard lock(mutex);
    return std::find(links.begin(), links.end(), state) != links.end();
  }
  // A negative value matches events with any value, so an event whose value is -1 can't be asked
  // for by that value.
  bool SawEvent(std::uint32_t code, int value = -1) {
    std::lock_guard lock(mutex);
    return std::any_of(events.begin(), events.end(), [&](const Event& e) {
      return e.code == code && (value < 0 || e.value == value);
    });
  }
};

// The centre of the red marker square in a picture, or (-1, -1).
QPointF MarkerCentre(const QImage& image) {
  double x = 0, y = 0;
  int count = 0;
  for (int row = 0; row < image.height(); ++row)
    for (int col = 0; col < image.width(); ++col) {
      const QRgb p = image.pixel(col, row);
      // The limits leave room around pure red because JPEG is lossy and changes colours, above all
      // at the edges of the square.
      if (qRed(p) > 170 && qGreen(p) < 90 && qBlue(p) < 90) {
        x += col;
        y += row;
        ++count;
      }
    }
  // The centre is the mean position of the red pixels, e.g. columns 80 to 96 give 88. With 20 or
  // fewer, stray pixels could pass for the square, so the answer is (-1, -1); callers test x > 0
  // before they trust it.
  return count > 20 ? QPointF(x / count, y / count) : QPointF(-1, -1);
}

// Data that is no JPEG gives a null image, whose size matches none of the expected ones.
QImage Picture(const QByteArray& jpeg) { return QImage::fromData(jpeg, "JPEG"); }

// Starts a simulator with one two-channel device, index 0, for each test. The sessions are locals
// of the test bodies and so end before the recorder and the simulator they use.
class DevsimSessionTest : public ::testing::Test {
protected:
  void SetUp() override {
    DeviceConfig c = DeviceConfig::ForType(64);
    c.address = "127.0.0.1";
    // Port 0 lets the system choose a free port, so tests can run side by side. The chosen one is
    // known only once the device is added, which is why the port is read back from its
    // configuration below.
    c.dataPort = 0;
    c.httpPort = -1;
    c.channels = 2;
    c.main = {320, 240, 25};
    c.sub = {176, 144, 25};
    c.upgradeMs = 200;
    c.rebootMs = 200;
    QString error;
    ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
    ASSERT_EQ(sim.AddDevice(c, &error), 0) << error.toStdString();
    port = std::uint16_t(sim.Device(0)->Config().dataPort);
  }

  // Short times, so that losing and regaining a link takes well under a second. The pings come
  // several times within the link time-out, 100 against 600 ms, and a request may outlast it. With
  // 0 reconnect attempts the session goes on trying; a test that wants it to give up sets a
  // number.
  static DevsimOptions Fast() {
    DevsimOptions o;
    o.connectTimeoutMs = Scaled(1000);
    o.requestTimeoutMs = Scaled(3000);
    o.keepAliveMs = Scaled(100);
    o.linkTimeoutMs = Scaled(600);
    o.reconnectIntervalMs = Scaled(100);
    o.reconnectAttempts = 0;
    return o;
  }

  // Sets the callbacks before logging in, so that nothing delivered right after the login is
  // missed.
  bool LogIn(DevsimSession& session, const QString& password = "qorte") {
    session.SetCallbacks(recorder.Callbacks());
    return session.Login("127.0.0.1", port, "qorte", password);
  }

  DeviceSimulator sim;
  std::uint16_t port = 0;
  Recorder recorder;
};

} // namespace

TEST_F(DevsimSessionTest, LoginGivesDeviceInformationAndRefusalsGiveMinusTwo) {
  DevsimSession session(Fast());
  // The device's password is the default of LogIn, so this is the first of the two refusals
  // counted at the end.
  EXPECT_FALSE(LogIn(session, "wrong"));
  EXPECT_EQ(session.GetLastError(), DevsimError::LoginRefused);
  EXPECT_FALSE(session.IsLoggedIn());
  // The last argument names the device family the caller expects; 256 against this device's 64
  // must fail although user and password are right.
  EXPECT_FALSE(session.Login("127.0.0.1", port, "qorte", "qorte", 256)) << "not an ONVIF device";
  EXPECT_EQ(session.GetLastError(), DevsimError::LoginRefused);
  EXPECT_EQ(sim.Execute("login 0 refuse"), "OK");
  // Now the right password is refused by the device itself, the second refusal it counts.
  EXPECT_FALSE(LogIn(session));
  EXPECT_EQ(session.GetLastError(), DevsimError::LoginRefused);
  EXPECT_EQ(sim.Execute("login 0 accept"), "OK");

  ASSERT_TRUE(session.Login("127.0.0.1", port, "qorte", "qorte", 64));
  EXPECT_TRUE(session.IsLoggedIn());
  EXPECT_EQ(session.GetLastError(), DevsimError::Ok);
  const DeviceInfo info = session.Info();
  EXPECT_EQ(info.typeCode, 64u);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.name, "VEZIDIVU-1");
  EXPECT_EQ(info.mac, "02:56:5A:40:00:00");
  EXPECT_EQ(info.configKind, 100004u);
  EXPECT_NE(session.SessionId(), 0u);
  DeviceInfo again;
  ASSERT_TRUE(session.GetDeviceInfo(&again));
  EXPECT_EQ(again.name, info.name);
  // The wrong password and the login after the refuse command make two; the family mismatch adds
  // none.
  EXPECT_EQ(sim.Device(0)->Stats().refusedLogins, 2u)
      << "a device of another family is refused before the proof is sent";
}

TEST_F(DevsimSessionTest, UnreachableAndForeignAddressesGiveMinusThree) {
  std::uint16_t freePort = 0;
  {
    QString error;
    // Listening on port 0 is how the test learns a port that was free a moment ago; the socket
    // closes at the end of the block.
    Socket probe = ListenTcp("127.0.0.1", 0, &freePort, &error);
  } // closed again: nothing listens there now
  DevsimSession session(Fast());
  EXPECT_FALSE(session.Login("127.0.0.1", freePort, "qorte", "qorte"));
  EXPECT_EQ(session.GetLastError(), DevsimError::Unreachable);
  // This address belongs to a range reserved for documentation, so no real host is meant to answer
  // there.
  EXPECT_FALSE(session.Login("192.0.2.1", 8200, "qorte", "qorte")) << "only loopback devices exist";
  EXPECT_EQ(session.GetLastError(), DevsimError::Unreachable);
  EXPECT_FALSE(session.Login("camera.example", 8200, "qorte", "qorte")) << "no name look-up";
  EXPECT_EQ(session.GetLastError(), DevsimError::Unreachable);
  // Without a login the missing login is the error, even though channel and stream are valid.
  EXPECT_FALSE(session.OpenStream(1, StreamKind::Main));
  EXPECT_EQ(session.GetLastError(), DevsimError::NotLoggedIn);
}

TEST_F(DevsimSessionTest, StreamsDeliverJpegFramesThatDecodeAndChange) {
  DevsimSession session(Fast());
  ASSERT_TRUE(LogIn(session));
  StreamReply sub, main;
  ASSERT_TRUE(session.OpenStream(1, StreamKind::Sub, &sub));
  ASSERT_TRUE(session.OpenStream(2, StreamKind::Main, &main));
  // The replies carry the sizes the fixture configured, 176x144 for the sub stream and 320x240 for
  // the main stream.
  EXPECT_EQ(sub.width, 176);
  EXPECT_EQ(main.height, 240);
  // Three frames of each stream are needed, because the checks below compare the first with the
  // third.
  ASSERT_TRUE(WaitUntil([&] {
    return recorder.Video(1, StreamKind::Sub).size() >= 3 &&
           recorder.Video(2, StreamKind::Main).size() >= 3;
  }));
  const std::vector<VideoFrame> frames = recorder.Video(1, StreamKind::Sub);
  QImage first = Picture(frames[0].jpeg), third = Picture(frames[2].jpeg);
  ASSERT_FALSE(first.isNull());
  ASSERT_FALSE(third.isNull());
  EXPECT_EQ(first.size(), QSize(176, 144));
  // Consecutive numbers show that no frame was lost between device and callback.
  EXPECT_EQ(frames[1].sequence, frames[0].sequence + 1);
  EXPECT_GE(frames[2].ptsMs, frames[0].ptsMs);
  EXPECT_NE(first, third) << "the frame bar and number move every frame";
  EXPECT_EQ(Picture(recorder.Video(2, StreamKind::Main)[0].jpeg).size(), QSize(320, 240));

  // Channel 3 is beyond this device and channel 33 beyond what the protocol can carry; the caller
  // gets the same error for both.
  EXPECT_FALSE(session.OpenStream(3, StreamKind::Main)) << "the device has two channels";
  EXPECT_EQ(session.GetLastError(), DevsimError::BadChannel);
  EXPECT_FALSE(session.OpenStream(33, StreamKind::Main));
  EXPECT_EQ(session.GetLastError(), DevsimError::BadChannel);
  EXPECT_TRUE(session.CloseStream(1, StreamKind::Sub));
}

// A device asked to cycle its pictures renders a few once and sends them again in turn, each with
// its own frame mark: what lets a benchmark ask for more frames than the machine could render.
TEST_F(DevsimSessionTest, ACycleOfPicturesRepeatsWithFreshMarks) {
  DeviceConfig c;
  QString error;
  // A negative cycle and an excessive one must both be refused when the text is read, before a
  // device exists.
  EXPECT_FALSE(DeviceFromSpec("type=64,pictureCycle=-1", 1, &c, &error));
  EXPECT_FALSE(DeviceFromSpec("type=64,pictureCycle=100000", 1, &c, &error));
  ASSERT_TRUE(
      DeviceFromSpec("type=64,dataPort=0,httpPort=-1,sub=176x144@25,pictureCycle=3", 1, &c, &error))
      << error.toStdString();
  ASSERT_EQ(sim.AddDevice(c, &error), 1) << error.toStdString();
  // LogIn uses this member, so changing it sends the session to the new device and not to the
  // fixture's.
  port = std::uint16_t(sim.Device(1)->Config().dataPort);
  DevsimSession session(Fast());
  ASSERT_TRUE(LogIn(session));
  ASSERT_TRUE(session.OpenStream(1, StreamKind::Sub));
  // Seven frames are more than two rounds of a cycle of three, so frames three and six apart are
  // among them.
  ASSERT_TRUE(WaitUntil([&] { return recorder.Video(1, StreamKind::Sub).size() >= 7; }));
  const std::vector<VideoFrame> frames = recorder.Video(1, StreamKind::Sub);
  // The picture without its mark, the comment segment right after the start of image.
  const auto unmarked = [](const QByteArray& jpeg) {
    // Keeps the two bytes of the start marker and skips the next segment. Its length stands at
    // bytes 4 and 5, high byte first, and counts itself but not the two marker bytes before it:
    // with a length of 12 the copy resumes at byte 16.
    return jpeg.left(2) + jpeg.mid(4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5])));
  };
  int repeats = 0;
  for (const VideoFrame& a : frames) {
    int channel = 0;
    std::uint32_t frame = 0;
    ASSERT_TRUE(ReadFrameMark(a.jpeg, &channel, &frame));
    EXPECT_EQ(frame, a.sequence);
    EXPECT_EQ(Picture(a.jpeg).size(), QSize(176, 144));
    for (const VideoFrame& b : frames)
      if (b.sequence > a.sequence) {
        const bool same = unmarked(a.jpeg) == unmarked(b.jpeg);
        // Pictures must match exactly when their numbers lie a multiple of three apart: 1 and 4
        // are equal, 1 and 3 are not. Using the numbers and not the list positions keeps this
        // right even if a frame is missing.
        EXPECT_EQ(same, (b.sequence - a.sequence) % 3 == 0) << a.sequence << " " << b.sequence;
        repeats += same;
      }
  }
  // Without at least one equal pair the loop would have shown only that pictures differ.
  EXPECT_GT(repeats, 0);
}

TEST_F(DevsimSessionTest, PtzCommandsMoveThePicture) {
  DevsimSession session(Fast());
  ASSERT_TRUE(LogIn(session));
  ASSERT_TRUE(session.OpenStream(1, StreamKind::Sub));
  ASSERT_TRUE(WaitUntil([&] { return !recorder.Video(1, StreamKind::Sub).empty(); }));
  const QPointF start = MarkerCentre(Picture(recorder.Video(1, StreamKind::Sub).back().jpeg));
  ASSERT_GT(start.x(), 0) << "the marker starts in the picture";
  // The marker starts in the middle: 88 is half of the sub stream's width of 176.
  EXPECT_NEAR(start.x(), 88, 3);

  ASSERT_TRUE(session.PtzCommand(1, 4, 10, 0)); // right
  QPointF moved;
  ASSERT_TRUE(WaitUntil([&] {
    moved = MarkerCentre(Picture(recorder.Video(1, StreamKind::Sub).back().jpeg));
    // The first condition rejects the (-1, -1) of a picture in which no marker was found, which
    // would otherwise pass as a long way to the left.
    return moved.x() > 0 && moved.x() < start.x() - 8;
  })) << "panning right moves the scene left";
  // Command 0 stops the movement, so that the pan read further down stays where it is.
  ASSERT_TRUE(session.PtzCommand(1, 0, 0, 0));
  EXPECT_NEAR(moved.y(), start.y(), 2);
  EXPECT_GT(sim.Device(0)->Ptz(1).pan, 0);
  EXPECT_EQ(sim.Device(0)->Ptz(2).pan, 0) << "channel 2 stays";

  // A preset brings the camera back where it was stored.
  ASSERT_TRUE(session.PtzCommand(1, 17, 5, 7));
  const double stored = sim.Device(0)->Ptz(1).pan;
  ASSERT_TRUE(session.PtzCommand(1, 2, 20, 0)); // down
  ASSERT_TRUE(WaitUntil([&] { return sim.Device(0)->Ptz(1).tilt > 20; }));
  // The camera is still moving down here, so the recall has to end that movement as well as set
  // the position. The tilt was 0 when the preset was stored, since the camera had only panned
  // until then.
  ASSERT_TRUE(session.PtzCommand(1, 15, 5, 7));
  EXPECT_EQ(sim.Device(0)->Ptz(1).tilt, 0);
  EXPECT_EQ(sim.Device(0)->Ptz(1).pan, stored);
  EXPECT_FALSE(session.PtzCommand(1, 15, 5, 8)) << "preset 8 was never stored";
  // A command the device doesn't know has its own error, Unsupported.
  EXPECT_FALSE(session.PtzCommand(1, 99, 0, 0));
  EXPECT_EQ(session.GetLastError(), DevsimError::Unsupported);
}

TEST_F(DevsimSessionTest, SnapshotsDecode) {
  DevsimSession session(Fast());
  ASSERT_TRUE(LogIn(session));
  QByteArray jpeg;
  ASSERT_TRUE(session.Snapshot(2, &jpeg));
  const QImage image = Picture(jpeg);
  // A snapshot has the size of the main stream, although no stream is open.
  EXPECT_EQ(image.size(), QSize(320, 240));
  EXPECT_GT(MarkerCentre(image).x(), 0);
  EXPECT_EQ(sim.Execute("fail 0 snapshot"), "OK");
  EXPECT_FALSE(session.Snapshot(1, &jpeg));
  EXPECT_EQ(session.GetLastError(), DevsimError::Failed);
  EXPECT_TRUE(session.Snapshot(1, &jpeg)) << "only the next one fails";
  // Channels count from 1, so 0 is as wrong as one above the device's last.
  EXPECT_FALSE(session.Snapshot(0, &jpeg));
  EXPECT_EQ(session.GetLastError(), DevsimError::BadChannel);
}

TEST_F(DevsimSessionTest, HeldRepliesTimeOutWhileTheLinkStaysUp) {
  DevsimOptions options = Fast();
  options.requestTimeoutMs = Scaled(1000); // above the link time-out: the pings must keep the link
  DevsimSession session(options);
  ASSERT_TRUE(LogIn(session));
  // A misspelt operation must be refused, or a test could believe that replies are held when they
  // are not.
  EXPECT_TRUE(sim.Execute("hold 0 teleport").startsWith("ERR"));
  EXPECT_EQ(sim.Execute("hold 0 ptz"), "OK");
  EXPECT_EQ(sim.Execute("hold 0 snapshot"), "OK");
  EXPECT_FALSE(session.PtzCommand(1, 3, 5, 0));
  EXPECT_EQ(session.GetLastError(), DevsimError::TimedOut);
  QByteArray jpeg;
  EXPECT_FALSE(session.Snapshot(1, &jpeg));
  EXPECT_EQ(session.GetLastError(), DevsimError::TimedOut);
  EXPECT_EQ(sim.Device(0)->PtzLog(1).size(), 1u) << "carried out, only the reply is held";
  ColorParams color;
  EXPECT_TRUE(session.GetColor(1, &color)) << "other requests are answered";
  // The two requests waited about 2000 ms together, far beyond the 600 ms link time-out; the link
  // stayed because pings are still answered.
  EXPECT_FALSE(recorder.Saw(DevsimLink::Reconnect));

  EXPECT_EQ(sim.Execute("restore 0"), "OK");
  EXPECT_TRUE(session.PtzCommand(1, 0, 0, 0));
  EXPECT_TRUE(session.Snapshot(1, &jpeg));
}

TEST_F(DevsimSessionTest, AlarmsOfTheControlInterfaceReachTheEventCallback) {
  DevsimSession session(Fast());
  ASSERT_TRUE(LogIn(session));
  EXPECT_EQ(sim.Execute("alarm 0 2 videoloss"), "OK");
  // A device can be named by its address as well as by its index. Channel 0 is accepted here, and
  // "off" reports the end of an alarm, which arrives with active 0.
  EXPECT_EQ(sim.Execute("alarm 127.0.0.1 0 601 off"), "OK");
  EXPECT_TRUE(sim.Execute("alarm 0 1 999").startsWith("ERR"));
  EXPECT_TRUE(sim.Execute("alarm 0 3 motion").startsWith("ERR")) << "no channel 3";
  for (std::uint32_t code : {512u, 513u, 515u, 600u, 605u})
    EXPECT_EQ(sim.Execute(QStringLiteral("alarm 0 1 %1").arg(code)), "OK");
  // Two alarms from the first commands and five from the loop make seven; the two refused commands
  // must add nothing.
  ASSERT_TRUE(
      WaitUntil([&] { return recorder.With([&] { return recorder.events.size(); }) >= 7; }));
  recorder.With([&] {
    // A failed ASSERT leaves just this lambda, which is enough to keep the lines below from
    // reading past the end of the list.
    ASSERT_EQ(recorder.events.size(), 7u);
    EXPECT_EQ(recorder.events[0].code, event::kVideoLoss);
    EXPECT_EQ(recorder.events[0].channel, 2);
    EXPECT_EQ(recorder.events[0].active, 1);
    EXPECT_EQ(recorder.events[1].code, 601u);
    EXPECT_EQ(recorder.events[1].channel, 0);
    EXPECT_EQ(recorder.events[1].active, 0);
    EXPECT_EQ(recorder.events[6].code, 605u);
  });
}

TEST_F(DevsimSessionTest, DroppedLinkIsDetectedAndRecoveredWithItsStreams) {
  DevsimSession session(Fast());
  ASSERT_TRUE(LogIn(session));
  ASSERT_TRUE(session.OpenStream(1, StreamKind::Sub));
  ASSERT_TRUE(session.OpenAudio(1, true));
  ASSERT_TRUE(WaitUntil([&] { return !recorder.Video(1, StreamKind::Sub).empty(); }));

  // With 0 the device stays away until Restore is called, which gives the test time to look at the
  // session while it is cut off.
  sim.Device(0)->DropLinks(0);
  ASSERT_TRUE(WaitUntil([&] { return recorder.Saw(DevsimLink::Reconnect); }));
  ASSERT_TRUE(WaitUntil([&] { return recorder.Saw(DevsimLink::Connecting); }));
  // This also relies on the first login not being reported as Ok: that state stands for a
  // recovered link.
  EXPECT_FALSE(recorder.Saw(DevsimLink::Ok)) << "the device still refuses connections";
  QByteArray jpeg;
  EXPECT_FALSE(session.Snapshot(1, &jpeg));
  // While the session is still trying, requests fail as Unreachable; NotLoggedIn is left for a
  // session that has given up or never logged in.
  EXPECT_EQ(session.GetLastError(), DevsimError::Unreachable);
  EXPECT_TRUE(session.IsLoggedIn()) << "still trying";

  // Frames from before the loss would satisfy the wait below at once, so they are thrown away
  // while the device is still cut off.
  recorder.With([&] {
    recorder.video.clear();
    recorder.audio.clear();
  });
  sim.Device(0)->Restore();
  ASSERT_TRUE(WaitUntil([&] { return recorder.Saw(DevsimLink::Ok); }));
  ASSERT_TRUE(WaitUntil([&] {
    return !recorder.Video(1, StreamKind::Sub).empty() &&
           recorder.With([&] { return !recorder.audio.empty(); });
  })) << "video and audio resume without being asked";
  // The first login and the recovery make two; the attempts made while the device was away never
  // got as far as a login.
  EXPECT_EQ(sim.Device(0)->Stats().logins, 2u);
}

TEST_F(DevsimSessionTest, StalledLinkTimesOutAndGivingUpIsReported) {
  DevsimOptions options = Fast();
  // The attempts are counted anew for each loss: the one used after the stall does not shorten the
  // two allowed after the drop.
  options.reconnectAttempts = 2;
  DevsimSession session(options);
  ASSERT_TRUE(LogIn(session));
  sim.Device(0)->Stall(0); // the socket stays open, nothing comes back
  ASSERT_TRUE(WaitUntil([&] { return recorder.Saw(DevsimLink::Reconnect); }))
      << "silence beyond the link time-out is a lost link";
  // The device answers again, so the next attempt succeeds and the session is back in order before
  // the second loss.
  sim.Device(0)->Restore();
  ASSERT_TRUE(WaitUntil([&] { return recorder.Saw(DevsimLink::Ok); }));

  sim.Device(0)->DropLinks(0);
  ASSERT_TRUE(WaitUntil([&] { return recorder.Saw(DevsimLink::Failed); }));
  EXPECT_FALSE(session.IsLoggedIn());
  recorder.With([&] {
    const auto reconnects =
        std::count(recorder.links.begin(), recorder.links.end(), DevsimLink::Connecting);
    EXPECT_EQ(reconnects, 1 + 2) << "one attempt after the stall, two after the drop";
  });
  ColorParams color;
  EXPECT_FALSE(session.GetColor(1, &color));
  // After giving up the session counts as logged out, so the request fails with this error and not
  // with Unreachable.
  EXPECT_EQ(session.GetLastError(), DevsimError::NotLoggedIn);
}

TEST_F(DevsimSessionTest, ColourConfigurationRecordAndCruiseRoundTrip) {
  DevsimSession session(Fast());
  ASSERT_TRUE(LogIn(session));
  ColorParams applied;
  // By position: channel, brightness, contrast, saturation, hue and the reset flag.
  ASSERT_TRUE(session.SetColor(ColorParams{2, 10, 20, 30, 40, 0}, &applied));
  EXPECT_EQ(applied.saturation, 30);
  ColorParams read;
  ASSERT_TRUE(session.GetColor(2, &read));
  EXPECT_EQ(read.brightness, 10);
  EXPECT_EQ(read.hue, 40);
  ASSERT_TRUE(session.GetColor(1, &read));
  EXPECT_EQ(read.brightness, 128) << "channel 1 keeps the defaults";
  // With the reset flag set the zeros before it are ignored and the device goes back to its
  // defaults, so contrast comes back as 128.
  ASSERT_TRUE(session.SetColor(ColorParams{2, 0, 0, 0, 0, 1}, &applied));
  EXPECT_EQ(applied.contrast, 128);

  ConfigValues values;
  ASSERT_TRUE(session.GetConfig(0, {"0x20000"}, &values));
  ASSERT_EQ(values.entries.size(), 1);
  const QByteArray block = values.entries[0].second;
  ASSERT_EQ(block.size(), 168);
  const QByteArray kindBytes = block.mid(148, 4);
  ByteReader kind(kindBytes);
  // The block carries at byte 148 the same number that the login information gives as configKind.
  EXPECT_EQ(kind.u32(), 100004u);
  ASSERT_TRUE(session.SetConfig(ConfigValues{1, {{"osd", "Gate"}, {"bitrate", "512"}}}));
  // An empty list of keys asks for everything stored for the channel.
  ASSERT_TRUE(session.GetConfig(1, {}, &values));
  EXPECT_EQ(values.entries.size(), 2);
  ASSERT_TRUE(session.GetConfig(2, {}, &values));
  // Values belong to one channel, so channel 2 has none. The empty result also shows that old
  // entries in values are replaced and not added to.
  EXPECT_TRUE(values.entries.isEmpty());

  // Starts as true so that the false checked below must come from the device.
  bool recording = true;
  ASSERT_TRUE(session.GetRecordState(1, &recording));
  EXPECT_FALSE(recording);
  ASSERT_TRUE(session.SetRecordState(1, true));
  ASSERT_TRUE(session.GetRecordState(1, &recording));
  EXPECT_TRUE(recording);

  EXPECT_FALSE(session.Cruise(CruiseRequest{1, CruiseOp::Start, 0, 0, 0, 0, 0})) << "empty path";
  // Stores the preset 3 that both cruise points use.
  ASSERT_TRUE(session.PtzCommand(1, 17, 1, 3));
  // Position 33 lies beyond the 32 points a path can hold, and the point is appended. The two
  // points differ in dwell, 1 and 2, so after the point at position 0 is deleted the remaining
  // dwell of 2 tells which one stayed.
  ASSERT_TRUE(session.Cruise(CruiseRequest{1, CruiseOp::AddPoint, 2, 33, 3, 1, 4}));
  ASSERT_TRUE(session.Cruise(CruiseRequest{1, CruiseOp::AddPoint, 2, 33, 3, 2, 5}));
  ASSERT_TRUE(session.Cruise(CruiseRequest{1, CruiseOp::DeletePoint, 2, 0, 0, 0, 0}));
  ASSERT_TRUE(session.Cruise(CruiseRequest{1, CruiseOp::Start, 2, 0, 0, 0, 0}));
  CruiseState cruise;
  ASSERT_TRUE(session.GetCruise(1, &cruise));
  EXPECT_EQ(cruise.cruising, 1);
  EXPECT_EQ(cruise.path, 2);
  ASSERT_EQ(cruise.paths[2].size(), 1);
  EXPECT_EQ(cruise.paths[2][0].dwell, 2);
  ASSERT_TRUE(session.Cruise(CruiseRequest{1, CruiseOp::Stop, 2, 0, 0, 0, 0}));
  ASSERT_TRUE(session.GetCruise(1, &cruise));
  EXPECT_EQ(cruise.cruising, 0);
}

TEST_F(DevsimSessionTest, AudioAndTalkFlow) {
  DevsimSession session(Fast());
  ASSERT_TRUE(LogIn(session));
  ASSERT_TRUE(session.OpenAudio(2, true));
  ASSERT_TRUE(WaitUntil([&] { return recorder.With([&] { return recorder.audio.size() >= 2; }); }));
  recorder.With([&] {
    EXPECT_EQ(recorder.audio[0].channel, 2);
    EXPECT_EQ(recorder.audio[0].codec, AudioCodec::Pcm16);
    EXPECT_EQ(recorder.audio[0].sampleRate, 8000);
    // 8000 samples a second for 40 ms are 320 samples of two bytes each.
    EXPECT_EQ(recorder.audio[0].data.size(), 640) << "40 ms of 16-bit samples";
    EXPECT_EQ(recorder.audio[1].sequence, recorder.audio[0].sequence + 1);
  });

  // G.711 uses one byte a sample, so 320 bytes are again 40 ms.
  AudioFrame talk{1, 0, 0, AudioCodec::G711u, 8000, QByteArray(320, '\x55')};
  // Sending succeeds even so, because talk audio that the device ignores is no error for the
  // sender.
  ASSERT_TRUE(session.SendTalkAudio(talk)); // talk is off: the device ignores it
  ASSERT_TRUE(session.StartTalk(1, true));
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(session.SendTalkAudio(talk));
  // Three packets of 320 bytes make 960; the packet sent before StartTalk must not be counted.
  ASSERT_TRUE(WaitUntil([&] { return sim.Device(0)->Stats().talkBytes == 960; }));
  ASSERT_TRUE(session.StartTalk(1, false));
}

TEST_F(DevsimSessionTest, FirmwareUpgradeReportsProgressAndTheDeviceReboots) {
  DevsimSession session(Fast());
  ASSERT_TRUE(LogIn(session));
  // At 64 KiB a chunk at most, 200,000 bytes need at least four chunks, so this covers putting an
  // image together from pieces.
  ASSERT_TRUE(session.Upgrade(QByteArray(200000, 'f'), "V2.0.1"));
  // The closing event carries 0 for a successful install and 1 for a failed one. It comes after
  // the progress events, so once it is here the steps from 10 to 100 can be checked without
  // waiting.
  ASSERT_TRUE(WaitUntil([&] { return recorder.SawEvent(event::kUpgradeClosed, 0); }));
  for (int percent = 10; percent <= 100; percent += 10)
    EXPECT_TRUE(recorder.SawEvent(event::kUpgradeProgress, percent)) << percent;
  ASSERT_TRUE(WaitUntil([&] { return recorder.Saw(DevsimLink::Reconnect); }))
      << "the reboot drops the link";
  ASSERT_TRUE(WaitUntil([&] { return recorder.Saw(DevsimLink::Ok); }));
  // The session's device information is renewed by the login after the reboot; otherwise it would
  // still name the old firmware.
  EXPECT_EQ(session.Info().firmware, "V2.0.1");

  EXPECT_EQ(sim.Execute("fail 0 upgrade"), "OK");
  // The first upgrade left a progress of 100 that would spoil the check below. Clearing before the
  // second upgrade starts can't lose one of its events.
  recorder.With([&] { recorder.events.clear(); });
  ASSERT_TRUE(session.Upgrade(QByteArray(1000, 'f'), "V2.0.2"))
      << session.GetLastError() << session.GetLastErrorText().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return recorder.SawEvent(event::kUpgradeClosed, 1); }))
      << "failed install";
  EXPECT_FALSE(recorder.SawEvent(event::kUpgradeProgress, 100));
  EXPECT_FALSE(session.Upgrade({}, "empty"));
}

TEST_F(DevsimSessionTest, PasswordsNeverReachTheLog) {
  // Static because Qt takes the message handler as a plain function pointer, so the lambda can't
  // capture locals. Statics outlive the test, hence the clear for a repeated run.
  static QStringList captured;
  static std::mutex capturedMutex;
  captured.clear();
  QLoggingCategory::setFilterRules("vz.devsim*=true");
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        // Messages can come from the session's and the simulator's threads at the same time.
        std::lock_guard lock(capturedMutex);
        captured << m;
      });
  {
    // The session lives in its own block so that what it logs while ending is still captured.
    DevsimSession session(Fast());
    // Both passwords share the piece Pa55, so one search over the lines finds either.
    session.Login("127.0.0.1", port, "qorte", "Pa55-wrong");
    sim.Device(0)->SetPassword("Pa55-right");
    ASSERT_TRUE(session.Login("127.0.0.1", port, "qorte", "Pa55-right"));
    // The recovery logs in again without the caller, using the password the session kept, which is
    // another place where it could reach the log.
    sim.Device(0)->DropLinks(50);
    WaitUntil([&] {
      return session.GetLastError() == DevsimError::Ok && sim.Device(0)->Stats().logins == 2;
    });
  }
  // The earlier handler goes back before the checks, so that nothing appends to the list while it
  // is read.
  qInstallMessageHandler(previous);
  QLoggingCategory::setFilterRules("");
  std::lock_guard lock(capturedMutex);
  EXPECT_FALSE(captured.isEmpty()) << "the trace was on";
  for (const QString& line : captured)
    EXPECT_FALSE(line.contains("Pa55")) << line.toStdString();
}

TEST_F(DevsimSessionTest, OperationsFromManyThreadsWhileStreaming) {
  DevsimSession session(Fast());
  ASSERT_TRUE(LogIn(session));
  ASSERT_TRUE(session.OpenStream(1, StreamKind::Sub));
  ASSERT_TRUE(session.OpenStream(2, StreamKind::Sub));
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is copied because the loop changes it while the threads run; everything else is shared by
    // reference.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        ColorParams c;
        ConfigValues v;
        // Each thread takes turns with a colour read, a PTZ command and a configuration read, and
        // two threads share each channel. The PTZ turns alternate between stop and move: i = 1
        // sends 0, i = 4 sends 3, i = 7 sends 0. A reply given to the wrong waiting caller would
        // show up as a failure.
        const bool ok = (i % 3 == 0)   ? session.GetColor(1 + t % 2, &c)
                        : (i % 3 == 1) ? session.PtzCommand(1 + t % 2, i % 2 ? 0 : 3, 1, 0)
                                       : session.GetConfig(0, {}, &v);
        if (!ok)
          ++failures;
      }
    });
  }
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(failures, 0);
  ASSERT_TRUE(WaitUntil([&] { return recorder.Video(2, StreamKind::Sub).size() >= 2; }));
  EXPECT_EQ(session.DroppedVideoFrames(), 0u);
}

TEST_F(DevsimSessionTest, SlowCallbacksDropOldVideoFramesNotEvents) {
  DevsimOptions options = Fast();
  options.maxQueuedVideoFrames = 2;
  DevsimSession session(options);
  std::atomic<bool> release{false};
  std::atomic<int> events{0};
  session.SetCallbacks({[&](const VideoFrame&) {
                          // Holds the dispatcher in its first frame. With two places in the queue
                          // frames 2 and 3 wait, and from frame 4 on each new one pushes an old
                          // one out.
                          while (!release)
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        },
                        {},
                        [&](const Event&) { ++events; },
                        {},
                        {}});
  ASSERT_TRUE(session.Login("127.0.0.1", port, "qorte", "qorte"));
  ASSERT_TRUE(session.OpenStream(1, StreamKind::Sub));
  ASSERT_TRUE(WaitUntil([&] { return session.DroppedVideoFrames() >= 3; }));
  // Raised while the callback is still blocked, so the events have to wait behind the video
  // without being dropped with it.
  for (int i = 0; i < 5; ++i)
    sim.Device(0)->RaiseAlarm(1, event::kMotion, true, nullptr);
  EXPECT_TRUE(session.PtzCommand(1, 0, 0, 0)) << "a blocked callback does not block the link";
  // Lets the callback return; until then it would keep spinning and the waiting events could not
  // be delivered.
  release = true;
  ASSERT_TRUE(WaitUntil([&] { return events == 5; }));
}

// A device that pushes events faster than the client takes them: what waits stays within the
// bounds, the excess is counted, and a good device beside it keeps its video flowing.
TEST_F(DevsimSessionTest, AnEventFloodStaysBoundedAndADeviceBesideItKeepsItsVideo) {
  DeviceConfig c = sim.Device(0)->Config();
  // The copied configuration holds the port the first device already uses, so the system is asked
  // for another.
  c.dataPort = 0;
  QString error;
  ASSERT_EQ(sim.AddDevice(c, &error), 1) << error.toStdString();
  DevsimSession good(Fast());
  std::atomic<int> goodFrames{0};
  good.SetCallbacks({[&](const VideoFrame&) { ++goodFrames; }, {}, {}, {}, {}});
  ASSERT_TRUE(
      good.Login("127.0.0.1", std::uint16_t(sim.Device(1)->Config().dataPort), "qorte", "qorte"));
  ASSERT_TRUE(good.OpenStream(1, StreamKind::Sub));

  DevsimOptions options = Fast();
  options.maxQueuedEvents = 200;
  DevsimSession flooding(options);
  std::atomic<int> taken{0};
  flooding.SetCallbacks({{},
                         {},
                         [&](const Event&) {
                           // At 1 ms or more for each event the callback takes at most about a
                           // thousand a second, far fewer than the loop below raises.
                           ++taken;
                           std::this_thread::sleep_for(std::chrono::milliseconds(1));
                         },
                         {},
                         {}});
  ASSERT_TRUE(flooding.Login("127.0.0.1", port, "qorte", "qorte"));
  // Counted before the flood, so that the frames checked at the end arrived during or after it.
  const int before = goodFrames;
  int most = 0;
  for (int i = 0; i < 20000; ++i) {
    sim.Device(0)->RaiseAlarm(1, event::kMotion, i % 2 == 0, nullptr);
    // The queue is sampled while it fills, since its peak may come long before the loop ends. This
    // session opens no stream, so what waits in it is events.
    if (i % 100 == 0)
      most = std::max(most, flooding.QueuedItems());
  }
  ASSERT_TRUE(WaitUntil([&] { return flooding.DroppedEvents() > 0 && taken > 0; }));
  // Goes on sampling for about 250 ms, because alarms already sent may still be arriving after the
  // loop.
  for (int i = 0; i < 50; ++i) {
    most = std::max(most, flooding.QueuedItems());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_LE(most, 200) << "the events wait within their bound";
  EXPECT_TRUE(WaitUntil([&] { return goodFrames >= before + 10; }))
      << "the good device's video goes on";
  EXPECT_EQ(good.DroppedEvents(), 0u);
}

// A callback that holds up the shared link reader past the links' time-out (as a starved thread
// it waits on would) is no silence of the devices: a link whose frames wait unread beside it stays.
TEST_F(DevsimSessionTest, ALinkReaderHeldUpPastTheTimeOutKeepsTheLinksBesideIt) {
  DeviceConfig c = sim.Device(0)->Config();
  c.dataPort = 0;
  QString error;
  ASSERT_EQ(sim.AddDevice(c, &error), 1) << error.toStdString();
  const DevsimOptions options = Fast();
  DevsimSession beside(options);
  std::atomic<int> besideFrames{0};
  std::atomic<bool> lost{false};
  beside.SetCallbacks({[&](const VideoFrame&) { ++besideFrames; },
                       {},
                       {},
                       [&](DevsimLink l) { lost = lost || l == DevsimLink::Reconnect; },
                       {}});
  ASSERT_TRUE(beside.Login("127.0.0.1", port, "qorte", "qorte"));
  ASSERT_TRUE(beside.OpenStream(1, StreamKind::Sub));
  DevsimSession holding(options);
  std::atomic<int> holds{0};
  holding.SetCallbacks(
      {{}, {}, {}, {}, [&](const VideoFrame& f) {
         // Three holds at most, ten frames apart, so that the reader gets to serve the other link
         // in between.
         if (f.sequence % 10 == 0 && holds < 3) {
           ++holds;
           // Three times the link time-out, so a reader that judged silence by the clock alone
           // would give up the other link.
           std::this_thread::sleep_for(std::chrono::milliseconds(3 * options.linkTimeoutMs));
         }
         return true;
       }});
  ASSERT_TRUE(
      holding.Login("127.0.0.1", std::uint16_t(sim.Device(1)->Config().dataPort), "qorte", "qorte"));
  ASSERT_TRUE(holding.OpenStream(1, StreamKind::Sub));
  ASSERT_TRUE(WaitUntil([&] { return holds == 3; }, kLongWaitMs));
  // The third hold has been counted but may still be going on; ten more frames beside it prove
  // that the reader came back and read on.
  const int after = besideFrames;
  ASSERT_TRUE(WaitUntil([&] { return besideFrames >= after + 10; }, kLongWaitMs));
  holding.Logout();
  EXPECT_FALSE(lost) << "the link beside was taken for lost";
}

// Frames that videoNow takes as they arrive skip the dispatcher; one it leaves to video (slow
// here) makes the frames after it wait their turn there, so each frame is seen once, in order.
TEST_F(DevsimSessionTest, FramesTakenOnArrivalKeepTheirOrderWithTheQueuedOnes) {
  DevsimOptions options = Fast();
  // Neither the link's health nor dropping under a slow dispatcher is what this looks at.
  options.linkTimeoutMs = Scaled(5000);
  options.maxQueuedVideoFrames = 1000;
  DevsimSession session(options);
  std::mutex mutex;
  std::vector<std::uint32_t> seen;
  int atOnce = 0, queued = 0;
  // Both callbacks record through this, under one mutex, because frames taken on arrival and
  // queued ones are delivered by different threads.
  const auto see = [&](const VideoFrame& f, int* counter) {
    std::lock_guard lock(mutex);
    seen.push_back(f.sequence);
    ++*counter;
  };
  // The declined frame outlasts a frame interval, so the next one queues behind it; the others
  // are quick, so the queue drains and later frames are taken on arrival even on a loaded machine.
  session.SetCallbacks({[&](const VideoFrame& f) {
                          if (f.sequence % 4 == 0)
                            std::this_thread::sleep_for(std::chrono::milliseconds(60));
                          see(f, &queued);
                        },
                        {},
                        {},
                        {},
                        [&](const VideoFrame& f) {
                          // Returning false leaves the frame to the queue. Frame 4 keeps the
                          // dispatcher busy for 60 ms, frame 5 comes 40 ms after it and must wait
                          // behind it; taken on arrival it would be seen first.
                          if (f.sequence % 4 == 0)
                            return false;
                          see(f, &atOnce);
                          return true;
                        }});
  ASSERT_TRUE(session.Login("127.0.0.1", port, "qorte", "qorte"));
  ASSERT_TRUE(session.OpenStream(1, StreamKind::Sub));
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::lock_guard lock(mutex);
        // Both counters must have moved, or the order would have been tested for one of the two
        // ways alone.
        return seen.size() >= 40 && atOnce > 0 && queued > 0;
      },
      30000));
  // Logs out before taking the mutex, since a callback that is still running needs it to finish.
  session.Logout();
  std::lock_guard lock(mutex);
  // Strictly rising numbers rule out both a frame seen twice and one overtaken by a later one.
  for (size_t i = 1; i < seen.size(); ++i)
    ASSERT_GT(seen[i], seen[i - 1]) << "frame " << i;
  EXPECT_EQ(session.DroppedVideoFrames(), 0u);
}

TEST_F(DevsimSessionTest, LogoutAndDestructionStopCleanly) {
  DevsimSession idle(Fast());
  // Logging out without a login, and then again, must do no harm.
  idle.Logout();
  idle.Logout();
  {
    DevsimSession session(Fast());
    ASSERT_TRUE(LogIn(session));
    ASSERT_TRUE(session.OpenStream(1, StreamKind::Main));
    ASSERT_TRUE(WaitUntil([&] { return !recorder.Video(1, StreamKind::Main).empty(); }));
    // The stream is still open here, so the logout has to end a link on which frames are arriving.
    session.Logout();
    EXPECT_FALSE(session.IsLoggedIn());
    EXPECT_FALSE(session.PtzCommand(1, 0, 0, 0));
    ASSERT_TRUE(LogIn(session)) << "a session logs in again after logging out";
    ASSERT_TRUE(session.OpenStream(1, StreamKind::Main));
  } // destroyed while streaming
  ASSERT_TRUE(WaitUntil([&] { return sim.Device(0)->Stats().links == 0; }))
      << "the device saw the links end";
}

// Sessions share their threads: many logged-in sessions, failed logins and a lost link that is
// recovered add only the shared ones, however many sessions there are.
TEST_F(DevsimSessionTest, SessionsShareAFewThreads) {
  const auto threads = [] {
    // On Linux this directory holds one entry for each thread of the process, so its size counts
    // the simulator's threads as well.
    return QDir(QStringLiteral("/proc/self/task"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
  };
  {
    DevsimSession warm(Fast()); // the shared threads start with the first session
    ASSERT_TRUE(LogIn(warm));
  }
  const qsizetype before = threads();
  std::vector<std::unique_ptr<DevsimSession>> sessions;
  for (int i = 0; i < 12; ++i) { // the device serves 16 links
    sessions.push_back(std::make_unique<DevsimSession>(Fast()));
    ASSERT_TRUE(sessions.back()->Login("127.0.0.1", port, "qorte", "qorte"))
        << i << ": " << sessions.back()->GetLastErrorText().toStdString();
    DevsimSession unreachable(Fast());
    // Nothing is expected to listen on port 1. The failed login is repeated in each round, so a
    // thread left behind by it would add up.
    EXPECT_FALSE(unreachable.Login("127.0.0.1", 1, "qorte", "qorte"));
  }
  sim.Device(0)->DropLinks(200);
  ASSERT_TRUE(WaitUntil(
      [&] {
        // Asks each session over its link, which succeeds only once that link is back.
        return std::all_of(sessions.begin(), sessions.end(), [](const auto& s) {
          DeviceInfo info;
          return s->GetDeviceInfo(&info);
        });
      },
      20000))
      << "every session recovered its link";
  // At most the shared dispatchers and reconnectors, which start with the first delivery.
  EXPECT_LE(threads() - before, 12);
}

// A slow view never costs the recorder a frame: past the bound only frames of streams that are
// just shown go; the recorded stream's frames all arrive, in order, until their bytes run out,
// and then the loss is counted apart.
TEST_F(DevsimSessionTest, ASlowViewDropsShownFramesNeverRecordedOnesWithinTheirBytes) {
  for (const bool bytesRunOut : {false, true}) {
    SCOPED_TRACE(bytesRunOut ? "past the bytes" : "within the bytes");
    DevsimOptions options = Fast();
    options.maxQueuedVideoFrames = 2;
    if (bytesRunOut)
      options.maxQueuedVideoBytes = 1;
    DevsimSession session(options);
    std::atomic<bool> release{false};
    std::mutex mutex;
    std::vector<std::uint32_t> recorded;
    std::vector<std::uint64_t> told; // the recorded streams told to have lost frames
    session.SetCallbacks({[&](const VideoFrame& f) {
                            // Blocks the dispatcher until the test has seen enough drops; frames
                            // of both channels pile up meanwhile.
                            while (!release)
                              std::this_thread::sleep_for(std::chrono::milliseconds(1));
                            // Channel 1 is the recorded stream, as the callback further down says
                            // with its stream bit; channel 2 is just shown and is not noted here.
                            if (f.channel == 1) {
                              std::lock_guard lock(mutex);
                              recorded.push_back(f.sequence);
                            }
                          },
                          {},
                          {},
                          {},
                          {},
                          [] { return DevsimSession::StreamBit(1, StreamKind::Sub); },
                          [&](int channel, StreamKind stream) {
                            std::lock_guard lock(mutex);
                            told.push_back(DevsimSession::StreamBit(channel, stream));
                          }});
    ASSERT_TRUE(session.Login("127.0.0.1", port, "qorte", "qorte"));
    // The device's stream goes on from where the last session left it.
    const std::uint32_t first = sim.Device(0)->Stats().videoSequences[{1, int(StreamKind::Sub)}];
    ASSERT_TRUE(session.OpenStream(1, StreamKind::Sub));
    ASSERT_TRUE(session.OpenStream(2, StreamKind::Sub));
    // While recorded frames still fit within their bytes, these ten drops must all come from
    // channel 2.
    ASSERT_TRUE(WaitUntil([&] { return session.DroppedVideoFrames() >= 10; }, kLongWaitMs));
    std::vector<std::uint64_t> toldBehind;
    {
      std::lock_guard lock(mutex);
      // Copied before the callback is released, because losses after that may be told again and
      // would blur the count.
      toldBehind = told;
    }
    release = true;
    // Past the bytes a callback slower than the device goes on losing recorded frames: two show
    // the gap, the one held in the callback and one that came after the losses.
    const size_t wanted = bytesRunOut ? 2 : 10;
    ASSERT_TRUE(WaitUntil(
        [&] {
          std::lock_guard lock(mutex);
          return recorded.size() >= wanted;
        },
        kLongWaitMs));
    session.Logout();
    std::lock_guard lock(mutex);
    // The frames lost before the first one delivered count too: the one in the callback while it
    // was held may have been a shown stream's.
    std::uint64_t gaps = recorded.front() - first;
    for (size_t i = 1; i < recorded.size(); ++i)
      gaps += recorded[i] - recorded[i - 1] - 1;
    if (bytesRunOut) {
      // The loss has to show in both places, in the session's own counter and as holes in the
      // numbers that arrived.
      EXPECT_GT(session.DroppedRecordedFrames(), 0u);
      EXPECT_GT(gaps, 0u);
      // Once while the callback stayed behind, and only the recorded stream.
      EXPECT_EQ(toldBehind, std::vector{DevsimSession::StreamBit(1, StreamKind::Sub)});
    } else {
      EXPECT_EQ(session.DroppedRecordedFrames(), 0u);
      EXPECT_EQ(gaps, 0u) << "every recorded frame, in order";
      EXPECT_TRUE(told.empty());
    }
  }
}

// The device simulator itself: its configuration, control commands, camera HTTP commands, LAN
// search, the device-side protocol order, and the program run as a child process.
#include "DeviceSimulator.h"
#include "CameraHttp.h"
#include "ControlCommand.h"
#include "DeviceLink.h"
#include "adapters/DevsimSocket.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

using namespace devsim;

namespace {

// Builds a whole HTTP request as bytes, so the tests can hand it to CameraHttpRespond directly or
// send it over a socket. Empty credentials leave the Authorization header out altogether, while
// "qorte:" still sends one with an empty password.
QByteArray Get(const QByteArray& target, const QByteArray& credentials = "qorte:qorte",
               const QByteArray& method = "GET") {
  QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: camera\r\nAccept:*/*\r\n";
  if (!credentials.isEmpty())
    request += "Authorization: Basic " + credentials.toBase64() + "\r\n";
  return request + "\r\n";
}

// "HTTP/1.1 " is nine characters long, so the three digits of the status start at index 9. A
// response without a number there gives 0, which matches no expected status.
int Status(const QByteArray& response) { return response.mid(9, 3).toInt(); }

QByteArray Body(const QByteArray& response) {
  return response.mid(response.indexOf("\r\n\r\n") + 4);
}

// Sends a raw datagram to the simulator's search port and gathers the answers for a while.
std::vector<SearchAnswer> Search(std::uint16_t port, const QByteArray& datagram) {
  QString error;
  std::uint16_t own = 0;
  // Port 0 lets the system choose a free port. The answers come back to this same socket, so it
  // has to be bound before the probe is sent.
  Socket s = BindUdp("127.0.0.1", 0, &own, &error);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(0x7F000001);
  to.sin_port = htons(port);
  ::sendto(s.fd(), datagram.constData(), size_t(datagram.size()), 0,
           reinterpret_cast<sockaddr*>(&to), sizeof to);
  std::vector<SearchAnswer> answers;
  // The number of answers isn't known in advance, so the loop listens for the full 200 ms even
  // after one has come. An empty result therefore means silence for that long.
  const std::int64_t deadline = NowMs() + 200;
  while (NowMs() < deadline) {
    pollfd p{s.fd(), POLLIN, 0};
    if (::poll(&p, 1, int(deadline - NowMs())) <= 0)
      continue;
    char buffer[kMaxDatagram];
    const ssize_t n = ::recv(s.fd(), buffer, sizeof buffer, 0);
    Frame frame;
    SearchAnswer answer;
    // The check of n comes first because QByteArray takes a negative length as a request to look
    // for a terminating zero, which the buffer need not hold. Datagrams that don't decode are
    // passed over.
    if (n > 0 && DecodeDatagram(QByteArray(buffer, n), &frame, &error) &&
        Decode(frame.payload, &answer))
      answers.push_back(answer);
  }
  return answers;
}

// A running simulator with one device of the system's own family on two channels.
void StartWithTwoChannelDevice(DeviceSimulator& sim) {
  // ASSERT macros return from the function they stand in and need it to be void, so the simulator
  // is passed in by reference. The device gets index 0, the number the control commands below use
  // for it.
  QString error;
  DeviceConfig c = DeviceConfig::ForType(64);
  c.dataPort = 0;
  c.httpPort = -1;
  c.channels = 2;
  ASSERT_TRUE(sim.Start(&error));
  ASSERT_EQ(sim.AddDevice(c, &error), 0);
}

} // namespace

// Each row gives a type code and the defaults ForType must fill in for it. The checks on user,
// HTTP port and sub stream size are the same for all rows, so those values aren't in the table.
TEST(DeviceSimulator, FamilyDefaultsAreThoseTheSystemExpects) {
  struct Case {
    std::uint32_t type;
    int dataPort;
    const char* password;
    int channels;
    bool p2p;
  };
  const Case cases[] = {{1, 8200, "qorte", 4, false},   {16, 8200, "907135", 16, false},
                        {18, 8200, "907135", 1, false}, {20, 8200, "", 1, false},
                        {22, 8200, "", 1, false},       {64, 8200, "qorte", 1, false},
                        {128, 8200, "qorte", 1, true},  {256, 554, "907135", 1, false},
                        {288, 8200, "qorte", 1, true}};
  for (const Case& c : cases) {
    const DeviceConfig d = DeviceConfig::ForType(c.type, 2);
    EXPECT_EQ(d.dataPort, c.dataPort) << c.type;
    EXPECT_EQ(d.httpPort, 80) << c.type;
    EXPECT_EQ(d.user, "qorte") << c.type;
    EXPECT_EQ(d.password, QString::fromLatin1(c.password)) << c.type;
    EXPECT_EQ(d.channels, c.channels) << c.type;
    // Only the rows marked p2p may have an id; for the others it must stay empty.
    EXPECT_EQ(d.p2pId.isEmpty(), !c.p2p) << c.type;
    EXPECT_EQ(d.sub.width, 352);
    EXPECT_EQ(d.sub.height, 288);
  }
  EXPECT_EQ(DeviceConfig::ForType(64).configKind, 100004u);
  // The second argument is the device's index. It goes into the MAC address, so several devices of
  // one type can be told apart.
  EXPECT_NE(DeviceConfig::ForType(64, 1).mac, DeviceConfig::ForType(64, 2).mac);
}

TEST(DeviceSimulator, DeviceSpecsAndConfigurationFiles) {
  DeviceConfig d;
  QString error;
  // The type brings the family's defaults and the other keys replace single values. For type 16,
  // channels=8 replaces the default of 16, while the password, not named here, keeps its default.
  ASSERT_TRUE(DeviceFromSpec(
      "type=16,address=127.0.0.7,channels=8,main=640x480@15,sub=176x144,name=Hall", 0, &d, &error))
      << error.toStdString();
  EXPECT_EQ(d.type, 16u);
  EXPECT_EQ(d.address, "127.0.0.7");
  EXPECT_EQ(d.channels, 8);
  EXPECT_EQ(d.main.width, 640);
  EXPECT_EQ(d.main.fps, 15);
  EXPECT_EQ(d.sub.height, 144);
  EXPECT_EQ(d.password, "907135") << "the family default stays";

  // Each spec has one thing wrong: an unknown type, a channel count just outside the range at 33
  // or 0, a picture too small, a frame rate too high, a key without a value, or a port above
  // 65535.
  for (const char* bad : {"type=99", "channels=33", "channels=0", "main=8x8", "sub=640x480@99",
                          "type", "dataPort=70000"}) {
    // Emptied for each spec, so a message left by the one before can't pass for this one's.
    error.clear();
    EXPECT_FALSE(DeviceFromSpec(bad, 0, &d, &error)) << bad;
    EXPECT_FALSE(error.isEmpty()) << bad;
  }

  QTemporaryDir dir;
  const QString path = dir.filePath("devsim.json");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      R"({"controlPort": 0, "devices": [{"type": 256, "name": "Door"}, {"type": 22, "channels": 4}]})");
  file.close();
  SimulatorConfig config;
  ASSERT_TRUE(LoadSimulatorConfig(path, &config, &error)) << error.toStdString();
  EXPECT_EQ(config.controlPort, 0);
  // The file names no search port, so the value is the default, -1. The control port of 0 above
  // was read from the file.
  EXPECT_EQ(config.searchPort, -1);
  ASSERT_EQ(config.devices.size(), 2);
  EXPECT_EQ(config.devices[0].name, "Door");
  // Devices from a file start from their family's defaults as well: type 256 brings port 554, and
  // the second entry's channels=4 replaces the default of 1 for type 22.
  EXPECT_EQ(config.devices[0].dataPort, 554);
  EXPECT_EQ(config.devices[1].channels, 4);

  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(R"({"devices": [{"type": 64}, {"type": 5}]})");
  file.close();
  EXPECT_FALSE(LoadSimulatorConfig(path, &config, &error));
  // Entries are counted from 0, so the bad type 5 in second place is reported as device 1.
  EXPECT_TRUE(error.contains("device 1")) << error.toStdString();
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("{ not json");
  file.close();
  EXPECT_FALSE(LoadSimulatorConfig(path, &config, &error));
  EXPECT_FALSE(LoadSimulatorConfig(dir.filePath("missing.json"), &config, &error));
}

TEST(DeviceSimulator, ControlCommandsAnswerOrRefuseClearly) {
  DeviceSimulator sim;
  StartWithTwoChannelDevice(sim);
  EXPECT_TRUE(sim.Execute("help").startsWith("OK"));
  // A device can be addressed by this name or by its index: the stats command is given the name
  // here and 0 further down.
  EXPECT_TRUE(sim.Execute("list").contains("VEZIDIVU-1 type=64"));
  EXPECT_TRUE(sim.Execute("stats VEZIDIVU-1").contains("logins=0"));
  EXPECT_TRUE(sim.Execute("ptz 0 2").startsWith("OK pan=0.0"));
  EXPECT_EQ(sim.Execute("ircut 0 3"), "OK");
  EXPECT_TRUE(sim.Execute("stats 0").contains("ircut=3"));
  EXPECT_EQ(sim.Execute("password 0 n3w"), "OK");
  EXPECT_EQ(sim.Execute("fail 0 ptz 2"), "OK");
  EXPECT_EQ(sim.Execute("search-raw 1 0011ff"), "OK");
  // Many of these lines differ from an accepted one in a single argument: there is no device 7 and
  // no channel 3 on this two-channel device, IR-cut mode 3 is taken but 7 is not, and "zz" is not
  // hexadecimal.
  const char* refused[] = {"",
                           "frobnicate 0",
                           "alarm",
                           "alarm 7 1 motion",
                           "alarm 0 1 motion sideways x",
                           "alarm 0 x motion",
                           "fail 0 teleport",
                           "fail 0 ptz -1",
                           "drop 0 -5",
                           "stall 0 soon",
                           "ircut 0 7",
                           "login 0 maybe",
                           "ptz 0 3",
                           "search-raw 9 00",
                           "search-raw 1 zz"};
  for (const char* line : refused)
    EXPECT_TRUE(sim.Execute(line).startsWith("ERR ")) << line;
  // One character over the limit is enough to be refused, and the answer names the length rather
  // than an unknown command.
  EXPECT_TRUE(sim.Execute(QString(kMaxControlLine + 1, 'x')).startsWith("ERR line too long"));
}

TEST(DeviceSimulator, TheCommandLogKeepsWhatEachChannelReceivedInOrder) {
  DeviceSimulator sim;
  StartWithTwoChannelDevice(sim);
  SimDevice& device = *sim.Device(0);
  // An empty log still answers OK, followed by the separating space with nothing after it.
  EXPECT_EQ(sim.Execute("ptzlog 0 1"), "OK ");
  device.PtzCommand(devsim::PtzRequest{1, 4, 32, 0});
  device.PtzCommand(devsim::PtzRequest{2, 17, 5, 7});
  device.PtzCommand(devsim::PtzRequest{1, 99, 0, 0}); // refused, still received
  device.Cruise(devsim::CruiseRequest{1, devsim::CruiseOp::AddPoint, 2, 33, 7, 10, 3});
  // The entries leave out the channel, as the query already names it. The request {1, 4, 32, 0}
  // shows as "ptz 4 32 0", and the cruise request as its operation, 2 and 33, then 7/10/3.
  EXPECT_EQ(sim.Execute("ptzlog 0 1"), "OK ptz 4 32 0; ptz 99 0 0; cruise 1 2 33 7/10/3");
  EXPECT_EQ(sim.Execute("ptzlog 0 2"), "OK ptz 17 5 7");
  // The device keeps one log for both channels, three entries of channel 1 and one of channel 2;
  // ptzlog filters it by channel.
  EXPECT_EQ(device.PtzLog().size(), 4u);
  // The request {2, 17, 5, 7} above did more than enter the log: it left preset 7 on channel 2.
  EXPECT_EQ(device.Presets(2).count(7), 1u);
  EXPECT_TRUE(sim.Execute("ptzlog 0 3").startsWith("ERR "));
  // Four entries are already in the log, so these requests bring 14 more than it holds.
  for (size_t i = 0; i < SimDevice::kPtzLogSize + 10; ++i)
    device.PtzCommand(devsim::PtzRequest{1, 0, 0, 0});
  EXPECT_EQ(device.PtzLog().size(), SimDevice::kPtzLogSize) << "bounded";
  device.ClearPtzLog();
  EXPECT_TRUE(device.PtzLog().empty());
}

// The serial pass-through is logged per channel as it came, in order, and only the newest pieces
// are kept; other keys, the device itself and unknown channels log nothing.
TEST(DeviceSimulator, SerialPassThroughIsLoggedPerChannelAndBounded) {
  DeviceSimulator sim;
  StartWithTwoChannelDevice(sim);
  SimDevice& device = *sim.Device(0);
  EXPECT_EQ(sim.Execute("serial 0 2"), "OK pieces=0 bytes=0 sizes= last=");
  // Only the "server" value goes to the serial log; the "osd" value set in the same call does not
  // appear in it.
  ASSERT_EQ(device.SetConfig(ConfigValues{2, {{"server", "\x01\x02"}, {"osd", "Gate"}}}),
            ErrorCode::Ok);
  ASSERT_EQ(device.SetConfig(ConfigValues{2, {{"server", "PTZ"}}}), ErrorCode::Ok);
  // Channel 0 stands for the device itself, so this value is accepted but logged for no channel.
  ASSERT_EQ(device.SetConfig(ConfigValues{0, {{"server", "device"}}}), ErrorCode::Ok);
  EXPECT_EQ(device.SerialPieces(2), (QList<QByteArray>{"\x01\x02", "PTZ"}));
  EXPECT_TRUE(device.SerialPieces(1).isEmpty());
  EXPECT_TRUE(device.SerialPieces(3).isEmpty());
  // The two bytes and the three of "PTZ" make five. The last piece is shown in hexadecimal, as it
  // may hold unprintable bytes.
  EXPECT_EQ(sim.Execute("serial 0 2"), "OK pieces=2 bytes=5 sizes=2,3 last=50545a");
  EXPECT_TRUE(sim.Execute("serial 0 3").startsWith("ERR no channel"));

  // Writes the numbers 0 to kMaxSerialPieces + 5. The first six, 0 to 5, are pushed out, so the
  // oldest piece kept is "6".
  for (int i = 0; i < kMaxSerialPieces + 6; ++i)
    device.SetConfig(ConfigValues{1, {{"server", QByteArray::number(i)}}});
  const QList<QByteArray> kept = device.SerialPieces(1);
  ASSERT_EQ(kept.size(), kMaxSerialPieces);
  EXPECT_EQ(kept.front(), "6");
  EXPECT_EQ(kept.back(), QByteArray::number(kMaxSerialPieces + 5));
  // One such piece is just over half the byte limit, so it fits alone but two do not. The second
  // pushes out the first along with the small pieces before it.
  const QByteArray big(kMaxSerialBytes / 2 + 1, 'b');
  device.SetConfig(ConfigValues{1, {{"server", big}}});
  device.SetConfig(ConfigValues{1, {{"server", big}}});
  EXPECT_EQ(device.SerialPieces(1), QList<QByteArray>{big}) << "bytes bound the log too";
}

// The device is never started here: CameraHttpRespond takes the request as bytes and the device as
// an object, so no socket is involved.
TEST(DeviceSimulator, CameraHttpCommandsNeedBasicAuthentication) {
  DeviceConfig c = DeviceConfig::ForType(64);
  SimDevice device(c);
  struct Case {
    const char* name;
    QByteArray request;
    int status;
  };
  // The cases run in order on one device. The first sets the mode to 2 and the later ones that try
  // 1 or 7 are refused, which the check of irCutMode after the loop relies on.
  const Case cases[] = {
      {"set IR-cut", Get("/vb.htm?ircutmode=2"), 200},
      {"no credentials", Get("/vb.htm?ircutmode=1", ""), 401},
      {"wrong password", Get("/vb.htm?ircutmode=1", "qorte:x"), 401},
      {"not Basic", "GET /ini.htm HTTP/1.1\r\nAuthorization: Digest abc\r\n\r\n", 401},
      {"broken Base64", "GET /ini.htm HTTP/1.1\r\nAuthorization: Basic !!!\r\n\r\n", 401},
      {"IR-cut out of range", Get("/vb.htm?ircutmode=7"), 400},
      {"date and time", Get("/vb.htm?newdate=2024/05/06&newtime=07:08:09"), 200},
      {"malformed date", Get("/vb.htm?newdate=2024-05-06&newtime=07:08:09"), 400},
      {"area zoom", Get("/vb.htm?areazoomcontrol=1,2,3,4,5"), 200},
      {"area zoom short", Get("/vb.htm?areazoomcontrol=1,2,3,4"), 400},
      {"unknown path", Get("/etc/passwd"), 404},
      {"POST", Get("/vb.htm?ircutmode=1", "qorte:qorte", "POST"), 405},
      {"not HTTP", "HELLO\r\n\r\n", 400},
      {"unterminated head", "GET / HTTP/1.1\r\n", 400},
  };
  for (const Case& t : cases)
    EXPECT_EQ(Status(CameraHttpRespond(t.request, device)), t.status) << t.name;
  EXPECT_EQ(device.Stats().irCutMode, 2) << "only the accepted command changed the mode";
  // A refusal for missing credentials must also name the scheme, so that an HTTP client knows to
  // ask for a user and password.
  EXPECT_TRUE(CameraHttpRespond(Get("/vb.htm?ircutmode=1", ""), device)
                  .contains("WWW-Authenticate: Basic"));

  const QByteArray ini = CameraHttpRespond(Get("/ini.htm"), device);
  EXPECT_EQ(Status(ini), 200);
  EXPECT_TRUE(Body(ini).startsWith("ircutmode=2<br>"));
  EXPECT_TRUE(ini.contains("Content-Length: " + QByteArray::number(Body(ini).size()) + "\r\n"));
  // Makes just the next HTTP request fail, so a request with valid credentials that was answered
  // 200 above now gets 500.
  device.FailNext(SimOp::Http, 1);
  EXPECT_EQ(Status(CameraHttpRespond(Get("/ini.htm"), device)), 500);

  // An empty password doesn't switch authentication off: the request still carries the user name
  // and the colon.
  DeviceConfig open = DeviceConfig::ForType(20); // empty password
  SimDevice a5(open);
  EXPECT_EQ(Status(CameraHttpRespond(Get("/ini.htm", "qorte:"), a5)), 200);
}

TEST(DeviceSimulator, CameraHttpOverTheDevicePort) {
  DeviceConfig c = DeviceConfig::ForType(256);
  // With 0 the system chooses both ports. After Start, Config() holds the ports really in use, and
  // the test connects to the HTTP one.
  c.dataPort = 0;
  c.httpPort = 0;
  SimDevice device(c);
  QString error;
  ASSERT_TRUE(device.Start(&error)) << error.toStdString();
  ConnectResult result;
  Socket s =
      ConnectTcp("127.0.0.1", std::uint16_t(device.Config().httpPort), 1000, true, &result, &error);
  ASSERT_EQ(result, ConnectResult::Ok);
  const QByteArray request = Get("/vb.htm?ircutmode=3", "qorte:907135");
  ASSERT_TRUE(SendAll(s.fd(), request.constData(), request.size(), NowMs() + 1000));
  QByteArray response;
  const std::int64_t deadline = NowMs() + 3000;
  // The response may arrive in several pieces, so it is gathered until the device closes the
  // connection or three seconds have passed.
  while (NowMs() < deadline) {
    char buffer[1024];
    pollfd p{s.fd(), POLLIN, 0};
    ::poll(&p, 1, 100);
    // Zero means the other side has closed. A negative count passes both checks below and the loop
    // polls again, so a poll that ran out of time needs no handling of its own.
    const qsizetype n = ReadSome(s.fd(), buffer, sizeof buffer);
    if (n == 0)
      break; // one request a connection: the device closes
    if (n > 0)
      response.append(buffer, n);
  }
  EXPECT_EQ(Status(response), 200);
  EXPECT_EQ(device.Stats().irCutMode, 3);
  EXPECT_EQ(device.Stats().lastHttp, "/vb.htm?ircutmode=3");
}

TEST(DeviceSimulator, LanSearchAnswersEachMethodWithItsFamilies) {
  SimulatorConfig config;
  config.searchPort = 0;
  DeviceSimulator sim(config);
  QString error;
  ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
  // Devices on addresses of their own share one data port, as real devices share 8200.
  std::uint16_t shared = 0;
  { Socket probe = ListenTcp("127.0.0.2", 0, &shared, &error); }
  const std::uint32_t types[] = {64, 16, 256, 20, 128};
  for (int i = 0; i < 5; ++i) {
    DeviceConfig d = DeviceConfig::ForType(types[i], i);
    d.address = QStringLiteral("127.0.0.%1").arg(2 + i);
    d.dataPort = shared;
    d.httpPort = -1;
    // AddDevice returns the new device's index, or a negative number on failure, so comparing with
    // i checks both success and order.
    ASSERT_EQ(sim.AddDevice(d, &error), i) << error.toStdString();
  }
  auto find = [&](SearchMethod method, const QString& p2pId = {}) {
    return SearchDevices("127.0.0.1", sim.SearchPort(), SearchProbe{method, p2pId}, 200);
  };
  EXPECT_EQ(find(SearchMethod::Own).size(), 5u);

  // Of the five devices only types 64 and 16 answer this method, each with a record of fixed size.
  const std::vector<SearchAnswer> zelk = find(SearchMethod::Zelk);
  ASSERT_EQ(zelk.size(), 2u);
  for (const SearchAnswer& a : zelk) {
    EXPECT_EQ(a.record.size(), kZelkPacketSize);
    EXPECT_EQ(a.info.dataPort, shared);
    EXPECT_TRUE(a.info.typeCode == 64 || a.info.typeCode == 16);
  }
  const std::vector<SearchAnswer> onvif = find(SearchMethod::Onvif);
  ASSERT_EQ(onvif.size(), 1u);
  EXPECT_EQ(onvif[0].address, "127.0.0.4");
  // The number in the id is the index plus one: the device at index 4 has the id ending in 000005.
  // With an id in the probe, the other four stay silent.
  const std::vector<SearchAnswer> p2p = find(SearchMethod::Own, "VZ128-000005");
  ASSERT_EQ(p2p.size(), 1u) << "a P2P id finds its device";
  EXPECT_EQ(p2p[0].address, "127.0.0.6");

  // Method 3 is the one searched for next. The type 20 device gives its own answer first and the
  // injected record comes second.
  EXPECT_EQ(sim.Execute("search-raw 3 00112233"), "OK");
  std::vector<SearchAnswer> a5 = find(SearchMethod::A5);
  ASSERT_EQ(a5.size(), 2u);
  EXPECT_EQ(a5[1].record, QByteArray::fromHex("00112233")) << "the injected raw record";
  EXPECT_EQ(find(SearchMethod::A5).size(), 1u) << "injected once";

  // Malformed probes are dropped without an answer; the simulator keeps serving.
  EXPECT_TRUE(Search(sim.SearchPort(), "garbage").empty());
  EXPECT_TRUE(Search(sim.SearchPort(), EncodeFrame(MsgType::SearchProbe, 1, "\x09")).empty());
  // The frame itself is valid here, but a Ping is not a search probe, so it gets no answer either.
  EXPECT_TRUE(Search(sim.SearchPort(), EncodeFrame(MsgType::Ping, 1, {})).empty());
  // None of the five types belongs to this method, so no answer is right. The search after it
  // finds all five again and shows that the simulator still serves.
  EXPECT_EQ(find(SearchMethod::A6).size(), 0u);
  EXPECT_EQ(find(SearchMethod::Own).size(), 5u);
}

// Feeds bytes straight into a DeviceLink and reads its answers from a byte array, so the order of
// the protocol is checked without sockets or threads.
TEST(DeviceSimulator, LinksMustGreetAndLogInFirst) {
  DeviceConfig c = DeviceConfig::ForType(64);
  SimDevice device(c);
  // Decodes only the first frame of the output, so the output has to be emptied before each
  // exchange whose answer is read this way.
  auto reply = [](const QByteArray& out) {
    FrameDecoder decoder;
    decoder.Append(out.constData(), out.size());
    Frame frame;
    decoder.Next(&frame, nullptr);
    return frame;
  };
  // Gives 0 when the first frame is not an error, so a comparison with 0 means the first request
  // was answered normally.
  auto errorCode = [&](const QByteArray& out) {
    const Frame f = reply(out);
    ErrorReply e;
    return f.type == MsgType::Error && Decode(f.payload, &e) ? int(e.code) : 0;
  };
  const QByteArray hello = EncodeMessage(MsgType::Hello, 1, Hello{});
  struct Case {
    const char* name;
    QByteArray bytes;
    ErrorCode code;
  };
  // Each case is handed over in one piece. Where hello comes first, the link accepts it and then
  // refuses the second message in the same call.
  const Case cases[] = {
      {"ping first", EncodeMessage(MsgType::Ping, 1, Ping{}), ErrorCode::BadRequest},
      {"login first",
       EncodeMessage(MsgType::Login, 1, Login{"qorte", QByteArray(kProofSize, 'x'), 0}),
       ErrorCode::BadRequest},
      {"version 2 only", EncodeMessage(MsgType::Hello, 1, Hello{2, 2, {}}),
       ErrorCode::VersionMismatch},
      {"stream before login", hello + EncodeMessage(MsgType::OpenStream, 2, StreamRequest{1}),
       ErrorCode::NotLoggedIn},
      {"hello twice", hello + hello, ErrorCode::BadRequest},
      {"forged proof",
       hello + EncodeMessage(MsgType::Login, 2, Login{"qorte", QByteArray(kProofSize, 'x'), 0}),
       ErrorCode::LoginRefused},
      {"not a frame", QByteArray("GET / HTTP/1.0\r\n\r\n"), ErrorCode::BadRequest},
  };
  // Each case gets a link of its own, since a greeting accepted in one would change what the next
  // is allowed to send.
  for (const Case& t : cases) {
    DeviceLink link(device);
    QByteArray out;
    EXPECT_FALSE(link.OnBytes(t.bytes.constData(), t.bytes.size(), &out)) << t.name;
    // The error is the last frame answered.
    FrameDecoder decoder;
    decoder.Append(out.constData(), out.size());
    // Cases that begin with a hello have its reply in the output before the error, so all frames
    // are read and the last one is kept.
    Frame f, last;
    while (decoder.Next(&f, nullptr) == FrameDecoder::Status::Ready)
      last = f;
    ErrorReply e;
    ASSERT_EQ(last.type, MsgType::Error) << t.name;
    ASSERT_TRUE(Decode(last.payload, &e)) << t.name;
    EXPECT_EQ(e.code, t.code) << t.name;
    EXPECT_FALSE(link.LoggedIn()) << t.name;
  }

  // The proper order: hello, a login proven over the nonce, then requests.
  DeviceLink link(device);
  QByteArray out;
  ASSERT_TRUE(link.OnBytes(hello.constData(), hello.size(), &out));
  HelloReply greeting;
  ASSERT_TRUE(Decode(reply(out).payload, &greeting));
  EXPECT_EQ(greeting.typeCode, 64u);
  // The proof depends on the nonce from this link's greeting, so the login can be built only after
  // the hello has been answered.
  const QByteArray login = EncodeMessage(
      MsgType::Login, 2, Login{"qorte", LoginProof("qorte", greeting.nonce, "qorte"), 64});
  out.clear();
  ASSERT_TRUE(link.OnBytes(login.constData(), login.size(), &out));
  EXPECT_TRUE(link.LoggedIn());
  EXPECT_EQ(reply(out).type, ReplyType(MsgType::Login));
  // Three requests in one piece: a stream on channel 1, one on channel 2, which this one-channel
  // device lacks, and an unknown message type. Only the first succeeds, yet OnBytes returns true
  // because the other two are well-formed frames.
  const QByteArray open = EncodeMessage(MsgType::OpenStream, 3, StreamRequest{1, StreamKind::Sub}) +
                          EncodeMessage(MsgType::OpenStream, 4, StreamRequest{2, StreamKind::Sub}) +
                          EncodeFrame(MsgType(0x0777), 5, {});
  out.clear();
  ASSERT_TRUE(link.OnBytes(open.constData(), open.size(), &out))
      << "errors of single requests keep the link";
  EXPECT_TRUE(link.WantsVideo(1, StreamKind::Sub));
  EXPECT_FALSE(link.WantsVideo(2, StreamKind::Sub)) << "no channel 2";
  EXPECT_EQ(errorCode(out), 0) << "the first answer is the stream reply";
  // One byte is too short for a PTZ request. Unlike a refused request, a payload that can't be
  // decoded makes OnBytes return false.
  const QByteArray malformed = EncodeFrame(MsgType::Ptz, 6, "\x01");
  out.clear();
  EXPECT_FALSE(link.OnBytes(malformed.constData(), malformed.size(), &out))
      << "a malformed request ends the link";
  EXPECT_EQ(errorCode(out), int(ErrorCode::BadRequest));
}

TEST(DeviceSimulator, ProgramRunsAsChildProcess) {
  QProcess program;
  // Control port 0 lets the system choose one, so the test has to read the real number from the
  // program's output before it can send commands.
  program.start(VZ_DEVSIM_PROGRAM, {"--device", "type=128,address=127.0.0.9,dataPort=0,httpPort=-1",
                                    "--control-port", "0", "--search-port", "-1"});
  ASSERT_TRUE(program.waitForStarted(5000));
  QByteArray output;
  const std::int64_t deadline = NowMs() + 10000;
  // Also ends when the program exits early, so a failed start is reported at once with its error
  // output instead of after ten seconds.
  while (!output.contains("control port") && NowMs() < deadline &&
         program.state() == QProcess::Running) {
    program.waitForReadyRead(100);
    output += program.readAllStandardOutput();
  }
  const QRegularExpression portLine("control port (\\d+)");
  const QRegularExpressionMatch match = portLine.match(QString::fromUtf8(output));
  ASSERT_TRUE(match.hasMatch()) << output.toStdString()
                                << program.readAllStandardError().toStdString();
  const QString port = match.captured(1);

  // Runs the same program again as a client that sends one command, and returns its exit code with
  // the text it printed. The exit code is 0 for an accepted command and 1 for a refused one.
  auto send = [&](const QString& command) {
    QProcess client;
    client.start(VZ_DEVSIM_PROGRAM, {"--control-port", port, "--send", command});
    client.waitForFinished(10000);
    return std::make_pair(client.exitCode(),
                          QString::fromUtf8(client.readAllStandardOutput()).trimmed());
  };
  const auto list = send("list");
  EXPECT_EQ(list.first, 0);
  EXPECT_TRUE(list.second.contains("TUTK-1 type=128 127.0.0.9")) << list.second.toStdString();
  EXPECT_EQ(send("alarm 0 1 teleport").first, 1);
  EXPECT_EQ(send("shutdown").first, 0);
  EXPECT_TRUE(program.waitForFinished(10000)) << "shutdown ends the program";
  EXPECT_EQ(program.exitCode(), 0);

  // A device address outside loopback must make the program exit with an error by itself; if it
  // began to serve, waitForFinished would run out of time.
  QProcess bad;
  bad.start(VZ_DEVSIM_PROGRAM,
            {"--device", "type=64,address=10.1.2.3,dataPort=0", "--control-port", "-1"});
  ASSERT_TRUE(bad.waitForFinished(10000));
  EXPECT_NE(bad.exitCode(), 0);
  EXPECT_TRUE(bad.readAllStandardError().contains("not a loopback address"));
}

TEST(DeviceSimulator, ThousandAnswersInOneBurstAreAllReceived) {
  QFile limit("/proc/sys/net/core/rmem_max");
  if (!limit.open(QIODevice::ReadOnly) || limit.readAll().trimmed().toInt() < (2 << 20))
    GTEST_SKIP() << "net.core.rmem_max below 2 MiB caps the search's receive buffer";
  SimulatorConfig config;
  config.searchPort = 0;
  DeviceSimulator sim(config);
  QString error;
  ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
  DeviceInfo info;
  info.typeCode = 64;
  // The two halves of i keep the addresses distinct: 999 gives 3 and 231, while 231 alone gives 0
  // and 231.
  for (int i = 0; i < 1000; ++i) {
    info.mac = QStringLiteral("00:1A:00:%1:%2:01").arg(i >> 8).arg(i & 0xFF);
    sim.InjectSearchAnswer(SearchMethod::Zelk,
                           VendorSearchRecord(SearchMethod::Zelk, "127.1.0.1", info));
  }
  // The receiver is busy with the first answer while the rest arrive, as a slow UI can be.
  int received = 0;
  SearchDevices("127.0.0.1", sim.SearchPort(), SearchProbe{SearchMethod::Zelk, {}}, 3000,
                [&](const SearchAnswer&) {
                  // received is raised before the return below reads it, so only the first answer
                  // sleeps and the thousandth returns false, which ends the search before its 3000
                  // ms are up.
                  if (received++ == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                  return received < 1000;
                });
  EXPECT_EQ(received, 1000);
}

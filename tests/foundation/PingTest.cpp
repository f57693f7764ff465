/*
 * Checks the building and decoding of echo packets on bytes in memory, then sends real pings over
 * loopback. Tests that give up a right or change network settings do so in a forked child, so the
 * test process keeps its own. The child answers only through its exit code: 0 for success, a small
 * number for the step that failed, and a special code when the machine does not permit the setup,
 * which the parent turns into a skip.
 */
#include "foundation/Ping.h"
#include "platform/IcmpSocket.h"
#include "platform/LastError.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/capability.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Must differ from 0 and from the step numbers the children return, and fit the 8 bits of an exit
// code.
constexpr int kSkipped = 77;

// An IP datagram (header of headerWords 32-bit words) around an ICMP message.
std::vector<BYTE> datagram(BYTE type, WORD identifier, int headerWords = 5, int dataSize = 36) {
  std::vector<BYTE> bytes(size_t(headerWords * 4), 0);
  // The high half is IP version 4, the low half the header length in words: 5 words give 0x45 and
  // 20 bytes, 8 words give 0x48 and 32 bytes. The field has four bits, so headerWords must not
  // exceed 15.
  bytes[0] = BYTE(0x40 | headerWords);
  const QByteArray message = BuildEchoRequest(identifier, QByteArray(dataSize, 'x'));
  bytes.insert(bytes.end(), message.begin(), message.end());
  // The type is changed after the message was built, so a checksum stored in it is not brought up
  // to date.
  bytes[size_t(headerWords * 4)] = type;
  return bytes;
}

// Runs body in a child process and gives its exit code (-1 when it died).
int inChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  // _exit ends the child at once, without running the exit handlers or flushing the output buffers
  // it inherited from the test program.
  if (pid == 0)
    ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal gives -1, which equals neither 0 nor kSkipped, so a crash fails the
  // test instead of skipping it.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool dropRawSocketRight() {
  // Process id 0 means the caller itself. Version 3 of this interface passes the capabilities as
  // two blocks of 32 bits, hence the array of two; CAP_NET_RAW lies in the first.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0)
    return false;
  data[0].effective &= ~(1u << CAP_NET_RAW);
  // Were the right left in the permitted set, the process could make it effective again.
  data[0].permitted &= ~(1u << CAP_NET_RAW);
  return ::syscall(SYS_capset, &header, data) == 0;
}

bool writeSetting(const char* path, const char* value) {
  const int fd = ::open(path, O_WRONLY);
  // A short write counts as failure, since the kernel would then have seen only part of the value.
  const bool ok = fd >= 0 && ::write(fd, value, std::strlen(value)) == ssize_t(std::strlen(value));
  if (fd >= 0)
    ::close(fd);
  return ok;
}

// A network of the child's own, with its loopback up and ping sockets allowed to everyone.
bool enterOwnNetwork() {
  if (::unshare(CLONE_NEWNET) != 0)
    return false;
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ifreq request{};
  std::strcpy(request.ifr_name, "lo");
  // The current flags are read first so that adding IFF_UP keeps the others.
  const bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                  (request.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &request) == 0);
  ::close(fd);
  return up && writeSetting("/proc/sys/net/ipv4/ping_group_range", "0 2147483647");
}

// A network of our own where nothing answers a ping and raw sockets are allowed.
bool enterNetworkWhereNobodyAnswers() {
  IcmpSocket probe;
  // The order counts: a socket belongs to the network in which it was opened, so the probe must
  // come after the switch.
  return enterOwnNetwork() && writeSetting("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1") &&
         probe.Open({IcmpSocketKind::Raw}, 1);
}

} // namespace

TEST(PingPackets, EchoRequestLayoutAndChecksum) {
  BYTE packet[kEchoRequestSize];
  FillEchoRequest(packet, 0x1234, 0xA1B2C3D4);
  EXPECT_EQ(packet[0], 8);
  EXPECT_EQ(packet[1], 0);
  WORD identifier, sequence;
  DWORD tick;
  // The fields are copied out in host byte order; memcpy also avoids reading through a misaligned
  // pointer.
  std::memcpy(&identifier, packet + 4, 2);
  std::memcpy(&sequence, packet + 6, 2);
  std::memcpy(&tick, packet + 8, 4);
  EXPECT_EQ(identifier, 0x1234);
  EXPECT_EQ(sequence, 0);
  EXPECT_EQ(tick, 0xA1B2C3D4u);
  for (int i = 12; i < kEchoRequestSize; ++i)
    EXPECT_EQ(packet[i], 0x45) << i;
  EXPECT_EQ(IcmpChecksum(packet, kEchoRequestSize), 0) << "a filled-in checksum verifies to 0";

  // The example of RFC 1071: words 0001 f203 f4f5 f6f7 sum to ddf2, whose complement is 220d.
  const BYTE example[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
  const WORD sum = IcmpChecksum(example, sizeof example);
  // The result is compared as it lies in memory, because that is how it goes into a packet,
  // whatever the byte order of the host.
  BYTE stored[2];
  std::memcpy(stored, &sum, 2);
  EXPECT_EQ(stored[0], 0x22);
  EXPECT_EQ(stored[1], 0x0d);
  const BYTE odd[] = {0x01, 0x02, 0x03};
  // An odd last byte is summed as if a zero byte followed it.
  EXPECT_EQ(IcmpChecksum(odd, 3), IcmpChecksum(std::array<BYTE, 4>{1, 2, 3, 0}.data(), 4));
}

TEST(PingPackets, DecodeEchoReply) {
  // 64 bytes: 20 of IP header, 8 of ICMP header and 36 of data. The cut at 27 below therefore
  // leaves 7 bytes of ICMP header, one too few.
  const std::vector<BYTE> good = datagram(0, 0x4242);
  std::vector<BYTE> longHeader = good;
  longHeader[0] = 0x4F; // 60 bytes of IP header claimed in 64
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    BOOL ours;
  } cases[] = {
      {"our reply", datagram(0, 0x4242), TRUE},
      {"our reply behind IP options", datagram(0, 0x4242, 8), TRUE},
      {"header alone", datagram(0, 0x4242, 5, 0), TRUE},
      {"another program's reply", datagram(0, 0x4243), FALSE},
      {"our own request", datagram(8, 0x4242), FALSE},
      {"unreachable", datagram(3, 0x4242), FALSE},
      {"cut inside the ICMP header", {good.begin(), good.begin() + 27}, FALSE},
      {"header longer than the datagram", longHeader, FALSE},
      {"empty", {}, FALSE},
  };
  for (Case& c : cases)
    EXPECT_EQ(DecodeEchoReply(c.bytes.data(), int(c.bytes.size()), 0x4242), c.ours) << c.what;
  EXPECT_FALSE(DecodeEchoReply(nullptr, 40, 0x4242));

  // This message has no IP header in front, which is how a Linux ping socket delivers it, whereas
  // a raw socket includes that header.
  const QByteArray reply = BuildEchoRequest(7, "Data Buffer");
  std::vector<BYTE> message(reply.begin(), reply.end());
  message[0] = 0;
  EXPECT_TRUE(DecodeEchoMessage(message.data(), int(message.size()), 7));
  EXPECT_FALSE(DecodeEchoMessage(message.data(), int(message.size()), 8));
  EXPECT_FALSE(DecodeEchoMessage(message.data(), 7, 7));
}

TEST(PingPackets, IsReadibleWaitsForData) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM, 0, pair), 0);
  // Starts as TRUE so that the timeout must visibly clear it. The return value tells only whether
  // the wait worked; a wait that ran out without data is still a success.
  BOOL readable = TRUE;
  EXPECT_TRUE(IsReadible(pair[0], &readable, 20));
  EXPECT_FALSE(readable);
  ASSERT_EQ(::write(pair[1], "x", 1), 1);
  EXPECT_TRUE(IsReadible(pair[0], &readable, 20));
  EXPECT_TRUE(readable);
  ::close(pair[0]);
  ::close(pair[1]);
  EXPECT_FALSE(IsReadible(pair[0], &readable, 20)) << "a closed socket cannot be waited for";
}

TEST(LivePing, Loopback) {
  IcmpSocket probe;
  if (!probe.Open({IcmpSocketKind::Raw, IcmpSocketKind::Datagram}, 1))
    GTEST_SKIP() << "this machine allows neither a raw ICMP socket (CAP_NET_RAW) nor a ping "
                    "socket (net.ipv4.ping_group_range): "
                 << std::strerror(errno);
  probe.Close();
  CPing ping;
  ASSERT_TRUE(ping.Ping2("127.0.0.1")) << std::strerror(int(GetLastError()));
  // Addresses are compared in network byte order.
  EXPECT_EQ(ping.ReplyAddress(), htonl(INADDR_LOOPBACK));
  EXPECT_LT(ping.RoundTripMs(), 1000u);
  EXPECT_TRUE(IcmpPing("127.0.0.1"));
  EXPECT_TRUE(IcmpPing("localhost"));
  EXPECT_FALSE(ping.Ping2("")) << "no host";
}

TEST(LivePing, FailsClearlyWithoutTheRightToPing) {
  const int result = inChild([] {
    if (!dropRawSocketRight())
      return kSkipped;
    IcmpSocket probe;
    // With ping sockets open to this user a ping would succeed without the raw right, so there
    // would be no refusal to observe.
    if (probe.Open({IcmpSocketKind::Datagram}, 1))
      return kSkipped; // this machine lets everyone use ping sockets
    CPing ping;
    // Linux refuses a raw socket with EPERM and a ping socket with EACCES; which of the two
    // remains depends on the kind tried last.
    if (ping.Ping2("127.0.0.1") || (GetLastError() != EACCES && GetLastError() != EPERM))
      return 1;
    if (IcmpPing("127.0.0.1") || (GetLastError() != EACCES && GetLastError() != EPERM))
      return 2;
    return 0;
  });
  if (result == kSkipped)
    GTEST_SKIP()
        << "the right to raw sockets cannot be dropped here, or ping sockets are open to all";
  EXPECT_EQ(result, 0);
}

TEST(LivePing, PingSocketsInANetworkOfOurOwn) {
  // Without the right to raw sockets, both pings go over ping sockets; with replies switched off
  // the wait runs out.
  const int result = inChild([] {
    // Only the raw socket right is dropped, so the child can still switch the replies off further
    // down.
    if (!enterOwnNetwork() || !dropRawSocketRight())
      return kSkipped;
    CPing ping;
    if (!ping.Ping2("127.0.0.1") || ping.ReplyAddress() != htonl(INADDR_LOOPBACK))
      return 1;
    if (!IcmpPing("127.0.0.1"))
      return 2;
    if (!writeSetting("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1"))
      return kSkipped;
    QElapsedTimer timer;
    timer.start();
    if (ping.Ping2("127.0.0.1", 200) || GetLastError() != WSAETIMEDOUT)
      return 3;
    // Less than 150 ms would mean the call failed at once instead of waiting its 200 ms; the upper
    // limit leaves room for a busy machine.
    if (timer.elapsed() < 150 || timer.elapsed() > 2000)
      return 4;
    return IcmpPing("127.0.0.1", 200) ? 5 : 0;
  });
  if (result == kSkipped)
    GTEST_SKIP() << "no network namespace of our own can be made here";
  EXPECT_EQ(result, 0);
}

TEST(LivePing, RawSocketWaitRunsOut) {
  const int result = inChild([] {
    if (!enterNetworkWhereNobodyAnswers())
      return kSkipped;
    CPing ping;
    // On loopback a raw ICMP socket also receives the echo request just sent. The ping must pass
    // over it and go on waiting until the time is up.
    return !ping.Ping2("127.0.0.1", 200) && GetLastError() == WSAETIMEDOUT ? 0 : 1;
  });
  if (result == kSkipped)
    GTEST_SKIP() << "no network namespace of our own, or no raw socket, here";
  EXPECT_EQ(result, 0);
}

namespace {

// Answers each echo request to 127.0.0.2 twice: first in the name of 127.0.0.3, then in its own.
// Returns after count requests, or when none came for a few seconds; closes watch.
void answerFromTwoHosts(int watch, int count) {
  for (int answered = 0; answered < count;) {
    BYTE packet[1024];
    const ssize_t n = ::recv(watch, packet, sizeof packet, 0);
    // The receive timeout set on the socket by the caller ends up here, so the thread finishes
    // even if no ping comes.
    if (n < 0)
      break;
    const int header = n > 0 ? (packet[0] & 0x0F) * 4 : 0;
    std::uint32_t to;
    std::memcpy(&to, packet + 16, 4);
    // The replies sent below arrive at this raw socket as well. Accepting only type 8 keeps the
    // thread from answering its own packets.
    if (n < header + kEchoHeaderSize || packet[header] != 8 || to != inet_addr("127.0.0.2"))
      continue;
    std::vector<BYTE> reply(packet + header, packet + n);
    reply[0] = 0;
    // The checksum is computed with its own field at zero; the old value would spoil the sum.
    reply[2] = reply[3] = 0;
    const WORD checksum = IcmpChecksum(reply.data(), int(reply.size()));
    std::memcpy(reply.data() + 2, &checksum, 2);
    // The foreign address goes first, so a ping that took the first matching reply would report
    // 127.0.0.3. Binding the socket sets the source address of the packet.
    for (const char* from : {"127.0.0.3", "127.0.0.2"}) {
      const int fd = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = inet_addr(from);
      ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      std::memcpy(&address.sin_addr, packet + 12, 4); // back to the asker
      ::sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&address),
               sizeof address);
      ::close(fd);
    }
    ++answered;
  }
  ::close(watch);
}

} // namespace

TEST(LivePing, AReplyFromAnotherHostIsNoAnswer) {
  const int result = inChild([] {
    if (!enterNetworkWhereNobodyAnswers())
      return kSkipped;
    // Opened before the first ping, so a request sent before the thread runs waits in the socket's
    // buffer.
    const int watch = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    const timeval patience{5, 0};
    ::setsockopt(watch, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    // The count of 2 stands for one request from Ping2 and one from IcmpPing.
    std::thread other(answerFromTwoHosts, watch, 2);
    CPing ping;
    const bool pinged = ping.Ping2("127.0.0.2", 5000);
    const std::uint32_t from = ping.ReplyAddress();
    const bool icmpPinged = IcmpPing("127.0.0.2", 5000);
    // Joined before the first return, because destroying a thread object that is still joinable
    // ends the program.
    other.join();
    if (!pinged)
      return 1;
    if (from != inet_addr("127.0.0.2"))
      return 2;
    return icmpPinged ? 0 : 3;
  });
  if (result == kSkipped)
    GTEST_SKIP() << "no network namespace of our own, or no raw socket, here";
  EXPECT_EQ(result, 0);
}

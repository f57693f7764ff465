// The remote-control datagram, its reply and the checks before a command runs, as tables.
#include "liveview/RemoteCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>

namespace {

// Exercises what a remote command passes through before it may act: the datagram is split into
// window, command and path, the path is held against the allowed root folders, and the sender
// against an allow list and a rate limit. The calls are made directly with bytes, addresses and
// times from the tests, so no socket is needed. The two path tests build real folders and symbolic
// links in a temporary directory, because the check judges links by what is on disk. The reply
// format is compared byte by byte.
QByteArray Marker() { return "REMOTE_CTRL_CMD_"; }

} // namespace

TEST(RemoteCommand, DatagramFieldsAreReadAtFixedOffsets) {
  struct Case {
    QByteArray datagram;
    bool parsed;
    int window, command;
    QByteArray path;
  };
  // The explicit length matters: built from the text alone, the array would end at the NUL and be
  // empty.
  const QByteArray nul("\0", 1);
  // The marker fills bytes 0 to 15, the window starts at 16, the command at 19 and the path at 22.
  // With "abcd" in front, offset 16 falls on "CMD_" and 19 on "_05", which both read as 0, and the
  // path becomes "@82@/p". Numbers are read on past two digits and held at INT_MAX: of fourteen
  // nines the window sees all, the command eleven, and eight are left for the path.
  const Case cases[] = {
      {Marker() + "03@81@D:\\pics\\a.jpg", true, 3, 81, "D:\\pics\\a.jpg"},
      {Marker() + "12#83#/rec/x.asf" + nul + "ignored", true, 12, 83, "/rec/x.asf"},
      // The marker elsewhere: the fields still come from offsets 16, 19 and 22.
      {"abcdREMOTE_CTRL_CMD_05@82@/p", true, 0, 0, "@82@/p"},
      {"XXXXXXXXXXXXXXXX07@81@/p/b.jpg" + nul + Marker(), true, 7, 81, "/p/b.jpg"},
      {"no marker here 03@81@/p/a.jpg", false, 0, 0, {}},
      {"REMOTE_CTRL_CMD", false, 0, 0, {}},
      // Short datagrams read zeros.
      {Marker(), true, 0, 0, {}},
      {Marker() + "4", true, 4, 0, {}},
      {Marker() + "-1@81@/p", true, -1, 81, "/p"},
      {Marker() + "99999999999999@81", true, INT_MAX, INT_MAX, "99999999@81"},
      // The marker beyond the first 1024 bytes is not seen.
      {QByteArray(1024, 'x') + Marker(), false, 0, 0, {}},
  };
  for (const Case& c : cases) {
    const auto command = ParseRemoteDatagram(c.datagram);
    ASSERT_EQ(command.has_value(), c.parsed) << c.datagram.toStdString();
    if (!command)
      continue;
    EXPECT_EQ(command->window, c.window) << c.datagram.toStdString();
    EXPECT_EQ(command->command, c.command) << c.datagram.toStdString();
    EXPECT_EQ(command->path, c.path) << c.datagram.toStdString();
  }
  // A path that fills the datagram ends with it.
  const auto longest = ParseRemoteDatagram(Marker() + "01@81@" + QByteArray(2000, 'p'));
  ASSERT_TRUE(longest);
  // Only the first 1024 bytes count, and 22 of them come before the path, so 1002 of the 2000 are
  // kept.
  EXPECT_EQ(longest->path.size(), 1024 - 22);
}

TEST(RemoteCommand, RepliesEchoThePathAndSaySuccessOnlyForOne) {
  // Window and command are padded to two characters, so 3 gives "03", while -1 already has two and
  // stays as it is.
  EXPECT_EQ(FormatRemoteReply({3, 81, "D:\\pics\\a.jpg"}, true), "03@81@D:\\pics\\a.jpg@1\n");
  EXPECT_EQ(FormatRemoteReply({12, 83, ""}, false), "12@83@@0\n");
  EXPECT_EQ(FormatRemoteReply({-1, 7, "/p"}, false), "-1@07@/p@0\n");
  EXPECT_EQ(FormatRemoteReply({0, 82, "/rec/\xe4\xb8\xad.asf"}, true),
            "00@82@/rec/\xe4\xb8\xad.asf@1\n");
}

TEST(RemoteCommand, OnlyFilesBelowTheRootsPass) {
  QTemporaryDir tmp;
  const QString base = tmp.path();
  ASSERT_TRUE(QDir(base).mkpath("pics/day"));
  ASSERT_TRUE(QDir(base).mkpath("rec"));
  ASSERT_TRUE(QDir(base).mkpath("other"));
  // The link's own name lies below an allowed root while its target does not, so comparing path
  // texts alone would let it pass.
  ASSERT_TRUE(QFile::link(base + "/other", base + "/pics/escape"));
  // A root counts with or without its closing slash, and even when its folder does not exist yet.
  const QStringList roots{base + "/pics/", base + "/rec", base + "/missing"};
  struct Case {
    QString path;
    QString expected; // empty: refused
  };
  // A path that passes comes back tidied: backslashes turned, doubled slashes and "." steps
  // removed. A ".." is refused even where it would stay inside the root, as in pics/day/../a.jpg.
  // The root itself is no file below it, and picsX shows that the match must end at a folder
  // boundary.
  const Case cases[] = {
      {base + "/pics/day/a.jpg", base + "/pics/day/a.jpg"},
      {base + "/pics/new/deeper/a.jpg", base + "/pics/new/deeper/a.jpg"},
      {base + "/rec/x.asf", base + "/rec/x.asf"},
      {base + "/missing/a/b.jpg", base + "/missing/a/b.jpg"},
      {QString(base + "/pics/day/a.jpg").replace('/', '\\'), base + "/pics/day/a.jpg"},
      {base + "//pics/./day/a.jpg", base + "/pics/day/a.jpg"},
      {base + "/pics/../other/a.jpg", ""},
      {base + "/pics/day/../a.jpg", ""},
      {base + "\\pics\\..\\other\\a.jpg", ""},
      {base + "/other/a.jpg", ""},
      {base + "/pics", ""},
      {base + "/pics/", ""},
      {base + "/picsX/a.jpg", ""},
      {base + "/pics/escape/a.jpg", ""}, // a link out of the root
      {"pics/day/a.jpg", ""},
      {"D:\\pics\\a.jpg", ""},
      {"", ""},
      {"/etc/passwd", ""},
      {base + "/pics/a\nb.jpg", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RemotePathBelowRoots(c.path.toUtf8(), roots), c.expected) << c.path.toStdString();
  // Without roots nothing passes, and a relative or empty root must not act as a prefix of every
  // path.
  EXPECT_EQ(RemotePathBelowRoots((base + "/pics/a.jpg").toUtf8(), {}), "");
  EXPECT_EQ(RemotePathBelowRoots((base + "/pics/a.jpg").toUtf8(), {"pics", ""}), "");
}

TEST(RemoteCommand, LinksAreJudgedByWhereTheyPointWhetherTheTargetExistsOrNot) {
  QTemporaryDir tmp;
  const QString base = tmp.path();
  ASSERT_TRUE(QDir(base).mkpath("pics"));
  ASSERT_TRUE(QDir(base).mkpath("outside"));
  const QStringList roots{base + "/pics"};
  struct Case {
    const char* link; // below the base
    QString target;   // absolute, or relative to the link's folder
    const char* path; // the file asked for, below the base
    bool passes;
  };
  // Apart from the last, these targets do not exist when the check runs, so it has to follow the
  // link's text. "../outside/later" counts from pics and so leads to the outside folder; "loop"
  // points to itself and never arrives anywhere.
  const Case cases[] = {
      {"pics/gone", base + "/outside/none", "pics/gone/a.jpg", false},
      {"pics/file.jpg", base + "/outside/made.jpg", "pics/file.jpg", false},
      {"pics/up", "../outside/later", "pics/up/deeper/a.jpg", false},
      {"pics/loop", "loop", "pics/loop/a.jpg", false},
      {"pics/in", base + "/pics/not-yet", "pics/in/a.jpg", true},
      {"pics/rel", "not-yet-either", "pics/rel/a.jpg", true},
      {"pics/exists", base + "/outside", "pics/exists/a.jpg", false},
  };
  for (const Case& c : cases)
    ASSERT_TRUE(QFile::link(c.target, base + "/" + c.link)) << c.link;
  for (const Case& c : cases) {
    const QString path = base + "/" + c.path;
    EXPECT_EQ(RemotePathBelowRoots(path.toUtf8(), roots), c.passes ? path : QString()) << c.path;
  }
  EXPECT_FALSE(QFileInfo::exists(base + "/outside/none")) << "nothing was created by the check";
}

TEST(RemoteCommand, TheAllowListAndTheRateLimit) {
  // Addresses are plain numbers with the first part highest: 0x0A010203 is 10.1.2.3.
  const std::uint32_t loopback = 0x7F000001, other = 0x7F000002, lan = 0x0A010203;
  struct Case {
    QString list;
    std::uint32_t address;
    bool allowed;
  };
  const Case cases[] = {
      {"", loopback, true},
      {"", other, true},
      {"", lan, false},
      {"10.1.2.3", lan, true},
      {"10.1.2.3", loopback, false},
      {"127.0.0.2, 10.1.2.3", other, true},
      {"*", lan, true},
      {"nonsense", loopback, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RemoteAllowList(c.list).Allows(c.address), c.allowed)
        << c.list.toStdString() << " " << c.address;

  // Two commands may come at once and two a second are earned back. At 1100 only 0.2 has been
  // earned; the refusal must not lose it, or 1500 would stand at 0.8 instead of 1. By 5000 seven
  // would have been earned, but two is the ceiling.
  RemoteRateLimit rate(2);
  EXPECT_TRUE(rate.Take(1000));
  EXPECT_TRUE(rate.Take(1000));
  EXPECT_FALSE(rate.Take(1100)) << "the burst is spent";
  EXPECT_TRUE(rate.Take(1500)) << "half a second gives one back";
  EXPECT_FALSE(rate.Take(1500));
  EXPECT_TRUE(rate.Take(5000));
  EXPECT_TRUE(rate.Take(5000));
  EXPECT_FALSE(rate.Take(5000)) << "a long pause gives no more than the burst";
}

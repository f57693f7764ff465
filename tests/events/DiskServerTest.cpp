#include "events/DiskServer.h"
#include "foundation/RecordingFolders.h"
#include "platform/WindowMessages.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct MainWindow : MessageTarget {
  std::vector<UINT> received;
  LRESULT WindowProc(UINT message, WPARAM, LPARAM) override {
    received.push_back(message);
    return 0;
  }
};

RECORD_CONFIG block(std::initializer_list<QString> disks, int reserve = 2048) {
  RECORD_CONFIG b;
  size_t i = 0;
  for (const QString& d : disks)
    b.Disk[i++] = d;
  b.ResSize = reserve;
  return b;
}

} // namespace

TEST(DiskServer, OptionChangesKeepOrMoveTheRecordingDisk) {
  TempHome home;
  const QString a = home.path("a/"), b = home.path("b/");
  QDir().mkpath(a);
  QDir().mkpath(b);
  MainWindow window;
  TDiskServer& server = TDiskServer::Instance();
  server.SetMainWindow(window.GetSafeHwnd());
  const auto posted = [&] {
    QCoreApplication::processEvents();
    std::vector<UINT> r;
    r.swap(window.received);
    return r;
  };
  const std::vector<UINT> none, restart = {WM_DISK_RESTART_RECORD};

  server.OnRecordOptionsChanged(block({a, b}), 0);
  EXPECT_EQ(server.GetRecordOptions(), block({a, b}));
  EXPECT_EQ(server.GetCurrentDisk(), a) << "equal free space: the first";
  EXPECT_EQ(posted(), none) << "a load posts nothing";

  server.OnRecordOptionsChanged(block({b, a}), 1);
  EXPECT_EQ(server.GetCurrentDisk(), a) << "still listed, same reserve: kept";
  EXPECT_EQ(posted(), none);

  server.OnRecordOptionsChanged(block({b, a}, 1024), 1);
  EXPECT_EQ(server.GetCurrentDisk(), b) << "another reserve: chosen again";
  EXPECT_EQ(posted(), restart);

  server.OnRecordOptionsChanged(block({{}, b}, 1024), 1);
  EXPECT_EQ(server.GetCurrentDisk(), b);
  EXPECT_EQ(posted(), none);

  server.OnRecordOptionsChanged(block({a}, 1024), 1);
  EXPECT_EQ(server.GetCurrentDisk(), a) << "no longer listed: chosen again";
  EXPECT_EQ(posted(), restart);

  server.OnRecordOptionsChanged(block({}), 0);
  EXPECT_EQ(server.GetCurrentDisk(), DefaultRecordingFolder()) << "no disk: the default folder";
  server.SetMainWindow({});
}

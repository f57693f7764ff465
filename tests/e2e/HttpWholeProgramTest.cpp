// The HTTP service in the running program: with the service enabled in its settings row, the
// program listens on the configured loopback address once it has started, and curl gets the
// device list with the administrator's credentials and a refusal without them.
#include "AutoLoginHome.h"
#include "DemoSimulator.h"
#include "ProgramRun.h"

#include "foundation/XmlDom.h"
#include "shell/LocalDatabase.h"

#include <QProcess>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

QByteArray Curl(const QStringList& arguments) {
  QProcess curl;
  curl.start("curl", QStringList{"-s", "--max-time", "10"} + arguments);
  curl.waitForFinished(20000);
  return curl.readAllStandardOutput();
}

} // namespace

TEST(HttpWholeProgram, CurlGetsTheDeviceListOnlyWithAnAdministratorsCredentials) {
  TempHome home;
  const auto db = SeedAutoLoginAdministrator(home, "admin-pw");
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->Execute("insert into AreaMng(AreaName,ParentAreaID) values('Hall',0)"));
  ASSERT_TRUE(db->Execute("insert into DevMng(AreaID,ServerName,DevIP,DevPort,nType,Desired) "
                          "values(1,'Lobby','127.0.0.77','8200',64,0)"));
  const int port = FreePort();
  ASSERT_GT(port, 0);
  ASSERT_TRUE(db->Execute("update HTTPSERVER set EnableServer=1, HttpSvrIP='127.0.0.1', "
                          "ListenPort=?",
                          {port}));
  const QString list =
      QString("http://127.0.0.1:%1/vb.htm?cmd=get&device=all&username=admin").arg(port);

  ProgramRun run(home);
  ASSERT_TRUE(run.Reached("Start-up: complete")) << run.Trace().toStdString();
  QByteArray body;
  EXPECT_TRUE(WaitUntil(
      [&] {
        body = Curl({"-u", "admin:admin-pw", list});
        return !body.isEmpty();
      },
      20000))
      << run.Trace().toStdString();
  EXPECT_TRUE(body.startsWith("<node1>\r\ntype-id=32-1\r\nparentid=32-0\r\nname=Hall\r\n"))
      << body.toStdString();
  EXPECT_TRUE(body.contains("name=Lobby\r\nhost=127.0.0.77\r\n")) << body.toStdString();
  EXPECT_EQ(Curl({"-o", "/dev/null", "-w", "%{http_code}", list}), "401");
  EXPECT_EQ(Curl({"-o", "/dev/null", "-w", "%{http_code}", "-u", "admin:wrong", list}), "401");
  EXPECT_FALSE(run.Trace().contains("admin-pw")) << "no password in the trace";
}

// Every network call that takes a host name keeps its time budget when the name server is silent.
#include "foundation/HttpPost.h"
#include "foundation/HttpSocket.h"
#include "foundation/Ping.h"
#include "support/SilentNameServer.h"

#include <gtest/gtest.h>

#include <functional>

// The four calls run one after the other against the same name server, which must exist before the
// first of them and outlive the last.
TEST(NameLookUp, CallsKeepTheirBudgetWhenTheNameServerIsSilent) {
  SilentNameServer server;
  constexpr int kBudgetMs = 300;
  const struct {
    const char* call;
    std::function<bool()> run;
  } cases[] = {
      {"camera connect",
       [] {
         CHttpSocket socket;
         return socket.Socket() && socket.Connect("camera.silent.test", 80, kBudgetMs);
       }},
      {"form post",
       [] {
         char body[kHttpPostBufferSize] = "domainname=x", header[kHttpPostBufferSize] = {},
              reply[kHttpPostBufferSize] = {};
         return HttpPost(body, "info.silent.test", "/isownplatform.aspx", header, reply,
                         {kBudgetMs, kBudgetMs}) == TRUE;
       }},
      {"ping", [] { return CPing().Ping2("camera.silent.test", kBudgetMs) == TRUE; }},
      {"system ping", [] { return IcmpPing("camera.silent.test", kBudgetMs) == TRUE; }},
  };
  for (const auto& c : cases) {
    const std::int64_t start = NowMs();
    EXPECT_FALSE(c.run()) << c.call;
    // The 1500 ms on top of the 300 ms budget absorb a slow machine. The limit of 1800 ms still
    // lies far below one 5 s try, so a call that sits out even a single try fails here.
    EXPECT_LT(NowMs() - start, kBudgetMs + 1500) << c.call << ": the resolver waits 5 s a try";
  }
  // A name refused at once by some other resolver would also make the calls fail fast, so this
  // proves that they really met silence.
  EXPECT_TRUE(server.Asked(0)) << "the questions went to the silent server";
}

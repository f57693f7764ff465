// The registry and the request handler on many threads at once: writers change servers while
// readers walk the registry and device lists are built, each on a database connection of its own.
#include "HttpFixture.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Every record written ties its fields together: id 5 has port 50 and the address "50". A reader
// that gets a record in the middle of a change would see a port and an address that do not match.
TEST(VtduMgrConcurrency, ReadersSeeWholeRecordsWhileWritersChangeThem) {
  VtduMgr registry;
  std::atomic<bool> torn{false};
  std::vector<std::thread> threads;
  for (int w = 0; w < 2; ++w)
    threads.emplace_back([&registry, w] {
      for (int i = 0; i < 2000; ++i) {
        VtduInfo info;
        info.SvrID = i % 17 + 1;
        info.svrPort = info.SvrID * 10;
        info.SvrIP = QByteArray::number(info.svrPort);
        // Adding w shifts the removals of the two writers against each other, so one may add or
        // update while the other removes.
        if ((i + w) % 5 == 0)
          registry.RemoveVtdu(info.SvrID);
        else if (i % 3 == 0)
          registry.UpdateVtdu(info.SvrID, info);
        else
          registry.AddVtdu(info);
      }
    });
  for (int r = 0; r < 2; ++r)
    threads.emplace_back([&registry, &torn] {
      for (int i = 0; i < 2000; ++i) {
        VtduInfo out;
        const int count = int(registry.GetCount());
        // Odd rounds read by id, even ones by index. The index may equal the count, and a writer
        // may have changed the count meanwhile, so finding nothing is an accepted answer.
        const bool found = i % 2 ? registry.GetVtdu(i % 17 + 1, out) == 0
                                 : registry.GetVtduByIndex(i % (count + 1), out) == 0;
        if (found && out.SvrIP != QByteArray::number(out.svrPort))
          torn = true;
      }
    });
  for (std::thread& t : threads)
    t.join();
  EXPECT_FALSE(torn);
}

class HandlerConcurrency : public HttpFixture {};

TEST_F(HandlerConcurrency, RequestsOnManyThreadsEachGetTheirOwnWholeReply) {
  ASSERT_TRUE(ExecuteSql("insert into AreaMng(AreaName,ParentAreaID) values('Hall',0)"));
  ASSERT_TRUE(
      ExecuteSql("insert into DevMng(AreaID,ServerName,nType,VtduID) values(1,'Cam',64,3)"));
  // The handler uses the same registry that the writer below changes.
  HttpRequestHandler handler({connection->Path(), "test", 1, &registry});
  std::atomic<int> wrong{0};
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    // Odd rounds add server 3 and even ones remove it. The device Cam is routed through that
    // server, so device lists are built while it comes and goes.
    for (int i = 0; !stop; ++i) {
      VtduInfo info;
      info.SvrID = 3;
      info.SvrIP = "127.0.0." + QByteArray::number(i % 200 + 1);
      if (i % 2)
        registry.AddVtdu(info);
      else
        registry.RemoveVtdu(3);
    }
  });
  // Checks under way from one address count as failures, so a client's first login goes alone,
  // as a browser's does; the threads then share the remembered login.
  HttpRequest first;
  first.path = kVbPath;
  first.query = QByteArray(kAuthorityQuery);
  first.remoteAddress = "127.0.0.1";
  first.headers = {{"Authorization", "Basic " + Base64Encode("admin:admin-pw")}};
  ASSERT_TRUE(handler.Handle(first).bytes.endsWith("OK authority=32767\r\n"));
  std::vector<std::thread> workers;
  for (int t = 0; t < kHttpWorkerThreads; ++t)
    workers.emplace_back([&, t] {
      HttpRequest request;
      request.path = kVbPath;
      request.remoteAddress = "127.0.0.1";
      request.headers = {{"Authorization", "Basic " + Base64Encode("admin:admin-pw")}};
      for (int i = 0; i < 20; ++i) {
        // Neighbouring threads ask for different things in the same round, so a mixed-up reply
        // would be noticed.
        request.query =
            (t + i) % 2 ? QByteArray(kAuthorityQuery) : QByteArray(kDeviceListKey) + "admin";
        const HttpReply reply = handler.Handle(request);
        // The authority reply is fixed and compared byte for byte. A device list must name Cam and
        // hold exactly two nodes.
        const bool whole =
            request.query == kAuthorityQuery
                ? reply.bytes == QByteArray(kNoCacheHeader) + "OK authority=32767\r\n"
                : reply.bytes.contains("name=Cam\r\n") && reply.bytes.count("<node") == 2;
        if (!reply.answered || !whole)
          ++wrong;
      }
    });
  for (std::thread& t : workers)
    t.join();
  // The writer is stopped only after the workers are done, so the registry keeps changing during
  // their requests.
  stop = true;
  writer.join();
  EXPECT_EQ(wrong, 0);
}

} // namespace

// Handler work runs on threads of its own: while every handler is busy, files are still served
// and new connections taken; a request whose head is whole gets its answer, or 503 when no handler
// has room for it, never a silent close.
#include "HttpFixture.h"

#include "servers/HttpLibrary.h"
#include "support/WaitUntil.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A handler that holds every request until the test lets them go.
struct HeldHandler {
  std::mutex mutex;
  std::condition_variable released;
  bool open = false;
  std::atomic<int> entered{0};

  static int Handle(mg_connection* connection) {
    auto* self = static_cast<HeldHandler*>(mg_get_request_info(connection)->user_data);
    ++self->entered;
    std::unique_lock lock(self->mutex);
    self->released.wait(lock, [self] { return self->open; });
    static const char reply[] = "HTTP/1.1 200 OK\r\n\r\nheld";
    mg_write(connection, reply, sizeof reply - 1);
    return 1;
  }
  void Release() {
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    released.notify_all();
  }
};

TEST_F(HttpFixture, ABusyHandlerHoldsNeitherFilesNorNewConnections) {
  HeldHandler held;
  const QByteArray root = QFile::encodeName(QFileInfo(home.path("www")).canonicalFilePath());
  const char* options[] = {"document_root",
                           root.constData(),
                           "listening_ports",
                           "127.0.0.1:0",
                           "num_threads",
                           "1",
                           "handler_threads",
                           "1",
                           "handler_queue",
                           "1",
                           "handler_path",
                           "/h",
                           nullptr};
  QString error;
  mg_context* context = mg_start(&HeldHandler::Handle, &held, options, &error);
  ASSERT_TRUE(context) << error.toStdString();
  port = mg_get_server_port(context);
  const QByteArray ask = "GET /h HTTP/1.1\r\nHost: x\r\n\r\n";
  std::vector<int> asked{OpenAndSend(port, ask)};
  ASSERT_TRUE(WaitUntil([&] { return held.entered == 1; }, kWaitMs));
  for (int i = 0; i < 5; ++i)
    asked.push_back(
        OpenAndSend(port, ask, "127.0.0.1", ("127.0.67." + std::to_string(i + 1)).c_str()));
  EXPECT_TRUE(Get("/index.html").endsWith(kIndexPage)) << "served while the handler is held";
  EXPECT_EQ(held.entered, 1);
  held.Release();
  int answered = 0;
  int busy = 0;
  for (const int fd : asked) {
    const QByteArray reply = ReadToEnd(fd);
    answered += reply == "HTTP/1.1 200 OK\r\n\r\nheld";
    busy += reply.startsWith("HTTP/1.1 503 ");
  }
  EXPECT_EQ(answered, 2) << "the one held and the one the queue had room for";
  EXPECT_EQ(busy, 4) << "the others are told at once, never closed without a word";
  mg_stop(context);
}

// Wrong passwords cost a full key derivation each, so the handlers are busy for a while; every
// request is refused with the 401 reply or told 503, and none goes without a reply.
TEST_F(HttpFixture, EveryWholeRequestIsAnsweredBesideGuesses) {
  ASSERT_TRUE(Start());
  constexpr int kClients = 40;
  std::vector<QByteArray> replies(kClients);
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i)
    clients.emplace_back([&, i] {
      const QByteArray source = "127.0.68." + QByteArray::number(1 + i);
      replies[size_t(i)] =
          RawExchange(port,
                      "GET /vb.htm?paratest=authority HTTP/1.1\r\n" +
                          BasicHeader("admin", "guess-" + QByteArray::number(i)) + "\r\n",
                      "127.0.0.1", source.constData());
    });
  for (std::thread& client : clients)
    client.join();
  for (const QByteArray& reply : replies)
    EXPECT_TRUE(reply == kRefusalHeader || reply.startsWith("HTTP/1.1 503 "))
        << reply.toStdString();
}

} // namespace

// The WinHTTP transport (api/transport_winhttp_windows.cpp) against a scripted HTTP server on 127.0.0.1:
// requests go out as given, redirects come back unfollowed, connections are kept alive, and the
// limits, the deadline and cancellation end an exchange.

#include <winsock2.h>
// ws2tcpip.h needs the types of winsock2.h.
#include <gtest/gtest.h>
#include <ws2tcpip.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/transport_winhttp.h"

namespace plovrin::api {
namespace {

using namespace std::chrono_literals;

// One HTTP/1.1 server on a free port of 127.0.0.1. Each connection is served on a thread of its
// own, request after request; `reply` gives the raw reply to each (empty: never answer).
class ScriptedServer {
 public:
  // Listens before it returns, so a client may connect as soon as it has the URL, even if the
  // thread has not reached accept yet.
  explicit ScriptedServer(std::function<std::string(const std::string& request)> reply)
      : reply_(std::move(reply)) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still 0, which makes the system pick a free one; getsockname then
    // tells which.
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 16);
    int size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    // Started in the body, not in the initializer list, because the thread uses members declared
    // after acceptor_, such as the mutex.
    acceptor_ = std::thread([this] { acceptAll(); });
  }
  // The order matters. Closing the listener ends accept, and joining the acceptor makes sure that
  // no connection is added any more. Closing the connections then wakes the threads waiting in
  // recv, so that they can be joined.
  ~ScriptedServer() {
    closesocket(listener_);
    acceptor_.join();
    {
      // Held only for this block: a serving thread may still need the mutex to record a request,
      // and joining it with the lock held could wait forever.
      std::lock_guard lock(mutex_);
      for (const SOCKET connection : connections_) closesocket(connection);
    }
    for (auto& thread : servers_) thread.join();
    WSACleanup();
  }

  std::string url(std::string_view path) const { return fmt::format("http://127.0.0.1:{}{}", port_, path); }
  // Gives a copy made under the lock, since serving threads may add requests at any moment.
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int connectionCount() { return connectionCount_; }

 private:
  void acceptAll() {
    for (;;) {
      const SOCKET connection = accept(listener_, nullptr, nullptr);
      if (connection == INVALID_SOCKET) return;
      // Counted before the connection is served, so a client that has its reply finds its
      // connection in the count.
      ++connectionCount_;
      std::lock_guard lock(mutex_);
      connections_.push_back(connection);
      servers_.emplace_back([this, connection] { serve(connection); });
    }
  }

  // Gathers bytes until a whole request is there, then records and answers it. What is left in
  // `pending` belongs to the next request, so one connection can carry many. The reply function
  // may be called from several of these threads at once.
  void serve(SOCKET connection) {
    std::string pending;
    char buffer[4096];
    for (;;) {
      const auto headerEnd = pending.find("\r\n\r\n");
      if (headerEnd != std::string::npos) {
        std::size_t length = 0;
        const auto field = pending.find("Content-Length: ");
        // 16 is the length of "Content-Length: ". A match after the end of the header belongs to
        // the body and is ignored; without the field the body is taken as empty.
        if (field != std::string::npos && field < headerEnd) length = std::stoul(pending.substr(field + 16));
        // When part of the body is still to come, control falls through to recv and the request is
        // looked at again with more bytes.
        if (pending.size() >= headerEnd + 4 + length) {
          const std::string request = pending.substr(0, headerEnd + 4 + length);
          pending.erase(0, request.size());
          {
            // Recorded before the reply is sent, so a test that has its reply also finds the
            // request in requests().
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
          }
          const std::string reply = reply_(request);
          // Leaves the connection open without an answer, so the client waits until it gives up
          // itself.
          if (reply.empty()) continue;
          send(connection, reply.data(), static_cast<int>(reply.size()), 0);
          continue;
        }
      }
      const int got = recv(connection, buffer, sizeof buffer, 0);
      // Zero means the client closed the connection; a negative value is an error, also the one
      // that comes when the destructor closes the socket.
      if (got <= 0) return;
      pending.append(buffer, static_cast<std::size_t>(got));
    }
  }

  std::function<std::string(const std::string&)> reply_;
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<SOCKET> connections_;
  std::vector<std::thread> servers_;
  std::vector<std::string> requests_;
  std::atomic<int> connectionCount_{0};
};

// `extra` holds whole header lines, each with its own line break, as in "Connection: close\r\n".
// When it is empty the second break directly ends the header.
std::string okReply(std::string_view body, std::string_view extra = "") {
  return fmt::format("HTTP/1.1 200 OK\r\nContent-Length: {}\r\n{}\r\n{}", body.size(), extra, body);
}

// The path holds "%2E%2E", "/../" and "%C3%A9", which a URL library might decode or shorten. The
// request line the server saw must hold them unchanged.
TEST(WinHTTPTransport, SendsTheRequestAsGivenAndReadsTheReply) {
  ScriptedServer server([](const std::string&) {
    return std::string("HTTP/1.1 201 Created\r\nX-Reply: yes\r\nContent-Length: 5\r\n\r\nmade!");
  });
  HTTPRequest request{.method = "POST", .url = server.url("/v1/a%2E%2E/../b?q=%C3%A9")};
  request.header.add("X-Test", "été");
  request.header.add("Content-Type", "application/json");
  request.body = "{\"name\":\"x\"}";
  std::vector<std::size_t> progress;
  request.progress = [&](std::size_t received, std::size_t) { progress.push_back(received); };
  auto reply = newWinHTTPTransport()->send(Context::background(), request);
  ASSERT_TRUE(reply) << reply.error().message();
  EXPECT_EQ(reply->status, 201);
  EXPECT_EQ(reply->header.get("X-Reply"), "yes");
  EXPECT_EQ(reply->body, "made!");
  // Progress reports running totals, so the last one equals the length of "made!".
  EXPECT_EQ(progress.back(), 5u);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].starts_with("POST /v1/a%2E%2E/../b?q=%C3%A9 HTTP/1.1\r\n")) << requests[0];
  EXPECT_NE(requests[0].find("X-Test: été\r\n"), std::string::npos) << requests[0];
  EXPECT_NE(requests[0].find("Content-Type: application/json\r\n"), std::string::npos);
  EXPECT_TRUE(requests[0].ends_with("\r\n\r\n{\"name\":\"x\"}")) << requests[0];
}

TEST(WinHTTPTransport, ARedirectComesBackUnfollowed) {
  ScriptedServer server([](const std::string&) {
    return std::string("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n");
  });
  auto reply =
      newWinHTTPTransport()->send(Context::background(), {.method = "GET", .url = server.url("/v1/me")});
  ASSERT_TRUE(reply) << reply.error().message();
  EXPECT_EQ(reply->status, 302);
  EXPECT_EQ(reply->header.get("Location"), "/elsewhere");
  // A single request shows that /elsewhere was never asked for.
  EXPECT_EQ(server.requests().size(), 1u);
}

// Sequential exchanges share one connection, and each reply tells whether its connection was new
// (for the request trace); a server that closes each connection makes every one new.
TEST(WinHTTPTransport, SequentialExchangesShareOneConnectionAndSaySo) {
  for (const bool serverCloses : {false, true}) {
    SCOPED_TRACE(serverCloses ? "the server closes each connection" : "kept alive");
    ScriptedServer server([serverCloses](const std::string&) {
      return okReply("{}", serverCloses ? "Connection: close\r\n" : "");
    });
    // One transport for all three exchanges, so that it has a kept connection to use again.
    auto transport = newWinHTTPTransport();
    for (int i = 0; i < 3; ++i) {
      auto reply = transport->send(Context::background(), {.method = "GET", .url = server.url("/v1/me")});
      ASSERT_TRUE(reply) << reply.error().message();
      // The first exchange is always on a new connection. The optional has to hold a value, so a
      // transport that can't tell would fail here as well.
      EXPECT_EQ(reply->reusedConnection, std::optional<bool>(!serverCloses && i > 0)) << "exchange " << i;
    }
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.connectionCount(), serverCloses ? 3 : 1);
  }
}

TEST(WinHTTPTransport, ABodyOverTheLimitEndsTheExchange) {
  // The body is a hundred times the limit, and its length is announced in the header.
  ScriptedServer server([](const std::string&) { return okReply(std::string(100000, 'x')); });
  auto reply = newWinHTTPTransport()->send(Context::background(),
                                           {.method = "GET", .url = server.url("/big"), .maxBody = 1000});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message(), "the reply is larger than 1000 bytes");
  ASSERT_TRUE(errorAs<TooLargeError>(reply.error()));
}

TEST(WinHTTPTransport, CancellingEndsAHangingExchangeAtOnce) {
  ScriptedServer server([](const std::string&) { return std::string(); });
  const auto ctx = Context::background();
  // The thread cancels its own copy of the context, which works only because copies share their
  // state with the one given to send.
  std::thread canceller([ctx] {
    std::this_thread::sleep_for(200ms);
    ctx.cancel();
  });
  const auto started = std::chrono::steady_clock::now();
  auto reply = newWinHTTPTransport()->send(ctx, {.method = "GET", .url = server.url("/slow")});
  const auto took = std::chrono::steady_clock::now() - started;
  // Joined before the assertions: a failing ASSERT leaves the function, and destroying a thread
  // that is still joinable ends the program.
  canceller.join();
  ASSERT_FALSE(reply);
  EXPECT_TRUE(errorAs<CancelledError>(reply.error())) << reply.error().message();
  EXPECT_LT(took, 2s);
}

TEST(WinHTTPTransport, TheDeadlineEndsAHangingExchange) {
  ScriptedServer server([](const std::string&) { return std::string(); });
  const auto started = std::chrono::steady_clock::now();
  // The deadline is a point in time, not a duration, so it is worked out right at the call. The
  // limit of 3 seconds below leaves room for a slow machine.
  auto reply = newWinHTTPTransport()->send(
      Context::background(),
      {.method = "GET", .url = server.url("/slow"), .deadline = std::chrono::steady_clock::now() + 300ms});
  ASSERT_FALSE(reply);
  EXPECT_TRUE(errorAs<TimeoutError>(reply.error())) << reply.error().message();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

// The refusal must come before anything is sent, which the server's empty list of requests
// confirms.
TEST(WinHTTPTransport, NothingIsSentWithALineBreakInAHeader) {
  ScriptedServer server([](const std::string&) { return okReply(""); });
  HTTPRequest request{.method = "GET", .url = server.url("/v1/me")};
  request.header.add("Authorization", "Bearer x\r\nX-Injected: 1");
  auto reply = newWinHTTPTransport()->send(Context::background(), request);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message(), "a request header holds a line break");
  EXPECT_TRUE(server.requests().empty());
}

TEST(WinHTTPTransport, AClosedPortFailsWithoutNamingTheAddress) {
  // Relies on nothing listening on port 9 of this machine. The whole message is compared, so an
  // address added to it would fail the test.
  auto reply =
      newWinHTTPTransport()->send(Context::background(), {.method = "GET", .url = "http://127.0.0.1:9/x"});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message(), "couldn't connect to server");
}

}  // namespace
}  // namespace plovrin::api

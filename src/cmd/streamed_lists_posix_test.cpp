// The lists printed as they arrive, where only Linux can show it: a connection that drops half way
// through a reply (a server of raw sockets here, as the fake service always answers whole), and
// --jq (libjq), which still reads the whole list.
#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "fake_service/fake_service.h"
#include "support/command_test.h"
#include "support/runner.h"

namespace plovrin {
namespace {

// Answers every request with a 200 that announces the whole body and sends only its first `keep`
// bytes before it closes the connection.
class DroppingServer {
 public:
  // The socket is bound and listening before the thread starts, so url() can be used as soon as
  // the constructor returns: a client that connects early waits in the backlog.
  DroppingServer(std::string body, std::size_t keep) : body_(std::move(body)), keep_(keep) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so parallel runs do not collide; getsockname below
    // reads back which one it was.
    address.sin_port = 0;
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener_, 4), 0);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // The order matters. The flag keeps the loop from going round again, shutdown wakes a thread
  // blocked in accept, which close alone would not do on Linux, and join must come before thread_
  // is destroyed, as destroying a joinable thread ends the program.
  ~DroppingServer() {
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }

  std::string url() const { return fmt::format("http://127.0.0.1:{}", port_); }

 private:
  // Takes one connection at a time, so a test can run several commands in turn against the same
  // server.
  void serve() {
    while (!stopping_) {
      const int connection = accept(listener_, nullptr, nullptr);
      // The usual way out: the destructor's shutdown makes accept fail.
      if (connection < 0) return;
      std::string request;
      char buffer[4096];
      // A read may return just part of the request, so the pieces are gathered until the blank
      // line that ends the headers.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = read(connection, buffer, sizeof buffer);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      // Content-Length gives the full size although fewer bytes follow, so the client can tell the
      // reply was cut: of a 1000-byte body with keep_ 500, it is told 1000 and receives 500.
      const std::string reply =
          fmt::format(
              "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: {}\r\n"
              "Connection: close\r\n\r\n",
              body_.size()) +
          body_.substr(0, keep_);
      // write may take less than it is offered, so the loop goes on from what was sent and gives
      // up on an error.
      for (std::size_t sent = 0; sent < reply.size();) {
        const ssize_t wrote = write(connection, reply.data() + sent, reply.size() - sent);
        if (wrote <= 0) break;
        sent += static_cast<std::size_t>(wrote);
      }
      close(connection);
    }
  }

  std::string body_;
  std::size_t keep_;
  int listener_ = -1;
  int port_ = 0;
  // Atomic because the destructor sets it on the test's thread while serve() reads it on its own.
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Ids count from 0 and are padded to five digits, so the last of 2500 is topic-t02499.
JSON manyTopics(int count) {
  JSON topics = JSON::array();
  for (int i = 0; i < count; ++i) {
    topics.push_back({{"id", fmt::format("topic-t{:05d}", i)},
                      {"name", fmt::format("Silent Harbour {}", i)},
                      {"categoryId", "films-k7qm2x"},
                      {"rating", 7},
                      {"scaleMin", 1},
                      {"scaleMax", 10}});
  }
  return topics;
}

TEST(StreamedListsDropped, AConnectionThatDropsHalfWayFailsTheRunAndLeavesTheDocumentOpen) {
  const std::string body = JSON{
      {"collection", {{"id", "every-film-e1e1e1"}, {"name", "Every film"}}},
      {"topics",
       manyTopics(3000)}}.dump();
  // The topics are close to equal in size, so half the body holds about 1500 of them. That is more
  // than the first window of table rows, so the table run below has something to print before the
  // failure.
  DroppingServer server(body, body.size() / 2);
  const RunOptions options{.env = {{"PLOVRIN_HOST", server.url()}, {"PLOVRIN_TOKEN", "t0k"}}};
  auto json = runPlovrin({"--json", "collections", "view", "every-film-e1e1e1"}, options);
  EXPECT_EQ(json.code, 1);
  // The error must name the request; the cause after the colon is left open.
  EXPECT_TRUE(json.err.starts_with("Error: Get \"" + server.url() + "/v1/collections/every-film-e1e1e1\": "))
      << json.err;
  ASSERT_FALSE(json.out.empty()) << "what arrived was printed";
  EXPECT_TRUE(json.out.starts_with("{\n  \"id\": \"every-film-e1e1e1\",")) << json.out.substr(0, 100);
  EXPECT_FALSE(parseJSON(json.out)) << "never a document that passes for the whole";

  auto table = runPlovrin({"collections", "view", "every-film-e1e1e1"}, options);
  EXPECT_EQ(table.code, 1);
  EXPECT_TRUE(table.out.starts_with("Every film\n\nCATEGORY")) << table.out.substr(0, 100);
  EXPECT_EQ(table.out.back(), '\n') << "rows are whole";
}

// The filter needs the list complete, so nothing may be handed to it piece by piece: 2500 topics
// make a list longer than one table window.
TEST(StreamedListsJq, TheFilterReadsTheWholeList) {
  FakeService service;
  service.on(
      "GET", "/v1/collections/every-film-e1e1e1",
      FakeService::json(200, JSON{{"collection", {{"id", "every-film-e1e1e1"}, {"name", "Every film"}}},
                                  {"topics", manyTopics(2500)}}
                                 .dump()));
  // The current page is also the last, so --all is done after this one reply.
  service.on("GET", "/v1/categories/films-k7qm2x/topics",
             FakeService::json(200, JSON{{"data", manyTopics(30)},
                                         {"pagination", {{"currentPage", 1}, {"lastPage", 1}, {"total", 30}}}}
                                        .dump()));
  const RunOptions options{.env = {{"PLOVRIN_HOST", service.url()}, {"PLOVRIN_TOKEN", "t0k"}}};
  auto count =
      runPlovrin({"--json", "collections", "view", "every-film-e1e1e1", "--jq", ".topics | length"}, options);
  EXPECT_EQ(count.code, 0) << count.err;
  EXPECT_EQ(count.out, "2500\n");
  // Index -1 can be answered only once the last topic has arrived, and .name shows that the
  // collection's own fields reach the filter too. Strings are printed without quotes, a line for
  // each result.
  auto last = runPlovrin(
      {"--json", "collections", "view", "every-film-e1e1e1", "--jq", ".topics[-1].id, .name"}, options);
  EXPECT_EQ(last.out, "topic-t02499\nEvery film\n");
  // The filter sees the bare list, not the reply's data wrapper. The slice 2:4 takes positions 2
  // and 3 and leaves out 4, and an array result is printed as indented JSON.
  auto ids =
      runPlovrin({"--json", "topics", "list", "films-k7qm2x", "--all", "--jq", "[.[].id][2:4]"}, options);
  EXPECT_EQ(ids.code, 0) << ids.err;
  EXPECT_EQ(ids.out, "[\n  \"topic-t00002\",\n  \"topic-t00003\"\n]\n");
}

}  // namespace
}  // namespace plovrin

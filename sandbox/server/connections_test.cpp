// Connections that hold the server without asking anything: idle ones, and ones that send half
// a request and stop. New clients must still be answered at once.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

// A TCP connection to 127.0.0.1:port, closed when the value goes; -1 when it could not connect.
class RawConnection {
 public:
  explicit RawConnection(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  RawConnection(RawConnection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  ~RawConnection() {
    if (fd_ >= 0) close(fd_);
  }

  bool connected() const { return fd_ >= 0; }
  bool send(const std::string& bytes) const {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

 private:
  int fd_;
};

TEST(Connections, ANewRequestIsAnsweredWhileManyConnectionsHangIdle) {
  TestSandbox sandbox;
  std::vector<RawConnection> held;
  for (int i = 0; i < 200; ++i) {
    held.emplace_back(sandbox.port());
    ASSERT_TRUE(held.back().connected()) << "connection " << i;
  }
  for (int i = 0; i < 20; ++i) {
    held.emplace_back(sandbox.port());
    ASSERT_TRUE(held.back().connected());
    ASSERT_TRUE(held.back().send("GET /v1/me HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: appl"));
  }

  httplib::Client client("127.0.0.1", sandbox.port());
  client.set_connection_timeout(2);
  client.set_read_timeout(2);
  auto started = std::chrono::steady_clock::now();
  auto reply = client.Get("/v1/me");
  auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(reply) << httplib::to_string(reply.error());
  EXPECT_EQ(reply->status, 401);
  EXPECT_LT(waited, std::chrono::seconds(2));
}

// Brotli is never chosen: the HTTP library's fixed quality takes minutes for a large reply. What
// else the client accepts is kept.
TEST(Connections, RepliesAreCompressedWithGzipOrNotAtAll) {
  TestSandbox sandbox;
  httplib::Client client("127.0.0.1", sandbox.port());
  client.set_decompress(false);
  struct Case {
    const char* accepted;
    const char* encoding;
  };
  for (const Case& c : {Case{"br, gzip", "gzip"}, Case{"gzip;q=0.5, br;q=1.0", "gzip"}, Case{"br", ""},
                        Case{" br ;q=1", ""}, Case{"gzip", "gzip"}, Case{"identity", ""}}) {
    SCOPED_TRACE(c.accepted);
    auto reply = client.Get("/v1/me", httplib::Headers{{"Accept-Encoding", c.accepted}});
    ASSERT_TRUE(reply) << httplib::to_string(reply.error());
    EXPECT_EQ(reply->status, 401);
    EXPECT_EQ(reply->get_header_value("Content-Encoding"), c.encoding);
  }
}

}  // namespace
}  // namespace plovrin::sandbox

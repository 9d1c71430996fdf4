// The HTTP side of FakeService: serves HTTP/1.1 on a free port of 127.0.0.1 from its constructor to
// its destructor, reads each request whole (a multipart form into its parts) and answers it with
// what the given function returns, on as many connections at once as clients open.
//
// cpp-httplib serves on Linux (http_server_posix.cpp). Debian builds cpp-httplib for Linux only and
// ships no header that holds its code, so the Windows build has a small server of its own over
// Winsock (http_server_windows.cpp); both record a request the same way.
#pragma once

#include <functional>
#include <memory>

#include "fake_service.h"

namespace plovrin {

class HTTPServer {
 public:
  // Fills everything of the request but `query` and `route`, which are FakeService's own.
  using Answer = std::function<FakeReply(RecordedRequest&)>;

  // Listens at once; port() is 0 when no port could be had.
  explicit HTTPServer(Answer answer);
  // Stops listening and closes every connection, including those a client keeps open for more
  // requests, so that it never waits out a keep-alive time-out.
  ~HTTPServer();
  HTTPServer(const HTTPServer&) = delete;
  HTTPServer& operator=(const HTTPServer&) = delete;

  int port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plovrin

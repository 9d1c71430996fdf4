#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "http_server.h"

namespace plovrin {

namespace {

bool equalFold(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// httplib adds the peer's addresses as pseudo headers; they were not sent.
bool pseudoHeader(std::string_view name) {
  return equalFold(name, "REMOTE_ADDR") || equalFold(name, "REMOTE_PORT") || equalFold(name, "LOCAL_ADDR") ||
         equalFold(name, "LOCAL_PORT");
}

RecordedRequest recordOf(const httplib::Request& request) {
  RecordedRequest record;
  record.method = request.method;
  std::string_view target = request.target;
  auto question = target.find('?');
  record.path = std::string(target.substr(0, question));
  if (question != std::string_view::npos) record.rawQuery = std::string(target.substr(question + 1));
  for (const auto& [name, value] : request.headers) {
    if (!pseudoHeader(name)) record.headers.emplace_back(name, value);
  }
  record.remotePort = request.remote_port;
  return record;
}

void answerWith(const FakeReply& reply, httplib::Response& response) {
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) response.set_header(name, value);
  if (!reply.contentType.empty()) {
    response.set_content(reply.body, reply.contentType);
  } else {
    response.body = reply.body;
  }
}

// httplib's workers wait out the keep-alive time-out (seconds) on a connection that the client
// keeps open, and stopping the server waits for them. Shutting down the server's side of every
// connection to our port wakes them at once.
void shutDownConnections(int port) {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    int fd = std::atoi(entry->d_name);
    if (fd == dirfd(dir)) continue;
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) continue;
    if (address.ss_family != AF_INET) continue;
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(&address);
    if (ntohs(ipv4->sin_port) == port) ::shutdown(fd, SHUT_RDWR);
  }
  closedir(dir);
}

}  // namespace

struct HTTPServer::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;
};

HTTPServer::HTTPServer(Answer answer) : impl_(std::make_unique<Impl>()) {
  auto& server = impl_->server;
  // Enough workers for every connection a test keeps open at once (keep-alive holds one each).
  server.new_task_queue = [] { return new httplib::ThreadPool(64); };
  server.set_keep_alive_max_count(1000);
  server.set_keep_alive_timeout(2);
  server.set_tcp_nodelay(true);  // no 40 ms Nagle pause between a reply's header and body

  auto withoutBody = [answer](const httplib::Request& request, httplib::Response& response) {
    RecordedRequest record = recordOf(request);
    answerWith(answer(record), response);
  };
  auto withBody = [answer](const httplib::Request& request, httplib::Response& response,
                           const httplib::ContentReader& reader) {
    RecordedRequest record = recordOf(request);
    if (request.is_multipart_form_data()) {
      reader(
          [&](const httplib::MultipartFormData& file) {
            record.parts.push_back(RecordedPart{file.name, file.filename, file.content_type, ""});
            return true;
          },
          [&](const char* data, size_t size) {
            if (!record.parts.empty()) record.parts.back().content.append(data, size);
            return true;
          });
    } else {
      reader([&](const char* data, size_t size) {
        record.body.append(data, size);
        return true;
      });
    }
    answerWith(answer(record), response);
  };
  server.Get(".*", withoutBody);
  server.Options(".*", withoutBody);
  server.Post(".*", withBody);
  server.Put(".*", withBody);
  server.Patch(".*", withBody);
  server.Delete(".*", withBody);

  // httplib listens with a backlog of 5, which drops some of a burst of simultaneous
  // connections for a second; the socket is kept here to raise it once bound.
  int listening = -1;
  server.set_socket_options([&listening](socket_t sock) {
    httplib::default_socket_options(sock);
    listening = sock;
  });
  int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) return;
  if (listening >= 0) ::listen(listening, 256);
  impl_->port = port;
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // stop() only works once the server runs.
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server.is_running() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

HTTPServer::~HTTPServer() {
  if (!impl_->thread.joinable()) return;
  impl_->server.stop();
  shutDownConnections(impl_->port);
  impl_->thread.join();
}

int HTTPServer::port() const { return impl_->port; }

}  // namespace plovrin

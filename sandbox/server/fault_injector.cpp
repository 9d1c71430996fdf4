#include "sandbox/server/fault_injector.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace plovrin::sandbox {

namespace {

// The address and port of a socket's end, as cpp-httplib writes them in a request.
bool sameEnd(const sockaddr_storage& address, const std::string& host, int port) {
  char text[INET6_ADDRSTRLEN] = {};
  int actualPort = -1;
  if (address.ss_family == AF_INET) {
    auto* in = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    actualPort = ntohs(in->sin_port);
  } else if (address.ss_family == AF_INET6) {
    auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    actualPort = ntohs(in6->sin6_port);
  } else {
    return false;
  }
  return actualPort == port && host == text;
}

// cpp-httplib hands a handler no way to close its connection, so the connection's socket is
// found among the process's descriptors by its two ends and shut down: the client gets the
// end of the stream and not a byte of reply. cpp-httplib closes the descriptor itself later.
void dropConnection(const httplib::Request& request) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    char* end = nullptr;
    std::string name = entry.path().filename().string();
    long fd = std::strtol(name.c_str(), &end, 10);
    if (end == name.c_str() || *end != '\0') continue;
    struct stat info {};
    if (fstat(static_cast<int>(fd), &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
    sockaddr_storage local{}, remote{};
    socklen_t localSize = sizeof local, remoteSize = sizeof remote;
    if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
        getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&remote), &remoteSize) != 0) {
      continue;
    }
    if (sameEnd(local, request.local_addr, request.local_port) &&
        sameEnd(remote, request.remote_addr, request.remote_port)) {
      shutdown(static_cast<int>(fd), SHUT_RDWR);
      return;
    }
  }
}

// Keeps the status and headers, and sends the first half of the body under a Content-Length
// for all of it, then closes the connection. A reply without a body has nothing to cut.
void truncateReply(httplib::Response& response) {
  if (response.body.empty()) return;
  auto body = std::make_shared<std::string>(std::move(response.body));
  response.body.clear();
  std::string type = response.get_header_value("Content-Type");
  response.headers.erase("Content-Type");
  size_t half = body->size() / 2;
  response.set_content_provider(body->size(), type,
                                [body, half](size_t offset, size_t length, httplib::DataSink& sink) {
                                  if (offset >= half) return false;  // ends the connection here
                                  sink.write(body->data() + offset, std::min(length, half - offset));
                                  return true;
                                });
}

}  // namespace

void FaultInjector::handle(const httplib::Request& request, httplib::Response& response, const Serve& serve) {
  if (!plan_.any() || !faultsApplyTo(plan_, request.path)) return serve(request, response);
  switch (chooseFault(plan_, count_++)) {
    case Fault::none:
      return serve(request, response);
    case Fault::drop:
      dropConnection(request);
      response.status = 503;
      return;
    case Fault::delay:
      std::this_thread::sleep_for(std::chrono::milliseconds(plan_.delayMilliseconds));
      return serve(request, response);
    case Fault::error:
      response.status = 503;
      response.set_content(
          R"({"message":"The sandbox failed this request on purpose (--faults); nothing was changed.",)"
          R"("errors":{}})",
          "application/json");
      return;
    case Fault::truncate:
      serve(request, response);
      return truncateReply(response);
  }
}

}  // namespace plovrin::sandbox

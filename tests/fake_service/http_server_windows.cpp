// A small HTTP/1.1 server over Winsock: one thread accepts, one thread per connection reads
// requests one after another (Content-Length or chunked bodies) and writes each reply with its
// length, keeping the connection open until the client or the server closes it.
#include <winsock2.h>
// ws2tcpip.h needs the types of winsock2.h.
#include <ws2tcpip.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "api/service_error.h"
#include "http_server.h"

namespace plovrin {

namespace {

// Bounds that no test comes near; past them a connection is dropped.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// Holds for a declared Content-Length and for the running total of a chunked body.
constexpr std::size_t kMaxBodyBytes = 256 * 1024 * 1024;

bool equalFold(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of `b` as `a` has;
  // tolower needs unsigned values, since a negative char would be undefined.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// The first header of that name wins, whatever its case; a missing header and an empty one both
// give "".
std::string headerOf(const std::vector<std::pair<std::string, std::string>>& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (equalFold(key, name)) return value;
  }
  return "";
}

// "name: value" lines up to the end of `text`.
std::vector<std::pair<std::string, std::string>> parseHeaders(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> headers;
  while (!text.empty()) {
    auto end = text.find("\r\n");
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    headers.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
  }
  return headers;
}

// The value of `key` in a header value such as `form-data; name="a"; filename="b"`.
std::string parameterOf(std::string_view value, std::string_view key) {
  std::size_t at = 0;
  while ((at = value.find(';', at)) != std::string_view::npos) {
    // The increment steps past the semicolon, so the next search moves on. In the example above
    // the first one is at 9, and `rest` starts at `name="a"`.
    std::string_view rest = trim(value.substr(++at));
    // The size test keeps rest[key.size()] in range, and the '=' test refuses a longer name that
    // merely begins with `key`.
    if (rest.size() <= key.size() || !equalFold(rest.substr(0, key.size()), key) || rest[key.size()] != '=') {
      continue;
    }
    rest.remove_prefix(key.size() + 1);
    if (rest.starts_with('"')) {
      auto close = rest.find('"', 1);
      // The opening quote is at 0, so the closing quote's index less one is the length: `"a"`
      // closes at 2 and gives one character. Without a closing quote the rest of the text is
      // taken.
      return std::string(rest.substr(1, close == std::string_view::npos ? close : close - 1));
    }
    return std::string(rest.substr(0, rest.find(';')));
  }
  return "";
}

// The parts of a multipart/form-data body, in order.
std::vector<RecordedPart> parseMultipart(std::string_view body, const std::string& boundary) {
  std::vector<RecordedPart> parts;
  const std::string delimiter = "--" + boundary;
  auto at = body.find(delimiter);
  // At the top of each pass `at` is the start of a delimiter. A part that lacks its header end or
  // a following delimiter ends the loop, and the parts before it are still returned.
  while (at != std::string_view::npos) {
    at += delimiter.size();
    // The last delimiter is followed by "--", as in "--b--" for the boundary "b".
    if (body.substr(at, 2) == "--") break;
    auto headerStart = body.find("\r\n", at);
    if (headerStart == std::string_view::npos) break;
    headerStart += 2;
    auto headerEnd = body.find("\r\n\r\n", headerStart);
    if (headerEnd == std::string_view::npos) break;
    // The line break before a delimiter belongs to the delimiter, so "hi\r\n--b" gives the content
    // "hi", and line breaks within the content are kept.
    auto next = body.find("\r\n" + delimiter, headerEnd + 4);
    if (next == std::string_view::npos) break;
    auto headers = parseHeaders(body.substr(headerStart, headerEnd - headerStart));
    const std::string disposition = headerOf(headers, "Content-Disposition");
    parts.push_back(RecordedPart{parameterOf(disposition, "name"), parameterOf(disposition, "filename"),
                                 headerOf(headers, "Content-Type"),
                                 std::string(body.substr(headerEnd + 4, next - headerEnd - 4))});
    // Skips only the line break, which leaves `at` on the "--" of the next delimiter, as the first
    // search did.
    at = next + 2;
  }
  return parts;
}

// send may take fewer bytes than it is offered, so the loop drops what went out and offers the
// rest. Each call is capped at 1 MiB, which also keeps the length within an int.
bool sendAll(SOCKET connection, std::string_view bytes) {
  while (!bytes.empty()) {
    const int sent =
        ::send(connection, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20)), 0);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Whether `socket` has something to read (or to accept) within a few milliseconds. Wine wakes
// neither a blocked recv when its socket is shut down nor a blocked accept when its socket is
// closed, so every wait is a short one that looks at `stopping` between them.
bool readable(SOCKET socket) {
  // select overwrites the set, so it is built afresh for each wait. A connection the peer has
  // closed counts as readable too; recv then reports the end.
  fd_set set;
  FD_ZERO(&set);
  FD_SET(socket, &set);
  timeval wait{0, 10 * 1000};
  return ::select(0, &set, nullptr, nullptr, &wait) > 0;
}

// Reads from one connection, keeping what came beyond the request that was asked for.
class Reader {
 public:
  Reader(SOCKET connection, const std::atomic<bool>& stopping)
      : connection_(connection), stopping_(stopping) {}

  // Up to and including the next "\r\n\r\n"; nothing when the connection ends first.
  std::optional<std::string> upTo(std::string_view end, std::size_t limit) {
    for (;;) {
      // The search comes before the limit and before any read, so a request that already arrived
      // behind the previous one is returned without waiting on the socket.
      auto found = pending_.find(end);
      if (found != std::string::npos) return take(found + end.size());
      if (pending_.size() > limit || !fill()) return std::nullopt;
    }
  }
  std::optional<std::string> exactly(std::size_t size) {
    while (pending_.size() < size) {
      if (!fill()) return std::nullopt;
    }
    return take(size);
  }

 private:
  bool fill() {
    // `stopping_` is looked at only when a wait finds nothing, so bytes that have already arrived
    // are still read.
    while (!readable(connection_)) {
      if (stopping_) return false;
    }
    char buffer[16 * 1024];
    const int got = ::recv(connection_, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  // Both callers make sure that `size` bytes are pending; what lies beyond them stays for the next
  // call.
  std::string take(std::size_t size) {
    std::string out = pending_.substr(0, size);
    pending_.erase(0, size);
    return out;
  }

  SOCKET connection_;
  // A reference to the server's flag, which outlives the reader because the server's destructor
  // joins the connection threads.
  const std::atomic<bool>& stopping_;
  std::string pending_;
};

// A chunked body, decoded; nothing when it is malformed or the connection ends.
std::optional<std::string> readChunked(Reader& reader) {
  std::string body;
  for (;;) {
    auto sizeLine = reader.upTo("\r\n", 1024);
    if (!sizeLine) return std::nullopt;
    char* end = nullptr;
    // Parsing stops at the first character that is no hex digit, so "1a\r\n" gives 26 and an
    // extension after ';' is ignored. `end` still at the start means there was no digit.
    const unsigned long long size = std::strtoull(sizeLine->c_str(), &end, 16);
    // Subtracting instead of adding avoids overflow: `body` never exceeds the bound, so the
    // difference cannot wrap.
    if (end == sizeLine->c_str() || size > kMaxBodyBytes - body.size()) return std::nullopt;
    if (size == 0) {
      // Trailers, up to the empty line.
      for (;;) {
        auto trailer = reader.upTo("\r\n", kMaxHeaderBytes);
        if (!trailer) return std::nullopt;
        if (*trailer == "\r\n") return body;
      }
    }
    // The two extra bytes are the line break after the chunk. For "5\r\nhello\r\n" this takes 7
    // bytes and appends 5; leaving them unread would make the next size line empty.
    auto chunk = reader.exactly(static_cast<std::size_t>(size) + 2);
    if (!chunk) return std::nullopt;
    body.append(*chunk, 0, static_cast<std::size_t>(size));
  }
}

}  // namespace

// State shared by the acceptor and the connection threads. `answer` is called from the connection
// threads without a lock, so calls can overlap when several clients send at once.
struct HTTPServer::Impl {
  Answer answer;
  bool started = false;  // Winsock, which each start must end
  // INVALID_SOCKET also tells the destructor that no acceptor thread was started.
  SOCKET listener = INVALID_SOCKET;
  int port = 0;
  std::thread acceptor;
  std::atomic<bool> stopping = false;
  // Guards `connections` while the acceptor adds to it.
  std::mutex mutex;
  std::vector<std::thread> connections;

  void acceptAll() {
    for (;;) {
      if (!readable(listener)) {
        if (stopping) return;
        continue;
      }
      sockaddr_in peer{};
      int size = sizeof peer;
      const SOCKET connection = ::accept(listener, reinterpret_cast<sockaddr*>(&peer), &size);
      if (connection == INVALID_SOCKET) return;
      // Sends a small reply at once instead of holding it back until earlier data is acknowledged.
      BOOL noDelay = TRUE;
      ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
                   sizeof noDelay);
      const int remotePort = ntohs(peer.sin_port);
      std::lock_guard lock(mutex);
      // The socket and port are captured by value because the thread outlives this pass of the
      // loop. The thread owns the socket and closes it however serve() ends. A finished thread
      // stays in the vector until the destructor joins it.
      connections.emplace_back([this, connection, remotePort] {
        serve(connection, remotePort);
        ::closesocket(connection);
      });
    }
  }

  // Answers requests in turn; each return, whether for a closed connection, a malformed request or
  // a finished exchange, makes the calling thread close the socket.
  void serve(SOCKET connection, int remotePort) {
    // One reader for the whole connection, since it may hold the first bytes of the next request.
    Reader reader(connection, stopping);
    for (;;) {
      auto head = reader.upTo("\r\n\r\n", kMaxHeaderBytes);
      if (!head) return;
      std::string_view text = *head;
      auto lineEnd = text.find("\r\n");
      std::string_view requestLine = text.substr(0, lineEnd);
      auto firstSpace = requestLine.find(' ');
      auto lastSpace = requestLine.rfind(' ');
      // Two separate spaces are needed. "GET /a HTTP/1.1" has them at 3 and 6, which gives a
      // target of 2 characters from index 4.
      if (firstSpace == std::string_view::npos || lastSpace <= firstSpace) return;

      RecordedRequest request;
      request.method = std::string(requestLine.substr(0, firstSpace));
      std::string_view target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
      // The target is split at the first '?' and not decoded: "/a?b=1" gives the path "/a" and the
      // raw query "b=1".
      auto question = target.find('?');
      request.path = std::string(target.substr(0, question));
      if (question != std::string_view::npos) request.rawQuery = std::string(target.substr(question + 1));
      request.headers = parseHeaders(text.substr(lineEnd + 2));
      request.remotePort = remotePort;

      // Such a client may hold its body back until it gets this interim reply, so it must go out
      // before the body is read.
      if (equalFold(headerOf(request.headers, "Expect"), "100-continue")) {
        if (!sendAll(connection, "HTTP/1.1 100 Continue\r\n\r\n")) return;
      }
      // Starts as an empty string, so a request that declares no body passes the check below; only
      // a failed read leaves it without a value.
      std::optional<std::string> body = std::string();
      // Chunked coding takes precedence over a Content-Length sent with it.
      if (equalFold(headerOf(request.headers, "Transfer-Encoding"), "chunked")) {
        body = readChunked(reader);
      } else if (auto length = headerOf(request.headers, "Content-Length"); !length.empty()) {
        const unsigned long long size = std::strtoull(length.c_str(), nullptr, 10);
        // A number too large for strtoull comes back as its maximum, so it is refused here as
        // well.
        if (size > kMaxBodyBytes) return;
        body = reader.exactly(static_cast<std::size_t>(size));
      }
      if (!body) return;
      const std::string contentType = headerOf(request.headers, "Content-Type");
      if (contentType.starts_with("multipart/form-data")) {
        // A multipart request is recorded by its parts alone; its `body` stays empty.
        request.parts = parseMultipart(*body, parameterOf(contentType, "boundary"));
      } else {
        request.body = std::move(*body);
      }

      // Worked out before the call to `answer`, which gets the request by non-const reference and
      // could change its headers.
      const bool closeAfter = equalFold(headerOf(request.headers, "Connection"), "close");
      const FakeReply reply = answer(request);
      std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                        std::string(api::statusText(reply.status)) + "\r\n";
      for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
      if (!reply.contentType.empty()) out += "Content-Type: " + reply.contentType + "\r\n";
      // HTTP allows no body with these statuses; bytes sent after the header would be read as the
      // start of the next reply.
      const bool noBody = reply.status == 204 || reply.status == 304 || reply.status < 200;
      // On a connection that stays open the length is what tells the client where the reply ends.
      // A HEAD request gets it too, without the body.
      if (!noBody) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
      out += closeAfter ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
      if (request.method != "HEAD" && !noBody) out += reply.body;
      if (!sendAll(connection, out) || closeAfter) return;
    }
  }
};

// Each early return leaves `port` at 0 and no thread running. The acceptor starts last, once the
// listener it uses is ready.
HTTPServer::HTTPServer(Answer answer) : impl_(std::make_unique<Impl>()) {
  impl_->answer = std::move(answer);
  WSADATA data;
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
  impl_->started = true;
  impl_->listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (impl_->listener == INVALID_SOCKET) return;
  // The zeroed port makes bind choose a free one; getsockname then writes the chosen port back
  // into `address`.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof address;
  if (::bind(impl_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(impl_->listener, 256) != 0 ||
      ::getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::closesocket(impl_->listener);
    impl_->listener = INVALID_SOCKET;
    return;
  }
  impl_->port = ntohs(address.sin_port);
  impl_->acceptor = std::thread([impl = impl_.get()] { impl->acceptAll(); });
}

HTTPServer::~HTTPServer() {
  if (impl_->listener != INVALID_SOCKET) {
    // Each thread sees it within a wait, the acceptor first; no connection thread starts after it.
    impl_->stopping = true;
    // Joined before the listener is closed, because the acceptor still waits on it, and before the
    // loop below, which can then walk `connections` without the mutex.
    impl_->acceptor.join();
    ::closesocket(impl_->listener);
    // A thread that is inside `answer` is waited for until that call returns.
    for (auto& thread : impl_->connections) thread.join();
  }
  // Comes after the threads have ended and closed their sockets, and only if WSAStartup succeeded.
  if (impl_->started) ::WSACleanup();
}

int HTTPServer::port() const { return impl_->port; }

}  // namespace plovrin

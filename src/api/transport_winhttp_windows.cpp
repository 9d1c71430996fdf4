// The WinHTTP transport of the Windows build. One WinHTTP session serves every exchange of the
// transport, so its pool keeps connections alive between them; the system's proxy settings and
// certificate store apply as for any Windows program. WinHTTP's own redirect handling is off: the
// Client follows redirects itself, by the same rules on every platform. Each exchange makes its
// blocking calls on a worker thread while the calling thread waits, so that cancellation and the
// deadline end the wait within 50 ms whether or not WinHTTP can stop the call in progress.

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "api/transport_winhttp.h"
#include "api/url.h"
#include "api/winhttp_library.h"
#include "platform/win32.h"
#include "support/unicode.h"

namespace plovrin::api {

namespace {

using Clock = std::chrono::steady_clock;
using platform::narrow;
using platform::wide;
constexpr auto kWatchInterval = std::chrono::milliseconds(50);

// The functions of WinHTTP, which send() has loaded before anything here calls them.
const WinHTTPLibrary& http() { return **winHTTPLibrary(); }

class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET handle) : handle_(handle) {}
  ~InternetHandle() {
    if (handle_) http().closeHandle(handle_);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  HINTERNET get() const { return handle_; }

 private:
  HINTERNET handle_ = nullptr;
};

// The reason of a failed WinHTTP call, in the words the other transport uses where there are some.
Error failure(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
      return Error("timed out", std::make_shared<TimeoutError>());
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return Error("couldn't connect to server");
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return Error("could not resolve host");
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return Error("the server sent a reply that is not HTTP");
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
      return Error("the server's certificate could not be verified");
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
    case ERROR_WINHTTP_INVALID_URL:
      return Error("the address is not an http or https address");
    default:
      return Error(fmt::format("WinHTTP error {}", code));
  }
}

// The announced size of the body; 0 when the reply does not say, or says it of the compressed body.
std::size_t announcedSize(const Header& header) {
  const std::string encoding = header.get("Content-Encoding");
  if (!encoding.empty() && encoding != "identity") return 0;
  std::size_t size = 0;
  const std::string text = header.get("Content-Length");
  auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), size);
  return problem == std::errc() && end == text.data() + text.size() ? size : 0;
}

bool safeHeaderText(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// The parts of an absolute address WinHTTP takes apart: the host (brackets kept for IPv6), the port,
// and the path with its query exactly as written.
struct Target {
  bool secure = false;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring pathAndQuery;
};

Result<Target> targetOf(std::string_view url) {
  const Origin origin = originOf(url);
  if (origin.scheme != "http" && origin.scheme != "https")
    return Error("the address is not an http or https address");
  Target target;
  target.secure = origin.scheme == "https";
  target.host = wide(origin.host);
  target.port = static_cast<INTERNET_PORT>(origin.port);
  const auto authority = url.find("//") + 2;
  auto pathStart = url.find_first_of("/?#", authority);
  std::string_view rest = pathStart == std::string_view::npos ? std::string_view() : url.substr(pathStart);
  rest = rest.substr(0, rest.find('#'));
  std::string path(rest);
  if (path.empty() || path[0] == '?') path.insert(0, "/");
  target.pathAndQuery = wide(path);
  return target;
}

// Header fields of a reply as WinHTTP gives them: the status line, then "Name: value" lines.
Header parseHeaderLines(std::string_view raw) {
  Header header;
  bool statusLine = true;
  while (!raw.empty()) {
    const auto end = raw.find("\r\n");
    const std::string_view line = raw.substr(0, end);
    raw.remove_prefix(end == std::string_view::npos ? raw.size() : end + 2);
    if (std::exchange(statusLine, false)) continue;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) continue;
    header.add(std::string(trimSpace(line.substr(0, colon))), std::string(trimSpace(line.substr(colon + 1))));
  }
  return header;
}

// The two ends of a connection as bytes (family, port, address), or "" when they are not IPv4 or IPv6.
std::string endpointsOf(const WINHTTP_CONNECTION_INFO& info) {
  std::string key;
  for (const SOCKADDR_STORAGE* address : {&info.LocalAddress, &info.RemoteAddress}) {
    const char* bytes = reinterpret_cast<const char*>(address);
    if (address->ss_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(address);
      key += 'v';
      key.append(bytes + offsetof(sockaddr_in, sin_port), sizeof in->sin_port);
      key.append(bytes + offsetof(sockaddr_in, sin_addr), sizeof in->sin_addr);
    } else if (address->ss_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
      key += '6';
      key.append(bytes + offsetof(sockaddr_in6, sin6_port), sizeof in6->sin6_port);
      key.append(bytes + offsetof(sockaddr_in6, sin6_addr), sizeof in6->sin6_addr);
    } else {
      return {};
    }
  }
  return key;
}

// The WinHTTP session every exchange of a transport shares, kept by the exchanges still running
// when the transport goes.
class Session {
 public:
  Session() {
    // The proxy the system is set to, found automatically (Windows 8.1 and later); older systems
    // and Wine know only the configured one.
    handle_ = http().open(L"plovrin", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, 0);
    if (!handle_) {
      handle_ = http().open(L"plovrin", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0);
    }
    if (!handle_) {
      error_ = GetLastError();
      return;
    }
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
    if (!http().setOption(handle_, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
      protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
      http().setOption(handle_, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
    }
  }
  ~Session() {
    if (handle_) http().closeHandle(handle_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  HINTERNET handle() const { return handle_; }
  DWORD error() const { return error_; }

  // Whether the request went over a connection an earlier exchange had opened, for the request
  // trace. Windows 10 1903 and later say so of the request itself; elsewhere (Wine) a connection is
  // known by its two ends, and the session remembers those it has used. The system hands out local
  // ports in turn, so a new connection all but never has the ends of one used earlier in the same
  // run; if it did, the trace alone would call it reused.
  std::optional<bool> reusedConnection(HINTERNET request) {
    WINHTTP_REQUEST_STATS stats{};
    stats.cStats = WinHttpRequestStatLast;
    DWORD size = sizeof stats;
    if (http().queryOption(request, WINHTTP_OPTION_REQUEST_STATS, &stats, &size))
      return (stats.ullFlags & WINHTTP_REQUEST_STAT_FLAG_FIRST_REQUEST) == 0;
    WINHTTP_CONNECTION_INFO info{};
    info.cbSize = sizeof info;
    size = sizeof info;
    if (!http().queryOption(request, WINHTTP_OPTION_CONNECTION_INFO, &info, &size)) return std::nullopt;
    std::string endpoints = endpointsOf(info);
    if (endpoints.empty()) return std::nullopt;
    std::lock_guard lock(mutex_);
    return !connectionsSeen_.insert(std::move(endpoints)).second;
  }

 private:
  HINTERNET handle_ = nullptr;
  DWORD error_ = 0;
  std::mutex mutex_;
  std::set<std::string> connectionsSeen_;
};

// One exchange, shared by the calling thread, which waits for it, and the worker thread that makes
// the blocking WinHTTP calls. A caller that stops waiting (cancelled, past the deadline) closes the
// request handle, which makes the call in progress fail at once where WinHTTP allows it; where it
// does not (Wine), the worker finishes on its own later and nobody reads what it found.
struct Exchange {
  std::mutex mutex;
  std::condition_variable changed;
  HINTERNET request = nullptr;  // closed by whichever side ends first
  bool abandoned = false;
  bool done = false;
  Result<HTTPReply> result = Error("not sent");
  std::size_t received = 0;
  std::size_t announced = 0;
};

Result<HTTPReply> perform(HINTERNET handle, const HTTPRequest& request, Exchange& shared, Session& session) {
  if (request.body.size() > MAXDWORD) return Error("the request body is too large to send");
  const auto size = static_cast<DWORD>(request.body.size());
  void* body = size > 0 ? const_cast<char*>(request.body.data()) : WINHTTP_NO_REQUEST_DATA;
  if (!http().sendRequest(handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0, body, size, size, 0) ||
      !http().receiveResponse(handle, nullptr)) {
    return failure(GetLastError());
  }
  HTTPReply reply;
  DWORD status = 0, statusSize = sizeof status;
  if (!http().queryHeaders(handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX)) {
    return failure(GetLastError());
  }
  reply.status = static_cast<int>(status);
  reply.reusedConnection = session.reusedConnection(handle);
  DWORD headerBytes = 0;
  http().queryHeaders(handle, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr,
                      &headerBytes, WINHTTP_NO_HEADER_INDEX);
  if (headerBytes > 0) {
    std::wstring raw(headerBytes / sizeof(wchar_t), L'\0');
    if (http().queryHeaders(handle, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, raw.data(),
                            &headerBytes, WINHTTP_NO_HEADER_INDEX)) {
      raw.resize(headerBytes / sizeof(wchar_t));
      reply.header = parseHeaderLines(narrow(raw));
    }
  }
  if (request.method == "HEAD") return reply;

  const std::size_t announced = announcedSize(reply.header);
  char buffer[64 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!http().readData(handle, buffer, sizeof buffer, &got)) return failure(GetLastError());
    if (got == 0) break;
    if (got > request.maxBody - std::min(request.maxBody, reply.body.size())) {
      return Error("the reply is larger than " + describeBytes(request.maxBody),
                   std::make_shared<TooLargeError>(request.maxBody));
    }
    reply.body.append(buffer, got);
    {
      std::lock_guard lock(shared.mutex);
      if (shared.abandoned) return cancelledError();
      shared.received = reply.body.size();
      shared.announced = announced;
    }
    shared.changed.notify_all();
  }
  return reply;
}

class WinHTTPTransport : public Transport {
 public:
  // WinHTTP is loaded, and its session opened, by the first exchange.
  WinHTTPTransport() = default;

  Result<HTTPReply> send(const Context& ctx, const HTTPRequest& request) override {
    if (ctx.cancelled()) return cancelledError();
    for (const auto& [name, value] : request.header.fields()) {
      if (!safeHeaderText(name) || !safeHeaderText(value) || name.empty()) {
        return Error("a request header holds a line break");
      }
    }
    PLOVRIN_CHECK(winHTTPLibrary());
    const std::shared_ptr<Session> session = openSession();
    if (!session->handle()) return failure(session->error());
    if (request.deadline <= Clock::now()) return Error("timed out", std::make_shared<TimeoutError>());
    PLOVRIN_TRY(Target target, targetOf(request.url));

    auto connection = std::make_shared<InternetHandle>(
        http().connect(session->handle(), target.host.c_str(), target.port, 0));
    if (!connection->get()) return failure(GetLastError());
    // The path goes out as written: no escaping added, and "/../" never folded.
    const DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY |
                        (target.secure ? WINHTTP_FLAG_SECURE : 0);
    HINTERNET handle =
        http().openRequest(connection->get(), wide(request.method).c_str(), target.pathAndQuery.c_str(),
                           nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
    if (!handle) return failure(GetLastError());
    if (auto configured = configure(handle, request, target); !configured) {
      http().closeHandle(handle);
      return configured.error();
    }

    auto shared = std::make_shared<Exchange>();
    shared->request = handle;
    // The worker keeps what it uses: the caller may have gone when it ends.
    auto copy = std::make_shared<HTTPRequest>(request);
    copy->progress = nullptr;
    // The body is kept whole (HTTPRequest::reader): the worker may outlive the caller's reader.
    copy->reader = nullptr;
    std::thread([session, connection, shared, copy] {
      auto result = perform(shared->request, *copy, *shared, *session);
      std::lock_guard lock(shared->mutex);
      if (!shared->abandoned) http().closeHandle(shared->request);
      shared->result = std::move(result);
      shared->done = true;
      shared->changed.notify_all();
    }).detach();
    return wait(ctx, request, *shared);
  }

 private:
  // Waits on the calling thread, telling progress there, until the exchange ends, the context is
  // cancelled or the deadline passes.
  static Result<HTTPReply> wait(const Context& ctx, const HTTPRequest& request, Exchange& shared) {
    std::size_t told = 0;
    std::unique_lock lock(shared.mutex);
    for (;;) {
      if (shared.received != told && request.progress) {
        told = shared.received;
        const std::size_t announced = shared.announced;
        lock.unlock();
        request.progress(told, announced);
        lock.lock();
        continue;
      }
      if (shared.done) return std::move(shared.result);
      const bool cancelled = ctx.cancelled();
      if (cancelled || Clock::now() >= request.deadline) {
        shared.abandoned = true;
        http().closeHandle(shared.request);
        if (cancelled) return cancelledError();
        return Error("timed out", std::make_shared<TimeoutError>());
      }
      shared.changed.wait_for(lock, kWatchInterval);
    }
  }

  static Status configure(HINTERNET handle, const HTTPRequest& request, const Target& target) {
    DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    http().setOption(handle, WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects);
    DWORD disabled = WINHTTP_DISABLE_REDIRECTS;
    http().setOption(handle, WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled);
    // Compressed replies are taken where WinHTTP can decompress them (Windows 8.1 and later).
    DWORD decompression = WINHTTP_DECOMPRESSION_FLAG_ALL;
    http().setOption(handle, WINHTTP_OPTION_DECOMPRESSION, &decompression, sizeof decompression);
    // This machine's own addresses are never proxied.
    if (isLoopbackHost(narrow(target.host))) {
      WINHTTP_PROXY_INFO direct{WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr};
      http().setOption(handle, WINHTTP_OPTION_PROXY, &direct, sizeof direct);
    }
    // The caller bounds the whole exchange by the deadline; these bound each step by it too, so
    // that a worker left behind ends by then as well.
    if (request.deadline != Clock::time_point::max()) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(request.deadline - Clock::now()).count();
      const int limit = static_cast<int>(std::clamp<long long>(left, 1, INT_MAX));
      http().setTimeouts(handle, limit, limit, limit, limit);
    }
    std::wstring lines;
    for (const auto& [name, value] : request.header.fields()) lines += wide(name + ": " + value + "\r\n");
    if (!lines.empty() && !http().addRequestHeaders(handle, lines.c_str(), static_cast<DWORD>(lines.size()),
                                                    WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
      return failure(GetLastError());
    }
    return ok();
  }

  std::shared_ptr<Session> openSession() {
    std::lock_guard lock(sessionMutex_);
    if (!session_) session_ = std::make_shared<Session>();
    return session_;
  }

  std::mutex sessionMutex_;
  std::shared_ptr<Session> session_;
};

}  // namespace

std::shared_ptr<Transport> newWinHTTPTransport() { return std::make_shared<WinHTTPTransport>(); }

std::shared_ptr<Transport> newDefaultTransport() { return newWinHTTPTransport(); }

}  // namespace plovrin::api

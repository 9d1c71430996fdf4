// The transport: one HTTP exchange, nothing more. The Client builds requests, follows redirects
// and reads replies above it; a transport only sends a request and returns the reply or the
// failure. libcurl serves Linux (transport_curl_posix.cpp) and WinHTTP Windows
// (transport_winhttp_windows.cpp), behind the same interface; tests wrap a transport to count or
// fail requests.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/context.h"
#include "support/result.h"

namespace plovrin::api {

// Header fields in the order they were added; names are matched without regard to case.
class Header {
 public:
  void add(std::string name, std::string value);
  // Replaces every field of that name by one (or adds it).
  void set(std::string_view name, std::string value);
  void remove(std::string_view name);
  // The first value of the field, or "" when absent.
  std::string get(std::string_view name) const;
  std::vector<std::string> values(std::string_view name) const;
  bool has(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }
  bool empty() const { return fields_.empty(); }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

// Header names are ASCII and compared without regard to case (support/unicode.h has equalFold
// for the names people give).
bool sameHeaderName(std::string_view a, std::string_view b);

// Takes a reply's body as it arrives, in place of HTTPReply::body (HTTPRequest::reader), so that a
// large body is never held whole. Called on the sending thread.
class BodyReader {
 public:
  virtual ~BodyReader() = default;
  // Called once the status and header of a reply are in, before the first byte of its body:
  // whether that body goes to read() (true) or is kept in HTTPReply::body as usual (false: an
  // error reply, a redirect).
  virtual bool wants(int status, const Header& header) = 0;
  // The next bytes of the body. False stops the exchange, which then fails: the reader knows why.
  virtual bool read(std::string_view bytes) = 0;
};

// The largest reply body any exchange takes unless it asks for less.
inline constexpr std::size_t kMaxReplyBytes = 64 * 1024 * 1024;

struct HTTPRequest {
  std::string method;  // "GET", "POST", ...
  std::string url;     // absolute http or https address
  Header header;       // sent in this order; the transport adds only what HTTP itself needs
  std::string body;    // sent as is; empty for none (a POST then has Content-Length 0)
  // At most this many bytes of the reply body (after decompression) are taken; a longer body ends
  // the exchange with a TooLargeError, so a hostile or broken server cannot fill the memory and a
  // body cut short is never taken for the whole.
  std::size_t maxBody = kMaxReplyBytes;
  // When the exchange must have ended. A transport fails with a time-out past it.
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  // Told the bytes of the body received so far and the size the reply announced (0 when it did
  // not), as they arrive, on the sending thread; for progress shown to people.
  std::function<void(std::size_t received, std::size_t total)> progress;
  // Where the body goes as it arrives, when the reader wants it (HTTPReply::bodyRead then says so);
  // maxBody bounds it all the same. A transport that cannot hand it over piece by piece keeps the
  // body whole, as without a reader: libcurl's hands it over, WinHTTP's keeps it.
  BodyReader* reader = nullptr;
};

struct HTTPReply {
  int status = 0;
  Header header;
  std::string body;       // whole, decompressed; empty when it went to the request's reader
  bool bodyRead = false;  // the body went to the request's reader
  // Whether the exchange went over a connection an earlier one had opened; empty when the
  // transport cannot tell. Shown by the request trace, never relied on.
  std::optional<bool> reusedConnection;
};

// The detail of a time-out, so that callers can tell it from other failures.
struct TimeoutError : ErrorDetail {};

// The detail of a reply body over the request's maxBody.
struct TooLargeError : ErrorDetail {
  explicit TooLargeError(std::size_t limit) : limit(limit) {}
  std::size_t limit;
};

// "20 MiB": a byte count as people read limits.
std::string describeBytes(std::size_t bytes);

class Transport {
 public:
  virtual ~Transport() = default;
  // Sends one request and reads the whole reply. Redirects are not followed here: a 3xx reply is
  // returned as it is. The address's path is sent exactly as given ("%2E%2E" stays escaped and
  // "/../" is not folded), so that each escaped segment reaches the server as one segment. Fails with
  // cancelledError() when ctx is cancelled (within about 50 ms), with a TimeoutError detail past the
  // deadline, and otherwise with a short reason ("couldn't connect to server: ...") that names neither the
  // address nor any header. Safe to call from several threads at once.
  virtual Result<HTTPReply> send(const Context& ctx, const HTTPRequest& request) = 0;
};

// The transport of this platform: libcurl on Linux (TLS verification always on, proxies from the
// environment, compressed replies accepted, a pool of handles so that sequential requests reuse
// one connection; libcurl is loaded by the first request, so making a transport costs nothing, and
// a system without it fails each request with "load libcurl: <reason>"), WinHTTP on Windows.
std::shared_ptr<Transport> newDefaultTransport();

}  // namespace plovrin::api

// The libcurl transport. Each exchange runs on a multi handle of its own so that the calling
// thread can notice a cancelled context every 50 ms; an easy handle stays paired with its multi
// handle in a pool, and the connections a multi handle keeps alive are reused by the next
// exchange that takes that pair. Sequential requests of one run therefore share one connection,
// and concurrent requests take different pairs (a handle is never used by two threads at once).
// libcurl itself is opened by the first exchange (api/curl_library.h).
#include <algorithm>
#include <cctype>
#include <charconv>
#include <mutex>
#include <vector>

#include "api/transport_curl.h"
#include "api/url.h"
#include "support/unicode.h"

namespace plovrin::api {

namespace {

constexpr size_t kIdleHandles = 8;
constexpr int kPollMilliseconds = 50;

struct Handle {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
};

struct Exchange {
  HTTPReply reply;
  size_t maxBody = 0;
  size_t received = 0;    // bytes of the body, kept or handed to the reader
  bool tooLarge = false;  // the body went past maxBody and the transfer was stopped
  const std::function<void(size_t, size_t)>* progress = nullptr;
  int status = 0;                // of the last status line
  BodyReader* reader = nullptr;  // the request's
  bool asked = false;            // whether the reader was asked about this body yet
  bool stopped = false;          // the reader stopped the transfer
};

// The announced size of the body; 0 when the reply does not say, or says it of the compressed
// body (the bytes counted are those after decompression).
size_t announcedSize(const Header& header) {
  std::string encoding = header.get("Content-Encoding");
  if (!encoding.empty() && encoding != "identity") return 0;
  size_t size = 0;
  std::string text = header.get("Content-Length");
  auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), size);
  return problem == std::errc() && end == text.data() + text.size() ? size : 0;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  size_t bytes = size * count;
  size_t room = exchange->maxBody - std::min(exchange->maxBody, exchange->received);
  if (bytes > room) {
    exchange->tooLarge = true;
    return 0;  // stops the transfer (CURLE_WRITE_ERROR)
  }
  if (!exchange->asked) {
    // The header is whole once the body begins.
    exchange->asked = true;
    exchange->reply.bodyRead =
        exchange->reader && exchange->reader->wants(exchange->status, exchange->reply.header);
  }
  exchange->received += bytes;
  if (exchange->reply.bodyRead) {
    if (!exchange->reader->read(std::string_view(data, bytes))) {
      exchange->stopped = true;
      return 0;
    }
  } else {
    exchange->reply.body.append(data, bytes);
  }
  if (exchange->progress && *exchange->progress) {
    (*exchange->progress)(exchange->received, announcedSize(exchange->reply.header));
  }
  return bytes;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  std::string_view line(data, size * count);
  if (line.substr(0, 5) == "HTTP/") {
    // A new status line: an interim reply (100 Continue) ends, and its fields with it.
    exchange->reply.header = Header();
    exchange->status = 0;
    if (auto space = line.find(' '); space != std::string_view::npos) {
      std::string_view code = line.substr(space + 1, 3);
      std::from_chars(code.data(), code.data() + code.size(), exchange->status);
    }
    return size * count;
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos && colon > 0) {
    exchange->reply.header.add(std::string(trimSpace(line.substr(0, colon))),
                               std::string(trimSpace(line.substr(colon + 1))));
  }
  return size * count;
}

bool safeHeaderText(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

std::string reasonOf(const CurlLibrary& curl, CURLcode code, const char* buffer) {
  std::string reason = buffer[0] != '\0' ? buffer : curl.easyStrerror(code);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  return reason;
}

class CurlTransport : public Transport {
 public:
  explicit CurlTransport(CurlLibraryOpener openLibrary) : openLibrary_(std::move(openLibrary)) {}

  ~CurlTransport() override {
    // Idle handles exist only once a library was opened, and then it was this one.
    for (Handle& handle : idle_) close(*curl_, handle);
  }

  Result<HTTPReply> send(const Context& ctx, const HTTPRequest& request) override {
    if (ctx.cancelled()) return cancelledError();
    for (const auto& [name, value] : request.header.fields()) {
      if (!safeHeaderText(name) || !safeHeaderText(value) || name.empty()) {
        return Error("a request header holds a line break");
      }
    }
    PLOVRIN_TRY(const CurlLibrary* curl, openLibrary_());
    Handle handle = take(*curl);
    if (!handle.easy || !handle.multi) {
      close(*curl, handle);
      return Error("could not start an HTTP exchange (libcurl)");
    }
    auto result = perform(*curl, ctx, handle, request);
    give(*curl, handle);
    return result;
  }

 private:
  Result<HTTPReply> perform(const CurlLibrary& curl, const Context& ctx, Handle& handle,
                            const HTTPRequest& request) {
    using Clock = std::chrono::steady_clock;
    CURL* easy = handle.easy;
    curl.easyReset(easy);

    Exchange exchange;
    exchange.maxBody = request.maxBody;
    exchange.progress = &request.progress;
    exchange.reader = request.reader;
    // The library loaded may be older than the headers: without this limit nothing is sent.
#if LIBCURL_VERSION_NUM >= 0x075500
    CURLcode limited = curl.easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
#else
    CURLcode limited =
        curl.easySetopt(easy, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    if (limited != CURLE_OK)
      return errorf("libcurl cannot keep to http and https: {}", curl.easyStrerror(limited));
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl.easySetopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl.easySetopt(easy, CURLOPT_URL, request.url.c_str());
    curl.easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl.easySetopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easySetopt(easy, CURLOPT_PATH_AS_IS, 1L);
    // Proxies come from the environment (libcurl's default), except for this machine's own
    // addresses, which are never proxied (as Go's ProxyFromEnvironment has it).
    if (isLoopbackHost(originOf(request.url).host)) curl.easySetopt(easy, CURLOPT_PROXY, "");
    curl.easySetopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl.easySetopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl.easySetopt(easy, CURLOPT_WRITEDATA, &exchange);
    curl.easySetopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl.easySetopt(easy, CURLOPT_HEADERDATA, &exchange);
    // Certificates are always checked (these are libcurl's defaults, set here so no one wonders).
    curl.easySetopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easySetopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);

    if (request.deadline != Clock::time_point::max()) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(request.deadline - Clock::now()).count();
      if (left <= 0) return Error("timed out", std::make_shared<TimeoutError>());
      curl.easySetopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
    }

    const std::string& method = request.method;
    bool hasBody = !request.body.empty();
    bool posts = false;
    if (method == "HEAD") {
      curl.easySetopt(easy, CURLOPT_NOBODY, 1L);
    } else if (method == "GET" && !hasBody) {
      curl.easySetopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (hasBody || method == "POST" || method == "PUT" || method == "PATCH") {
      posts = true;
      curl.easySetopt(easy, CURLOPT_POST, 1L);
      curl.easySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      curl.easySetopt(easy, CURLOPT_POSTFIELDS, request.body.data());
      if (method != "POST") curl.easySetopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else {
      curl.easySetopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.header.fields()) {
      // "Name:" would remove a header of libcurl's; "Name;" sends it with an empty value.
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      headers = curl.slistAppend(headers, line.c_str());
    }
    // No "Expect: 100-continue" round trip, and no form content type that was not asked for.
    headers = curl.slistAppend(headers, "Expect:");
    if (posts && !request.header.has("Content-Type")) headers = curl.slistAppend(headers, "Content-Type:");
    curl.easySetopt(easy, CURLOPT_HTTPHEADER, headers);

    CURLcode code = CURLE_OK;
    bool cancelled = false;
    bool timedOut = false;
    CURLMcode multiCode = curl.multiAddHandle(handle.multi, easy);
    if (multiCode == CURLM_OK) {
      for (;;) {
        int running = 0;
        multiCode = curl.multiPerform(handle.multi, &running);
        if (multiCode != CURLM_OK || running == 0) break;
        if (ctx.cancelled()) {
          cancelled = true;
          break;
        }
        if (Clock::now() >= request.deadline) {
          timedOut = true;
          break;
        }
        multiCode = curl.multiPoll(handle.multi, nullptr, 0, kPollMilliseconds, nullptr);
        if (multiCode != CURLM_OK) break;
      }
      if (!cancelled && !timedOut && multiCode == CURLM_OK) {
        int left = 0;
        while (CURLMsg* message = curl.multiInfoRead(handle.multi, &left)) {
          if (message->msg == CURLMSG_DONE && message->easy_handle == easy) code = message->data.result;
        }
      }
      curl.multiRemoveHandle(handle.multi, easy);
    }
    // Nothing of this exchange's stack may stay reachable from the pooled handle.
    curl.easySetopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl.easySetopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    curl.easySetopt(easy, CURLOPT_WRITEDATA, nullptr);
    curl.easySetopt(easy, CURLOPT_HEADERDATA, nullptr);
    curl.easySetopt(easy, CURLOPT_POSTFIELDS, nullptr);
    curl.slistFreeAll(headers);

    if (cancelled) return cancelledError();
    if (timedOut || code == CURLE_OPERATION_TIMEDOUT)
      return Error("timed out", std::make_shared<TimeoutError>());
    if (multiCode != CURLM_OK) return Error(curl.multiStrerror(multiCode));
    if (exchange.tooLarge) {
      exchange.reply.body = std::string();
      return Error("the reply is larger than " + describeBytes(request.maxBody),
                   std::make_shared<TooLargeError>(request.maxBody));
    }
    if (exchange.stopped) return Error("the reader of the reply stopped it");
    if (code != CURLE_OK) return Error(reasonOf(curl, code, errorBuffer));

    long status = 0;
    curl.easyGetinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    exchange.reply.status = static_cast<int>(status);
    // libcurl counts the connections this exchange had to open: none means one was reused.
    long connects = 0;
    if (curl.easyGetinfo(easy, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK) {
      exchange.reply.reusedConnection = connects == 0;
    }
    return std::move(exchange.reply);
  }

  Handle take(const CurlLibrary& curl) {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        Handle handle = idle_.back();
        idle_.pop_back();
        return handle;
      }
    }
    std::lock_guard lock(mutex_);
    curl_ = &curl;
    return Handle{curl.easyInit(), curl.multiInit()};
  }

  void give(const CurlLibrary& curl, Handle handle) {
    {
      std::lock_guard lock(mutex_);
      if (idle_.size() < kIdleHandles) {
        idle_.push_back(handle);
        return;
      }
    }
    close(curl, handle);
  }

  static void close(const CurlLibrary& curl, Handle& handle) {
    if (handle.multi) curl.multiCleanup(handle.multi);
    if (handle.easy) curl.easyCleanup(handle.easy);
    handle = Handle{};
  }

  CurlLibraryOpener openLibrary_;
  std::mutex mutex_;
  const CurlLibrary* curl_ = nullptr;  // the library the pooled handles belong to
  std::vector<Handle> idle_;
};

}  // namespace

std::shared_ptr<Transport> newCurlTransport(CurlLibraryOpener openLibrary) {
  return std::make_shared<CurlTransport>(std::move(openLibrary));
}

std::shared_ptr<Transport> newDefaultTransport() { return newCurlTransport(curlLibrary); }

}  // namespace plovrin::api

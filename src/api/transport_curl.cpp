// The libcurl transport. Each exchange runs on a multi handle of its own so that the calling
// thread can notice a cancelled context every 50 ms; an easy handle stays paired with its multi
// handle in a pool, and the connections a multi handle keeps alive are reused by the next
// exchange that takes that pair. Sequential requests of one run therefore share one connection,
// and concurrent requests take different pairs (a handle is never used by two threads at once).
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <mutex>
#include <vector>

#include "api/transport.h"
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
  HttpReply reply;
  size_t maxBody = 0;
  bool tooLarge = false;  // the body went past maxBody and the transfer was stopped
  const std::function<void(size_t, size_t)>* progress = nullptr;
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
  size_t room = exchange->maxBody - std::min(exchange->maxBody, exchange->reply.body.size());
  if (bytes > room) {
    exchange->tooLarge = true;
    return 0;  // stops the transfer (CURLE_WRITE_ERROR)
  }
  exchange->reply.body.append(data, bytes);
  if (exchange->progress && *exchange->progress) {
    (*exchange->progress)(exchange->reply.body.size(), announcedSize(exchange->reply.header));
  }
  return bytes;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  std::string_view line(data, size * count);
  if (line.substr(0, 5) == "HTTP/") {
    // A new status line: an interim reply (100 Continue) ends, and its fields with it.
    exchange->reply.header = Header();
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

std::string reasonOf(CURLcode code, const char* buffer) {
  std::string reason = buffer[0] != '\0' ? buffer : curl_easy_strerror(code);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  return reason;
}

class CurlTransport : public Transport {
 public:
  CurlTransport() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  }

  ~CurlTransport() override {
    for (Handle& handle : idle_) close(handle);
  }

  Result<HttpReply> send(const Context& ctx, const HttpRequest& request) override {
    if (ctx.cancelled()) return cancelledError();
    for (const auto& [name, value] : request.header.fields()) {
      if (!safeHeaderText(name) || !safeHeaderText(value) || name.empty()) {
        return Error("a request header holds a line break");
      }
    }
    Handle handle = take();
    if (!handle.easy || !handle.multi) {
      close(handle);
      return Error("could not start an HTTP exchange (libcurl)");
    }
    auto result = perform(ctx, handle, request);
    give(handle);
    return result;
  }

 private:
  Result<HttpReply> perform(const Context& ctx, Handle& handle, const HttpRequest& request) {
    using Clock = std::chrono::steady_clock;
    CURL* easy = handle.easy;
    curl_easy_reset(easy);

    Exchange exchange;
    exchange.maxBody = request.maxBody;
    exchange.progress = &request.progress;
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    // Proxies come from the environment (libcurl's default), except for this machine's own
    // addresses, which are never proxied (as Go's ProxyFromEnvironment has it).
    if (isLoopbackHost(originOf(request.url).host)) curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange);
    // Certificates are always checked (these are libcurl's defaults, set here so no one wonders).
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);

    if (request.deadline != Clock::time_point::max()) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(request.deadline - Clock::now()).count();
      if (left <= 0) return Error("timed out", std::make_shared<TimeoutError>());
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
    }

    const std::string& method = request.method;
    bool hasBody = !request.body.empty();
    bool posts = false;
    if (method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (method == "GET" && !hasBody) {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (hasBody || method == "POST" || method == "PUT" || method == "PATCH") {
      posts = true;
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
      if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.header.fields()) {
      // "Name:" would remove a header of libcurl's; "Name;" sends it with an empty value.
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      headers = curl_slist_append(headers, line.c_str());
    }
    // No "Expect: 100-continue" round trip, and no form content type that was not asked for.
    headers = curl_slist_append(headers, "Expect:");
    if (posts && !request.header.has("Content-Type")) headers = curl_slist_append(headers, "Content-Type:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    CURLcode code = CURLE_OK;
    bool cancelled = false;
    bool timedOut = false;
    CURLMcode multiCode = curl_multi_add_handle(handle.multi, easy);
    if (multiCode == CURLM_OK) {
      for (;;) {
        int running = 0;
        multiCode = curl_multi_perform(handle.multi, &running);
        if (multiCode != CURLM_OK || running == 0) break;
        if (ctx.cancelled()) {
          cancelled = true;
          break;
        }
        if (Clock::now() >= request.deadline) {
          timedOut = true;
          break;
        }
        multiCode = curl_multi_poll(handle.multi, nullptr, 0, kPollMilliseconds, nullptr);
        if (multiCode != CURLM_OK) break;
      }
      if (!cancelled && !timedOut && multiCode == CURLM_OK) {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(handle.multi, &left)) {
          if (message->msg == CURLMSG_DONE && message->easy_handle == easy) code = message->data.result;
        }
      }
      curl_multi_remove_handle(handle.multi, easy);
    }
    // Nothing of this exchange's stack may stay reachable from the pooled handle.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);
    curl_slist_free_all(headers);

    if (cancelled) return cancelledError();
    if (timedOut || code == CURLE_OPERATION_TIMEDOUT)
      return Error("timed out", std::make_shared<TimeoutError>());
    if (multiCode != CURLM_OK) return Error(curl_multi_strerror(multiCode));
    if (exchange.tooLarge) {
      exchange.reply.body = std::string();
      return Error("the reply is larger than " + describeBytes(request.maxBody),
                   std::make_shared<TooLargeError>(request.maxBody));
    }
    if (code != CURLE_OK) return Error(reasonOf(code, errorBuffer));

    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    exchange.reply.status = static_cast<int>(status);
    return std::move(exchange.reply);
  }

  Handle take() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        Handle handle = idle_.back();
        idle_.pop_back();
        return handle;
      }
    }
    return Handle{curl_easy_init(), curl_multi_init()};
  }

  void give(Handle handle) {
    {
      std::lock_guard lock(mutex_);
      if (idle_.size() < kIdleHandles) {
        idle_.push_back(handle);
        return;
      }
    }
    close(handle);
  }

  static void close(Handle& handle) {
    if (handle.multi) curl_multi_cleanup(handle.multi);
    if (handle.easy) curl_easy_cleanup(handle.easy);
    handle = Handle{};
  }

  std::mutex mutex_;
  std::vector<Handle> idle_;
};

}  // namespace

std::shared_ptr<Transport> newCurlTransport() { return std::make_shared<CurlTransport>(); }

}  // namespace plovrin::api

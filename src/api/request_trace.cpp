/*
 * Wraps a transport so that each request is passed on, timed and then told to a sink as redacted
 * single lines. A body that is shown goes through the scrubber, then the escaping of control
 * characters, then the cut to the size limit. All exchanges share one scrubber, which learns
 * secrets as it goes, and one mutex guards both it and the sink. The mutex is taken only after the
 * inner transport has returned, so requests can still run side by side.
 */
#include "api/request_trace.h"

#include <fmt/format.h>

#include <cctype>
#include <chrono>
#include <mutex>

#include "api/secret_scrubber.h"
#include "support/unicode.h"

namespace plovrin::api {

namespace {

// Line breaks and other control bytes as escapes, so that a body stays on its line.
std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Unsigned, because bytes of UTF-8 characters from 0x80 up would be negative in a signed char
  // and pass for control bytes below 0x20. An escape byte 0x1b comes out as the four characters
  // \x1b, while an "é" is kept as it is.
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      out += fmt::format("\\x{:02x}", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// At most kTracedBodyBytes, cut before a character rather than inside one.
std::string cutBody(std::string shown, std::size_t whole) {
  if (shown.size() <= kTracedBodyBytes) return shown;
  // `end` is the first byte to go, and it moves back while that byte continues a character. With a
  // three-byte character starting at 4095, bytes 4096 and 4097 continue it, so `end` becomes 4095
  // and the character goes as a whole.
  std::size_t end = kTracedBodyBytes;
  while (end > 0 && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80) --end;
  shown.resize(end);
  // `whole` is the size of the body as sent, which may differ from the length of the scrubbed and
  // escaped text.
  return shown + fmt::format("... ({} bytes in all)", whole);
}

// The content type decides how secrets are looked for, matched in lower case. A missing type is
// read as JSON. Multipart forms and types not known here are told by size alone, so none of their
// content is shown.
std::string shownBody(const std::string& body, const std::string& contentType, SecretScrubber& scrubber) {
  std::string type = contentType;
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string shown;
  if (type.find("multipart/") != std::string::npos) {
    return fmt::format("(a multipart form of {} bytes)", body.size());
  } else if (type.find("x-www-form-urlencoded") != std::string::npos) {
    shown = scrubber.formBody(body);
  } else if (type.find("json") != std::string::npos || type.empty()) {
    shown = scrubber.jsonBody(body);
  } else if (type.rfind("text/", 0) == 0) {
    // JSON sent as text is still JSON, with secret members: read as such whenever it parses.
    shown = scrubber.jsonBody(body);
  } else {
    return fmt::format("({} bytes of {})", body.size(), contentType);
  }
  // Scrubbing has to come first: escaped line breaks between members, or a cut end, would leave
  // text that no longer parses as JSON.
  return cutBody(escapeControls(shown), body.size());
}

std::string reuseOf(const std::optional<bool>& reused) {
  if (!reused) return "connection reuse unknown";
  return *reused ? "reused connection" : "new connection";
}

// Counts the bytes of a body that goes to the request's reader.
class CountingReader : public BodyReader {
 public:
  // Holds a reference only, so the request's reader must outlive this object.
  explicit CountingReader(BodyReader& inner) : inner_(inner) {}
  bool wants(int status, const Header& header) override { return inner_.wants(status, header); }
  bool read(std::string_view bytes) override {
    // Counted before they are handed on, so the bytes count even when the reader then returns
    // false.
    counted += bytes.size();
    return inner_.read(bytes);
  }
  std::size_t counted = 0;

 private:
  BodyReader& inner_;
};

class TracingTransport : public Transport {
 public:
  TracingTransport(std::shared_ptr<Transport> inner, TraceSink sink, TraceOptions options)
      : inner_(std::move(inner)), sink_(std::move(sink)), options_(options) {}

  Result<HTTPReply> send(const Context& ctx, const HTTPRequest& request) override {
    const auto started = std::chrono::steady_clock::now();
    // A body that is to be shown is kept whole (the Client then reads it in one piece); otherwise
    // its bytes are counted on their way to the reader.
    std::optional<CountingReader> counting;
    // The caller's request is const and keeps its reader; only this copy has it removed or
    // replaced.
    HTTPRequest sent = request;
    if (request.reader) {
      if (options_.bodies) {
        sent.reader = nullptr;
      } else {
        // The counter lives in the optional outside this block, because `sent.reader` points to it
        // until the send is over.
        counting.emplace(*request.reader);
        sent.reader = &*counting;
      }
    }
    // Sent without the mutex; holding it here would make requests wait for one another.
    auto result = inner_->send(ctx, sent);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;

    // Held to the end, so that the lines of one exchange stay together in the sink.
    std::lock_guard lock(mutex_);
    // Headers first: the Authorization header teaches the scrubber the token before the address
    // and bodies are shown.
    std::string headers;
    // Done even without bodies, when `headers` is not shown, since the scrubber still has to learn
    // the token before the address or an error text is written.
    for (const auto& [name, value] : request.header.fields()) {
      if (!headers.empty()) headers += "; ";
      headers += name + ": " + scrubber_.headerValue(name, value);
    }
    std::string requestBody;
    if (options_.bodies && !request.body.empty()) {
      requestBody = shownBody(request.body, request.header.get("Content-Type"), scrubber_);
    }
    std::string replyBody;
    if (options_.bodies && result && !result->body.empty()) {
      replyBody = shownBody(result->body, result->header.get("Content-Type"), scrubber_);
    }

    std::string line = "api: " + escapeControls(request.method) + " " +
                       escapeControls(scrubber_.address(request.url)) + " -> ";
    if (result) {
      // A body that went to the reader is measured by the counter, and any other by its size in
      // the reply.
      const std::size_t received = result->bodyRead && counting ? counting->counted : result->body.size();
      line += fmt::format("{}, {:.1f} ms, {} bytes sent, {} bytes received, {}", result->status, took.count(),
                          request.body.size(), received, reuseOf(result->reusedConnection));
    } else {
      line += fmt::format("failed after {:.1f} ms: {}", took.count(),
                          escapeControls(scrubber_.text(result.error().message())));
    }
    sink_(line);
    if (!options_.bodies) return result;
    sink_("api:   request headers: " + escapeControls(headers));
    if (!requestBody.empty()) sink_("api:   request body: " + requestBody);
    if (!replyBody.empty()) sink_("api:   reply body: " + replyBody);
    return result;
  }

 private:
  std::shared_ptr<Transport> inner_;
  TraceSink sink_;
  TraceOptions options_;
  std::mutex mutex_;
  SecretScrubber scrubber_;  // guarded by mutex_
};

}  // namespace

// Words may come in any order and with spaces around them: " body, api" gives a trace with bodies.
// "body" alone gives nullopt, because only "api" turns the trace on.
std::optional<TraceOptions> traceOptionsOf(std::string_view setting) {
  bool api = false;
  TraceOptions options;
  while (!setting.empty()) {
    std::size_t comma = setting.find(',');
    std::string_view word = trimSpace(setting.substr(0, comma));
    if (word == "api") api = true;
    if (word == "body") options.bodies = true;
    // Without a comma the word just read was the last, and the empty view ends the loop.
    setting = comma == std::string_view::npos ? std::string_view() : setting.substr(comma + 1);
  }
  if (!api) return std::nullopt;
  return options;
}

std::shared_ptr<Transport> newTracingTransport(std::shared_ptr<Transport> inner, TraceSink sink,
                                               TraceOptions options) {
  return std::make_shared<TracingTransport>(std::move(inner), std::move(sink), options);
}

}  // namespace plovrin::api

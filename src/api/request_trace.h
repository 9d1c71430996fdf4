// The request trace: a transport that wraps another and tells, for every exchange, one line of
// what went out and what came back, for people finding out what plovrin asked of the service:
//
//   api: GET https://api.example/v1/me -> 200, 41.2 ms, 0 bytes sent, 312 bytes received, new connection
//
// With bodies asked for, the request's headers and both bodies follow, each on one line of its
// own, cut at kTracedBodyBytes. Secrets never show (api/secret_scrubber.h): tokens, refresh
// tokens, device codes, client secrets and the Authorization header are "[redacted]" in
// addresses, headers and bodies. Bodies are written on one line with line breaks and other
// control characters escaped; whoever shows the lines on a terminal still passes them through
// its own sanitising step.
//
// PLOVRIN_DEBUG holds comma-separated words: "api" turns the trace on, "body" adds the bodies;
// other words are ignored.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/transport.h"

namespace plovrin::api {

struct TraceOptions {
  bool bodies = false;
};

// The trace PLOVRIN_DEBUG asks for; nullopt when it does not name "api".
std::optional<TraceOptions> traceOptionsOf(std::string_view setting);

// How much of a body the trace shows.
inline constexpr std::size_t kTracedBodyBytes = 4096;

// Receives each line of the trace, without its line break; called from the thread that sent the
// request, one call at a time.
using TraceSink = std::function<void(const std::string& line)>;

// `inner` with every exchange told to `sink`. Failures are told too ("-> failed after ...: reason")
// and returned unchanged.
std::shared_ptr<Transport> newTracingTransport(std::shared_ptr<Transport> inner, TraceSink sink,
                                               TraceOptions options);

}  // namespace plovrin::api

/*
 * Sends a request and follows its redirects, deciding at each hop whether method, body and
 * credentials may go along. The origin and Authorization of the first request are kept for
 * comparison, while the request itself is rewritten in place for the next hop. One deadline, set
 * before the first send, covers the whole chain.
 */
#include "api/redirects.h"

#include <fmt/format.h>

#include <cctype>

#include "api/url.h"

namespace plovrin::api {

namespace {

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string describe(std::chrono::milliseconds timeout) {
  // 1000 gives "1 second", 2000 "2 seconds" and 1500 "1500 ms".
  auto ms = timeout.count();
  if (ms % 1000 == 0) return fmt::format("{} second{}", ms / 1000, ms == 1000 ? "" : "s");
  return fmt::format("{} ms", ms);
}

}  // namespace

std::string methodWord(std::string_view method) {
  std::string out;
  for (size_t i = 0; i < method.size(); ++i) {
    auto c = static_cast<unsigned char>(method[i]);
    out += static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
  }
  return out;
}

Result<HTTPReply> exchange(Transport& transport, const Context& ctx, HTTPRequest request,
                           const ExchangeOptions& options) {
  const auto timeout = options.timeout;
  if (timeout.count() > 0) request.deadline = std::chrono::steady_clock::now() + timeout;
  // Later hops are compared with this first origin, not with the hop before.
  const Origin first = originOf(request.url);
  const std::string authorization = request.header.get("Authorization");
  const bool authorized = request.header.has("Authorization");
  // Reads the request when called, so after a redirect it names the current method and address.
  auto label = [&] {
    if (!options.label.empty()) return options.label;
    return fmt::format("{} \"{}\"", methodWord(request.method), redactURL(request.url));
  };

  auto insecure = [&options](const std::string& url) {
    const Origin origin = originOf(url);
    // Plain http is still accepted for a loopback host.
    return options.secureOnly && origin.scheme != "https" && !isLoopbackHost(origin.host);
  };
  if (insecure(request.url)) return Error(fmt::format("{}: not an https address", label()));
  for (int hop = 0;; ++hop) {
    auto reply = transport.send(ctx, request);
    if (!reply) {
      const Error& cause = reply.error();
      if (errorAs<CancelledError>(cause)) return cause;
      std::string reason = errorAs<TimeoutError>(cause) && timeout.count() > 0
                               ? fmt::format("timed out after {}", describe(timeout))
                               : cause.message();
      return Error(fmt::format("{}: {}", label(), reason), nullptr, cause);
    }
    std::string location = reply->header.get("Location");
    if (!isRedirect(reply->status) || location.empty()) return reply;
    // hop starts at 0, so a limit of 3 would allow three redirects and four requests.
    if (hop == kMaxRedirects)
      return Error(fmt::format("{}: stopped after {} redirects", label(), kMaxRedirects));

    // A relative Location is resolved against the current address, which may not be the first.
    std::string next = resolveReference(request.url, location);
    const Origin target = originOf(next);
    if (target.scheme != "http" && target.scheme != "https") {
      return Error(fmt::format("{}: redirected to \"{}\", which is not an http or https address", label(),
                               redactURL(next)));
    }
    if (insecure(next)) {
      return Error(
          fmt::format("{}: redirected to \"{}\", which is not an https address", label(), redactURL(next)));
    }
    // 307 and 308 never match, so they keep method and body.
    bool toGet = (reply->status == 303 && request.method != "HEAD" && request.method != "GET") ||
                 ((reply->status == 301 || reply->status == 302) && request.method == "POST");
    const bool elsewhere = !(target == first);
    // A body that would be sent again must not reach another origin; one dropped by the change to
    // GET doesn't count.
    if (elsewhere && (options.sameOriginOnly || (!toGet && !request.body.empty()))) {
      return Error(fmt::format("{}: redirected to another host ({}), which is not followed", label(),
                               redactURL(next)));
    }
    request.url = std::move(next);
    if (toGet) {
      request.method = "GET";
      request.body.clear();
      request.header.remove("Content-Type");
    }
    if (authorized && !elsewhere) {
      // Puts back the header if an earlier hop elsewhere removed it.
      if (!request.header.has("Authorization")) request.header.add("Authorization", authorization);
    } else {
      request.header.remove("Authorization");
    }
  }
}

}  // namespace plovrin::api

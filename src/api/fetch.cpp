/*
 * Checks that an address is http or https with a host, sends a GET for it under the caller's
 * limits, and turns a status of 400 or more into an error. Errors built here start with a label
 * that holds the address as redactURL returns it.
 */
#include "api/fetch.h"

#include <fmt/format.h>

#include "api/redirects.h"
#include "api/service_error.h"
#include "api/url.h"

namespace plovrin::api {

bool isWebAddress(std::string_view address) {
  auto origin = originOf(address);
  return (origin.scheme == "http" || origin.scheme == "https") && !origin.host.empty();
}

Result<HTTPReply> fetch(Transport& transport, const Context& ctx, const std::string& address,
                        const FetchLimits& limits) {
  const std::string label = "fetch " + redactURL(address);
  if (!isWebAddress(address)) return Error(label + ": not an http or https address");
  HTTPRequest request;
  request.method = "GET";
  request.url = address;
  request.maxBody = limits.maxBytes;
  request.progress = limits.progress;
  auto reply = exchange(transport, ctx, std::move(request),
                        {.timeout = limits.timeout, .label = label, .secureOnly = limits.secureOnly});
  if (!reply) return reply.error();
  if (reply->status >= 400) {
    std::string status = fmt::format("{} {}", reply->status, statusText(reply->status));
    while (!status.empty() && status.back() == ' ') status.pop_back();
    // When statusText gives no text, status starts as "599 " and the loop above has cut it to
    // "599".
    return Error(fmt::format("{}: {}", label, status));
  }
  return reply;
}

}  // namespace plovrin::api

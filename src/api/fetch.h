// Fetching an address the user gave (a cover on the web, a release download). This is not a
// request to the service: it carries no token and none of the service's headers, follows
// redirects only to http and https addresses (at most 10), ends at one deadline for the whole
// exchange, refuses a body over the size limit, and stops at once when ctx is cancelled.
// Failures read "fetch <address>: <reason>".
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "api/transport.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin::api {

struct FetchLimits {
  std::size_t maxBytes = kMaxReplyBytes;
  std::chrono::milliseconds timeout = std::chrono::seconds(30);
  // Only https addresses, redirects included, except to this machine.
  bool secureOnly = false;
  // Told the bytes received and the announced size as the body arrives (see HTTPRequest).
  std::function<void(std::size_t received, std::size_t total)> progress;
};

// Whether the address is an absolute http or https address with a host.
bool isWebAddress(std::string_view address);

// The body of a successful reply (below 400) to GET address; the reply's header comes along.
Result<HTTPReply> fetch(Transport& transport, const Context& ctx, const std::string& address,
                        const FetchLimits& limits);

}  // namespace plovrin::api

// One exchange as the client sees it: the request sent through a transport, redirects followed
// (at most 10) the way browsers do, the whole exchange bounded by one time-out, and transport
// failures told as `Get "https://host/v1/me": couldn't connect to server` (never with a header).
//
// Redirects: 301, 302, 303, 307 and 308 with a Location are followed. 303 turns any method but
// HEAD into GET, and 301 and 302 turn POST into GET, dropping the body and its content type;
// 307 and 308 repeat the request as it was. The Authorization header goes only to the scheme,
// host and port of the first address: a hop elsewhere is sent without it. A request body is never
// repeated to another origin, and a hop to anything but http or https is refused.
#pragma once

#include <chrono>
#include <string>

#include "api/transport.h"

namespace plovrin::api {

inline constexpr int kMaxRedirects = 10;

struct ExchangeOptions {
  // Bounds the whole exchange, redirects included (zero or less: no bound).
  std::chrono::milliseconds timeout{0};
  // Refuse every hop to another origin (the sign-in server: its bodies carry codes and tokens).
  bool sameOriginOnly = false;
  // How failures begin; empty: `Get "https://host/v1/me"`.
  std::string label;
  // Refuse every address, the first and each hop, that is not https, unless its host is this
  // machine (downloads whose bytes must come from where they were published).
  bool secureOnly = false;
};

Result<HTTPReply> exchange(Transport& transport, const Context& ctx, HTTPRequest request,
                           const ExchangeOptions& options);
inline Result<HTTPReply> exchange(Transport& transport, const Context& ctx, HTTPRequest request,
                                  std::chrono::milliseconds timeout) {
  return exchange(transport, ctx, std::move(request), ExchangeOptions{.timeout = timeout});
}

// "Get", "Post"...: how an error names the method.
std::string methodWord(std::string_view method);

}  // namespace plovrin::api

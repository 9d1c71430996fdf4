// Downloading a file to upload (a cover from a web address). This is a request to an address the
// user gave, not to the service: it goes through a transport of its own, so the service's token
// and headers never leave for another host, and it follows redirects only to http and https.
#include <fmt/format.h>

#include "api/service_error.h"
#include "api/url.h"
#include "cli/command.h"
#include "cmd/input.h"

namespace plovrin {
namespace {

constexpr int maxRedirects = 10;

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isWebAddress(std::string_view address) {
  auto origin = api::originOf(address);
  return (origin.scheme == "http" || origin.scheme == "https") && !origin.host.empty();
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string downloadName(std::string_view address, const std::string& field) {
  auto scheme = address.find("://");
  if (scheme == std::string_view::npos) return field;
  std::string_view rest = address.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("?#"));
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return field;
  // The path as the server names it, escapes decoded ("my%20cover.jpg"); an address with a
  // broken escape cannot be read, and then has no usable name.
  std::string_view raw = rest.substr(slash);
  std::string path;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      path += raw[i];
      continue;
    }
    if (i + 2 >= raw.size() || hexValue(raw[i + 1]) < 0 || hexValue(raw[i + 2]) < 0) return field;
    path += static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
    i += 2;
  }
  while (!path.empty() && path.back() == '/') path.pop_back();
  std::string name = path.substr(path.find_last_of('/') + 1);
  return name.empty() ? field : name;
}

Result<api::File> download(const Context& ctx, const std::string& address, const std::string& field,
                           api::Transport& transport) {
  api::HttpRequest request;
  request.method = "GET";
  request.url = address;
  request.deadline = std::chrono::steady_clock::now() + downloadTimeout;
  request.maxBody = maxInputBytes;

  for (int hop = 0;; ++hop) {
    if (!isWebAddress(request.url)) {
      if (hop == 0) return errorf("fetch {}: not an http or https address", address);
      return errorf("fetch {}: redirected to {}, which is not an http or https address", address,
                    cli::goQuote(api::redactURL(request.url)));
    }
    auto reply = transport.send(ctx, request);
    if (!reply) {
      if (errorAs<CancelledError>(reply.error())) return reply.error();
      const bool timedOut = errorAs<api::TimeoutError>(reply.error()) != nullptr;
      return Error(fmt::format("fetch {}: {}", address,
                               timedOut ? fmt::format("timed out after {} seconds", downloadTimeout.count())
                                        : reply.error().message()),
                   nullptr, reply.error());
    }
    std::string location = reply->header.get("Location");
    if (isRedirect(reply->status) && !location.empty()) {
      if (hop == maxRedirects) return errorf("fetch {}: stopped after {} redirects", address, maxRedirects);
      request.url = api::resolveReference(request.url, location);
      continue;
    }
    if (reply->status >= 400) {
      std::string status = fmt::format("{} {}", reply->status, api::statusText(reply->status));
      while (!status.empty() && status.back() == ' ') status.pop_back();
      return errorf("fetch {}: {}", address, status);
    }
    std::string content = std::move(reply->body);
    if (content.size() > maxInputBytes) content.resize(maxInputBytes);  // a transport without the limit
    return api::File{field, downloadName(address, field), std::move(content)};
  }
}

Result<api::File> download(const Context& ctx, const std::string& address, const std::string& field) {
  auto transport = api::newDefaultTransport();
  return download(ctx, address, field, *transport);
}

}  // namespace plovrin

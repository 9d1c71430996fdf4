// Downloading a file to upload (a cover from a web address). This is a request to an address the
// user gave, not to the service: api::fetch sends it through a transport of its own, so the
// service's token and headers never leave for another host.
#include "api/fetch.h"
#include "api/url.h"
#include "frame/input.h"

namespace plovrin {

std::string downloadName(std::string_view address, const std::string& field) {
  auto scheme = address.find("://");
  if (scheme == std::string_view::npos) return field;
  std::string_view rest = address.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("?#"));
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return field;
  // The path as the server names it, escapes decoded ("my%20cover.jpg"); an address with a
  // broken escape cannot be read, and then has no usable name.
  auto path = api::percentDecode(rest.substr(slash));
  if (!path) return field;
  while (!path->empty() && path->back() == '/') path->pop_back();
  std::string name = path->substr(path->find_last_of('/') + 1);
  return name.empty() ? field : name;
}

Result<api::File> download(const Context& ctx, const std::string& address, const std::string& field,
                           api::Transport& transport) {
  PLOVRIN_TRY(auto reply,
              api::fetch(transport, ctx, address, {.maxBytes = kMaxInputBytes, .timeout = kDownloadTimeout}));
  return api::File{field, downloadName(address, field), std::move(reply.body)};
}

Result<api::File> download(const Context& ctx, const std::string& address, const std::string& field) {
  auto transport = api::newDefaultTransport();
  return download(ctx, address, field, *transport);
}

}  // namespace plovrin

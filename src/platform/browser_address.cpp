/*
 * Accepts an address only as http or https, in either case, with something after "://" and no
 * blank or ASCII control character anywhere.
 */
#include <algorithm>
#include <cctype>

#include "platform/platform.h"

namespace plovrin::platform {

Status checkBrowserAddress(std::string_view address) {
  if (std::any_of(address.begin(), address.end(),
                  [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) {
    return Error("the address holds a control character or a space");
  }
  const auto scheme = address.find("://");
  std::string lower(address.substr(0, scheme == std::string_view::npos ? 0 : scheme));
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const bool web = lower == "http" || lower == "https";
  if (!web || scheme + 3 >= address.size() || address[scheme + 3] == '/') {
    return Error("only web addresses are opened in the browser");
  }
  return ok();
}

}  // namespace plovrin::platform

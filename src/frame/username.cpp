#include "frame/username.h"

#include "cli/command.h"
#include "frame/app.h"
#include "frame/resolve.h"

namespace plovrin {

Result<std::string> usernameArg(std::string_view given) {
  std::string_view name = given;
  if (name.starts_with('@')) name.remove_prefix(1);
  // What cannot be an id the service gave cannot be a username either.
  if (!checkID("username", name)) return usageErrorf("not a username: {}", cli::goQuote(given));
  return std::string(name);
}

}  // namespace plovrin

// What the interactive mode receives from the command line: the one Client, a hook that keeps an
// interactive sign-in, the browser opener and an optional wait.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "support/context.h"
#include "support/result.h"

namespace plovrin::api {
class Client;
struct Tokens;
}  // namespace plovrin::api

namespace plovrin::tui {

struct Options {
  std::shared_ptr<api::Client> Client;
  std::function<Status(const api::Tokens&)> SignedIn;
  std::function<Status(const std::string& address)> OpenBrowser;
  // Empty: the interactive mode waits with its own default.
  std::function<Status(const Context&, std::chrono::milliseconds)> Wait;
  // Empty: the system clock. Ratings made in the mode are dated with its local day.
  std::function<std::chrono::system_clock::time_point()> Now;
};

}  // namespace plovrin::tui

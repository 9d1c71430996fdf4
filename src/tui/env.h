// env: what every screen of one run shares. The service client and the caller's hooks, the
// styles, and the terminal's size (only the shell writes it). fetch() is how a screen calls the
// service: in the background, answering with a Done addressed to the screen that asked.
#pragma once

#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "api/client.h"
#include "api/signin.h"
#include "support/context.h"
#include "support/result.h"
#include "tui/styles.h"
#include "tui/term/cmd.h"

namespace plovrin::tui {

// Who a screen is: answers find their screen by this, never by address, so that an answer for a
// screen that has left can never reach a new one that happens to live at the same place.
using ScreenID = std::uint64_t;

// The answer of a fetch. Without an error, value holds what the operation gave; request is the
// number the asker chose for it (0 when it did not care), so that a late answer to a request
// that was overtaken can be told apart.
struct Done {
  ScreenID to = 0;
  std::any value;
  std::optional<Error> err;
  std::uint64_t request = 0;
};

struct Env {
  std::shared_ptr<api::Client> client;
  std::function<Status(const api::Tokens&)> signedIn;
  std::function<Status(const std::string&)> openBrowser;
  api::WaitFunc wait;
  std::function<std::chrono::system_clock::time_point()> now;
  Styles styles;
  int width = 0;   // cells; 0 until the terminal told
  int height = 0;  // cells; 0 until the terminal told

  // The width of a name column: 32 until the size is known, else width - 24 within 12..32.
  int nameWidth() const;
  // Today's local date, YYYY-MM-DD.
  std::string today() const;
  // The rows of a list window: 15 until the size is known, else height - 9, at least 2.
  int rows() const;

  // Runs operation(ctx, client) in the background and answers with a Done for `to`. The context is
  // the program's, cancelled when it ends, so that quitting never waits for a request in flight.
  // The operation sees only what it captured and the client.
  template <class Operation>
  term::Cmd fetch(ScreenID to, Operation operation, std::uint64_t request = 0) const {
    return [client = client, to, request, operation = std::move(operation)](const Context& ctx) -> term::Msg {
      auto got = operation(ctx, *client);
      if (!got) return Done{to, {}, got.error(), request};
      return Done{to, std::any(std::move(*got)), std::nullopt, request};
    };
  }
};

}  // namespace plovrin::tui

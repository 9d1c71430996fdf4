// The home screen: a greeting, the number of unread notifications, and the places of the
// interactive mode as a short menu with one-key shortcuts. Always the bottom of the stack.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/client.h"
#include "tui/screen.h"

namespace plovrin::tui {

// What the home screen reads on load and reload.
struct AccountAndInbox {
  api::Account account;
  int unread = 0;
};

class HomeScreen : public Screen, public Reloader {
 public:
  std::vector<Binding> keys() const override;
  term::Cmd load(const Env& env) override;
  term::Cmd reload(const Env& env) override { return load(env); }
  std::string title() const override { return "Home"; }
  term::Cmd update(const Env& env, const term::Msg& msg) override;
  std::string view(const Env& env) const override;

 private:
  struct Choice {
    std::string key;
    std::string label;
    std::function<ScreenPtr()> open;
  };
  std::vector<Choice> choices() const;
  term::Cmd open(const Choice& choice) const;

  int cursor_ = 0;
  std::uint64_t latest_ = 0;  // the read whose answer counts; an older one may answer after it
  std::optional<api::Account> account_;
  int unread_ = 0;
};

ScreenPtr newHomeScreen();

}  // namespace plovrin::tui

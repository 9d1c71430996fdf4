// The sign-in screen: asks for a device code, shows it with the address to approve it at, can
// open the browser with the code filled in, waits for the approval in the background, hands the
// new tokens to the SignedIn hook and starts over on the home screen.
//
// Each attempt (load, and every r) has a number that its answers carry; answers of an older
// attempt are dropped, so an approval of a code the user already gave up on signs nobody in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "api/signin.h"
#include "tui/screen.h"

namespace plovrin::tui {

// How waiting for an approval ended: tokens, or why not.
struct Approval {
  std::optional<api::DeviceCode> code;
  std::optional<api::Tokens> tokens;
  std::optional<Error> err;
};

class LoginScreen : public Screen {
 public:
  std::vector<Binding> keys() const override { return {kKeyBrowser, kKeyNewCode}; }
  term::Cmd load(const Env& env) override;
  std::string title() const override { return "Sign in"; }
  term::Cmd update(const Env& env, const term::Msg& msg) override;
  std::string view(const Env& env) const override;

 private:
  term::Cmd approved(const Env& env, const Approval& approval);

  std::optional<api::DeviceCode> code_;
  std::string ended_;
  std::uint64_t attempt_ = 0;
};

ScreenPtr newLoginScreen();

}  // namespace plovrin::tui

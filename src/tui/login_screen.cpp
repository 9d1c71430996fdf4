/*
 * Signs the user in with a code approved in the browser, then moves on to the home screen. load()
 * asks for a code, update() stores it and starts waiting, and approved() takes the outcome of
 * either step. Each request carries attempt_, so answers to an earlier attempt are dropped. What
 * view() draws depends on ended_ and code_: a reason for stopping, no code yet, or a code waiting
 * for approval.
 */
#include "tui/login_screen.h"

#include "tui/error_text.h"
#include "tui/home_screen.h"
#include "tui/untrusted.h"

namespace plovrin::tui {

namespace {
using StartAnswer = std::variant<api::DeviceCode, Approval>;

std::string hostOf(std::string_view url) {
  for (std::string_view scheme : {"https://", "http://"}) {
    if (url.starts_with(scheme)) url.remove_prefix(scheme.size());
  }
  return std::string(url);
}
}  // namespace

ScreenPtr newLoginScreen() { return std::make_shared<LoginScreen>(); }

term::Cmd LoginScreen::load(const Env& env) {
  code_.reset();
  ended_.clear();
  ++attempt_;
  // A failure to start is this screen's to show, never the status line's: a 401 from the sign-in
  // server must not start yet another sign-in screen.
  return env.fetch(
      id(),
      [](const Context& ctx, api::Client& client) -> Result<StartAnswer> {
        auto code = api::StartSignIn(client, ctx);
        if (!code) return StartAnswer(Approval{{}, {}, Error(code.error().message())});
        return StartAnswer(std::move(*code));
      },
      attempt_);
}

term::Cmd LoginScreen::update(const Env& env, const term::Msg& msg) {
  if (const auto* done = msg.as<Done>()) {
    if (done->request != attempt_) return nullptr;
    // The two requests answer with different types: the wait with a bare Approval, the start with
    // a StartAnswer. A cast to Approval does not match a StartAnswer that holds one, so both are
    // tried.
    if (const auto* approval = std::any_cast<Approval>(&done->value)) return approved(env, *approval);
    const auto* answer = std::any_cast<StartAnswer>(&done->value);
    if (!answer) return nullptr;
    if (const auto* failed = std::get_if<Approval>(answer)) return approved(env, *failed);
    code_ = std::get<api::DeviceCode>(*answer);
    // The code is copied into the request because code_ may be cleared or replaced while it waits.
    return env.fetch(
        id(),
        [code = *code_, wait = env.wait](const Context& ctx, api::Client& client) -> Result<Approval> {
          auto tokens = api::WaitForSignIn(client, ctx, code, wait);
          if (!tokens) return Approval{code, std::nullopt, tokens.error()};
          return Approval{code, std::move(*tokens), std::nullopt};
        },
        attempt_);
  }
  // Works during a wait too: load() raises attempt_, and the old wait's answer no longer matches.
  if (kKeyNewCode.matches(msg)) return load(env);
  if (kKeyBrowser.matches(msg) && code_) {
    if (env.openBrowser && env.openBrowser(code_->VerificationURIComplete)) {
      return say("Your browser is opening with the code filled in.");
    }
    return fail("Could not open a browser. Open the address yourself.");
  }
  return nullptr;
}

term::Cmd LoginScreen::approved(const Env& env, const Approval& approval) {
  code_.reset();
  if (approval.err) {
    ended_ = errorText(*approval.err);
    return nullptr;
  }
  if (!approval.tokens) return nullptr;
  // The client needs the tokens before the home screen is created, since that screen reads the
  // account through it.
  env.client->setTokens(*approval.tokens);
  if (env.signedIn) {
    if (Status kept = env.signedIn(*approval.tokens); !kept) {
      ended_ = errorText(kept.error());
      return nullptr;
    }
  }
  return term::Batch({reset(newHomeScreen()), say("Signed in.")});
}

std::string LoginScreen::view(const Env& env) const {
  const Styles& styles = env.styles;
  std::string out = styles.title("Sign in to " + shownLine(hostOf(env.client->BaseURL))) + "\n\n";
  if (!ended_.empty()) return out + styles.accent(ended_) + "\n\n" + styles.muted("Press r for a new code.");
  if (!code_) return out + styles.muted("Asking for a code…");
  return out + "Approve this code in your browser:\n\n    " + styles.title(shownLine(code_->Display())) +
         "\n\n" + styles.muted(shownLine(code_->VerificationURI)) + "\n\n" +
         styles.muted("Waiting for the approval…");
}

}  // namespace plovrin::tui

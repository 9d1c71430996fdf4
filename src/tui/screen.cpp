/*
 * Numbers the screens and builds the commands they return. Running such a command only yields its
 * ready-made message; the stack changes when the shell handles that message.
 */
#include "tui/screen.h"

#include <atomic>

#include "support/unicode.h"

namespace plovrin::tui {

namespace {
std::atomic<ScreenID> lastScreenID{0};

term::Cmd deliver(term::Msg msg) {
  return [msg = std::move(msg)]() { return msg; };
}
}  // namespace

// The counter is raised before it is read, so ids start at 1; being atomic, it keeps them distinct
// across threads.
Screen::Screen() : id_(++lastScreenID) {}

term::Cmd push(ScreenPtr to) { return deliver(PushMsg{std::move(to)}); }
term::Cmd replace(ScreenPtr to) { return deliver(ReplaceMsg{std::move(to)}); }
term::Cmd reset(ScreenPtr to) { return deliver(ResetMsg{std::move(to)}); }
term::Cmd pop() { return deliver(PopMsg{}); }
term::Cmd changed() { return deliver(ChangedMsg{}); }
term::Cmd say(std::string text) { return deliver(StatusMsg{std::move(text), false}); }
term::Cmd fail(std::string text) { return deliver(StatusMsg{std::move(text), true}); }

term::Cmd sayOr(std::string text, std::string fallback) {
  if (trimSpace(text).empty()) return say(std::move(fallback));
  return say(std::move(text));
}

}  // namespace plovrin::tui

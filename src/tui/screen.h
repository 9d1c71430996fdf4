// The screen interface and the messages by which screens move on the shell's stack. A screen
// never touches the stack itself: it returns one of the commands below, and the shell acts on
// the message when it arrives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tui/env.h"
#include "tui/keys.h"
#include "tui/term/cmd.h"
#include "tui/term/msg.h"

namespace plovrin::tui {

class Screen {
 public:
  Screen();
  virtual ~Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  ScreenID id() const { return id_; }

  // The screen's own keys, for the key help.
  virtual std::vector<Binding> keys() const = 0;
  // Called each time the screen is put on the stack; starts its first fetch.
  virtual term::Cmd load(const Env& env) = 0;
  virtual std::string title() const = 0;
  // Taking text now: q and ? must reach the screen.
  virtual bool typing() const { return false; }
  virtual term::Cmd update(const Env& env, const term::Msg& msg) = 0;
  virtual std::string view(const Env& env) const = 0;

 private:
  ScreenID id_;
};

// A screen showing data that other screens change: reloaded when it comes back on top after a
// change.
class Reloader {
 public:
  virtual ~Reloader() = default;
  virtual term::Cmd reload(const Env& env) = 0;
};

using ScreenPtr = std::shared_ptr<Screen>;

struct PushMsg {
  ScreenPtr to;
};
struct ReplaceMsg {
  ScreenPtr to;
};
struct ResetMsg {
  ScreenPtr to;
};
struct PopMsg {};
struct ChangedMsg {};
struct StatusMsg {
  std::string text;
  bool err = false;
};

term::Cmd push(ScreenPtr to);
term::Cmd replace(ScreenPtr to);
term::Cmd reset(ScreenPtr to);
term::Cmd pop();
term::Cmd changed();
term::Cmd say(std::string text);
term::Cmd fail(std::string text);
// Says the text, or the fallback when the text is blank; never as an error.
term::Cmd sayOr(std::string text, std::string fallback);

}  // namespace plovrin::tui

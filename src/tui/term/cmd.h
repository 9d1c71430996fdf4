// Commands: work the loop runs away from update, each giving back one message.
//
//   Cmd load = [client, id](const Context& ctx) -> Msg { return Loaded{fetch(ctx, client, id)}; };
//   return Batch({load, tick});             // side by side; messages as each one finishes
//   return Sequence({save, reload});        // one after another; messages in this order
//   return Quit();                          // ends the program once this is handled
//
// A command runs on a background thread and must not touch the model: it works on what it
// captured and hands its outcome back as its message (an empty Msg delivers nothing). The
// Context tells it that the program is ending; the program waits for every command to return
// before run() returns, so a command that blocks must end soon after its context is cancelled.
// A null Cmd is no command.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "support/context.h"
#include "tui/term/msg.h"

namespace plovrin::tui::term {

class Cmd {
 public:
  using Function = std::function<Msg(const Context&)>;
  enum class Kind { none, function, batch, sequence, quit };

  Cmd() = default;
  Cmd(std::nullptr_t) {}  // NOLINT: "return nullptr;" for no command
  template <class F>
  requires std::invocable<const F&, const Context&> Cmd(F function)
      : kind_(Kind::function), function_(std::move(function)) {}  // NOLINT
  template <class F>
  requires(std::invocable<const F&> && !std::invocable<const F&, const Context&>)
      Cmd(F function)  // NOLINT: a command that needs no context
      : kind_(Kind::function),
        function_([function = std::move(function)](const Context&) -> Msg { return function(); }) {}

  explicit operator bool() const { return kind_ != Kind::none; }
  Kind kind() const { return kind_; }

  const Function& function() const { return function_; }
  const std::vector<Cmd>& children() const { return *children_; }

 private:
  friend Cmd Batch(std::vector<Cmd>);
  friend Cmd Sequence(std::vector<Cmd>);
  friend Cmd Quit();
  Cmd(Kind kind, std::vector<Cmd> children)
      : kind_(kind), children_(std::make_shared<const std::vector<Cmd>>(std::move(children))) {}

  Kind kind_ = Kind::none;
  Function function_;
  std::shared_ptr<const std::vector<Cmd>> children_;
};

// Runs the commands side by side; each message is delivered as its command finishes. Null
// commands are left out; no command left is no command.
Cmd Batch(std::vector<Cmd> commands);

// Runs the commands one after another, each after the previous one's message was delivered, so
// their messages arrive in this order. A batch inside runs side by side and is waited for whole.
Cmd Sequence(std::vector<Cmd> commands);

// Ends the program: the loop stops when it reaches this, delivering nothing after it.
Cmd Quit();

}  // namespace plovrin::tui::term

// The root of the interactive mode: a stack of screens, bottom first and never empty, drawn in a
// frame of path line, body, status line and key help. Screens move on the stack only through
// the messages of screen.h; keys that work everywhere (ctrl+c, q, ?, esc) are handled here
// before the top screen sees a key; answers of background work find their screen by id.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tui/env.h"
#include "tui/options.h"
#include "tui/screen.h"
#include "tui/term/model.h"

namespace plovrin::tui {

class Model : public term::Model {
 public:
  // Starts on the home screen when the client holds an access token, else on sign-in.
  Model(const Options& options, Styles styles);

  term::Cmd init() override;
  term::Cmd update(const term::Msg& msg) override;
  std::string view() const override;

  const Env& env() const { return env_; }
  // The screens from the bottom up; for tests.
  std::vector<ScreenPtr> screens() const;

 private:
  struct Layer {
    ScreenPtr screen;
    bool stale = false;
  };

  term::Cmd key(const term::KeyMsg& key, const term::Msg& msg);
  term::Cmd back();
  term::Cmd answer(const Done& done);
  term::Cmd put(ScreenPtr screen);
  Screen& top() const { return *stack_.back().screen; }

  Env env_;
  std::vector<Layer> stack_;
  bool showHelp_ = false;
  std::string status_;
  bool statusErr_ = false;
};

// The model for a run, with styles in colour or not.
std::unique_ptr<Model> New(const Options& options, bool color, term::Palette palette = {});

}  // namespace plovrin::tui

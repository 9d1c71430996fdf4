// The program's side of the loop, in the Elm style: init gives the first command, update takes
// one message and gives the next command, view gives the whole screen as one text (lines
// separated by '\n'). The loop calls all three on one thread, one message at a time, so a model
// needs no locks; background work happens only in commands (cmd.h).
#pragma once

#include <string>

#include "tui/term/cmd.h"
#include "tui/term/msg.h"

namespace plovrin::tui::term {

class Model {
 public:
  virtual ~Model() = default;
  virtual Cmd init() = 0;
  virtual Cmd update(const Msg& msg) = 0;
  virtual std::string view() const = 0;
};

}  // namespace plovrin::tui::term

// Messages: what the loop hands to Model::update, one at a time. A Msg holds one value of any
// copyable type: the loop's own KeyMsg, PasteMsg and WindowSizeMsg, or whatever a command of the
// program returns. Read it with as<T>(), which is null when the message holds another type.
#pragma once

#include <any>
#include <concepts>
#include <string>
#include <type_traits>

#include "tui/term/key.h"

namespace plovrin::tui::term {

class Msg {
 public:
  Msg() = default;
  template <class T>
  requires(!std::same_as<std::decay_t<T>, Msg>) Msg(T&& value)
      : value_(std::forward<T>(value)) {}  // NOLINT: any value is a message

  template <class T>
  const T* as() const {
    return std::any_cast<T>(&value_);
  }
  template <class T>
  bool is() const {
    return as<T>() != nullptr;
  }
  // A command may return no message at all; the loop then delivers nothing.
  bool empty() const { return !value_.has_value(); }

 private:
  std::any value_;
};

// Text the terminal delivered as one bracketed paste. It is exactly what was pasted (made valid
// UTF-8), line breaks and control characters included: whoever takes it decides what to keep.
struct PasteMsg {
  std::string text;
};

// The terminal's size in cells: sent once at start and after every change.
struct WindowSizeMsg {
  int width = 0;
  int height = 0;
};

}  // namespace plovrin::tui::term

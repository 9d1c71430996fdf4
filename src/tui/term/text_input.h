// A one-line text input, as a small model a screen embeds: the screen gives it the key and paste
// messages it does not handle itself, reads value(), and puts view() where the input goes.
//
// The cursor counts characters (code points). Keys: left/right (ctrl+b/ctrl+f), alt+left/right
// (ctrl+left/right, alt+b/alt+f) by words, home/end (ctrl+a/ctrl+e), backspace (ctrl+h) and
// delete (ctrl+d), ctrl+u and ctrl+k (all before / after the cursor), ctrl+w and alt+backspace
// (the word before the cursor), alt+d (the word after). Typed and pasted text goes in at the
// cursor with control characters dropped, up to the character limit; what does not fit is
// left out. An input that is not focused takes no message and draws no cursor.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tui/term/msg.h"

namespace plovrin::tui::term {

class TextInput {
 public:
  static constexpr std::size_t kDefaultCharLimit = 255;

  explicit TextInput(std::string placeholder = {}, std::size_t charLimit = kDefaultCharLimit);

  void focus() { focused_ = true; }
  void blur() { focused_ = false; }
  bool focused() const { return focused_; }

  std::string value() const;
  // Replaces the text (control characters dropped, cut to the limit); the cursor goes to its end.
  void setValue(std::string_view text);
  std::size_t cursor() const { return cursor_; }
  void setCursor(std::size_t position) { cursor_ = std::min(position, text_.size()); }

  // Handles a key or a paste. True when the input took it: a paste, typed text, or one of its
  // keys (even one that changes nothing, as backspace at the start); false for other keys (enter,
  // up, esc...), other messages, and anything while the input is not focused.
  bool update(const Msg& msg);

  // The text with the cursor as a reverse-video cell; the placeholder, faint, while empty.
  std::string view() const;

 private:
  void insert(std::string_view text);
  void erase(std::size_t from, std::size_t to);
  std::size_t wordStartBefore(std::size_t position) const;
  std::size_t wordEndAfter(std::size_t position) const;

  std::string placeholder_;
  std::size_t charLimit_;
  std::u32string text_;
  std::size_t cursor_ = 0;
  bool focused_ = false;
};

}  // namespace plovrin::tui::term

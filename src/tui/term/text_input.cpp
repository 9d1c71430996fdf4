/*
 * Edits a single line held as code points and draws it as UTF-8 with SGR styling. Incoming text
 * passes through printableRunes and the limit in setValue and insert, while the deletion keys go
 * through erase, so text_ stays free of control characters and cursor_ stays between 0 and
 * text_.size(). update picks the edit by message type and key name; view only reads the state.
 */
#include "tui/term/text_input.h"

#include <algorithm>

#include "support/unicode.h"
#include "tui/term/key.h"

namespace plovrin::tui::term {

namespace {

bool isControlCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Works on decoded code points, not bytes, so an accented letter counts as one towards the limit
// and the cursor. Control characters go here, before any cut to the limit, so they use up no room.
std::u32string printableRunes(std::string_view text) {
  std::u32string runes;
  for (std::size_t at = 0; at < text.size();) {
    const Rune rune = decodeRune(text, at);
    if (!isControlCharacter(rune.value)) runes += rune.value;
    at += rune.size;
  }
  return runes;
}

std::string utf8Of(std::u32string_view runes) {
  std::string text;
  for (const char32_t rune : runes) appendRune(text, rune);
  return text;
}

// Each style is ended by its own off code, not by a full reset, so colours set around the input by
// the caller survive it.
constexpr char kReverseOn[] = "\x1b[7m";
constexpr char kReverseOff[] = "\x1b[27m";
constexpr char kFaintOn[] = "\x1b[2m";
constexpr char kFaintOff[] = "\x1b[22m";

}  // namespace

TextInput::TextInput(std::string placeholder, std::size_t charLimit)
    : placeholder_(std::move(placeholder)), charLimit_(charLimit) {}

std::string TextInput::value() const { return utf8Of(text_); }

void TextInput::setValue(std::string_view text) {
  text_ = printableRunes(text);
  if (text_.size() > charLimit_) text_.resize(charLimit_);
  cursor_ = text_.size();
}

void TextInput::insert(std::string_view text) {
  std::u32string runes = printableRunes(text);
  // The comparison keeps the unsigned subtraction from wrapping. With a limit of 255 and 250
  // characters held, room is 5 and only the first five new ones go in.
  const std::size_t room = charLimit_ > text_.size() ? charLimit_ - text_.size() : 0;
  if (runes.size() > room) runes.resize(room);
  text_.insert(cursor_, runes);
  cursor_ += runes.size();
}

// Removes the half-open range from..to, which needs from <= to <= text_.size(). The cursor can
// simply land on `from` because the callers pass ranges that start or end at the cursor.
void TextInput::erase(std::size_t from, std::size_t to) {
  text_.erase(from, to - from);
  cursor_ = from;
}

// Skips spaces first, then the word itself. In "ab cd", position 3 first passes the space and then
// "ab", giving 0.
std::size_t TextInput::wordStartBefore(std::size_t position) const {
  while (position > 0 && isSpace(text_[position - 1])) --position;
  while (position > 0 && !isSpace(text_[position - 1])) --position;
  return position;
}

// The mirror of wordStartBefore: from 2 in "ab cd" it gives 5, so alt+d there removes the space
// along with "cd".
std::size_t TextInput::wordEndAfter(std::size_t position) const {
  while (position < text_.size() && isSpace(text_[position])) ++position;
  while (position < text_.size() && !isSpace(text_[position])) ++position;
  return position;
}

bool TextInput::update(const Msg& msg) {
  if (!focused_) return false;
  if (const auto* paste = msg.as<PasteMsg>()) {
    insert(paste->text);
    return true;
  }
  const auto* key = msg.as<KeyMsg>();
  if (key == nullptr) return false;
  // A character with ctrl or alt held is not text; it falls through to the names below, where
  // alt+b is a word move.
  if (key->type == KeyType::runes && !key->ctrl && !key->alt) {
    insert(key->runes);
    return true;
  }
  const std::string name = key->name();
  const std::size_t end = text_.size();
  if (name == "left" || name == "ctrl+b") {
    cursor_ = cursor_ > 0 ? cursor_ - 1 : 0;
  } else if (name == "right" || name == "ctrl+f") {
    cursor_ = std::min(cursor_ + 1, end);
  } else if (name == "alt+left" || name == "ctrl+left" || name == "alt+b") {
    cursor_ = wordStartBefore(cursor_);
  } else if (name == "alt+right" || name == "ctrl+right" || name == "alt+f") {
    cursor_ = wordEndAfter(cursor_);
  } else if (name == "home" || name == "ctrl+a") {
    cursor_ = 0;
  } else if (name == "end" || name == "ctrl+e") {
    cursor_ = end;
  } else if (name == "backspace" || name == "ctrl+h") {
    // At 0 there is nothing to erase, and cursor_ - 1 would wrap round.
    if (cursor_ > 0) erase(cursor_ - 1, cursor_);
  } else if (name == "delete" || name == "ctrl+d") {
    if (cursor_ < end) erase(cursor_, cursor_ + 1);
  } else if (name == "ctrl+u") {
    erase(0, cursor_);
  } else if (name == "ctrl+k") {
    erase(cursor_, end);
  } else if (name == "ctrl+w" || name == "alt+backspace") {
    erase(wordStartBefore(cursor_), cursor_);
  } else if (name == "alt+d" || name == "alt+delete") {
    const std::size_t at = cursor_;
    erase(at, wordEndAfter(at));
  } else {
    return false;
  }
  return true;
}

std::string TextInput::view() const {
  if (text_.empty()) {
    if (placeholder_.empty()) return focused_ ? std::string(kReverseOn) + " " + kReverseOff : std::string();
    if (!focused_) return kFaintOn + placeholder_ + kFaintOff;
    const std::string_view first = firstChars(placeholder_, 1);
    // The placeholder is split at the byte length of its first character, so a multi-byte one
    // stays whole under the cursor.
    return kReverseOn + std::string(first) + kReverseOff + kFaintOn + placeholder_.substr(first.size()) +
           kFaintOff;
  }
  if (!focused_) return utf8Of(text_);
  const std::u32string_view text = text_;
  std::string out = utf8Of(text.substr(0, cursor_));
  out += kReverseOn;
  // Past the last character the cursor is drawn on an added blank, making the view one cell wider
  // than the text.
  out += cursor_ < text.size() ? utf8Of(text.substr(cursor_, 1)) : std::string(" ");
  out += kReverseOff;
  if (cursor_ < text.size()) out += utf8Of(text.substr(cursor_ + 1));
  return out;
}

}  // namespace plovrin::tui::term

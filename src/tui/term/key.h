// Key presses as the interactive mode sees them. A KeyMsg has a type (a named key such as enter
// or up, or runes for typed characters), the runes it typed, and its modifiers. Its name() is the
// text form that key bindings match: "enter", "shift+tab", "ctrl+c", "alt+x", "ctrl+up", "q", "é".
#pragma once

#include <string>

namespace plovrin::tui::term {

enum class KeyType {
  runes,  // typed characters (a ctrl letter is runes with ctrl set)
  enter,
  tab,
  backspace,
  esc,
  insert,
  del,
  up,
  down,
  left,
  right,
  home,
  end,
  pgup,
  pgdown,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
};

struct KeyMsg {
  KeyType type = KeyType::runes;
  std::string runes;  // UTF-8; one character for a typed key, empty for a named key
  bool alt = false;
  bool ctrl = false;
  bool shift = false;

  // "alt+" first, then "ctrl+", then "shift+", then the key: "alt+ctrl+up", "ctrl+c", "shift+tab".
  std::string name() const;

  friend bool operator==(const KeyMsg&, const KeyMsg&) = default;
};

// The name of a key type without modifiers: "enter", "pgdown", "f5"; empty for runes.
const char* keyTypeName(KeyType type);

}  // namespace plovrin::tui::term

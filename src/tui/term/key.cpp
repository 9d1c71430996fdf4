/*
 * Builds the text form of a key press from its modifiers and either the typed characters or a
 * fixed name for the key type.
 */
#include "tui/term/key.h"

namespace plovrin::tui::term {

const char* keyTypeName(KeyType type) {
  switch (type) {
    case KeyType::runes:
      return "";
    case KeyType::enter:
      return "enter";
    case KeyType::tab:
      return "tab";
    case KeyType::backspace:
      return "backspace";
    case KeyType::esc:
      return "esc";
    case KeyType::insert:
      return "insert";
    case KeyType::del:
      return "delete";
    case KeyType::up:
      return "up";
    case KeyType::down:
      return "down";
    case KeyType::left:
      return "left";
    case KeyType::right:
      return "right";
    case KeyType::home:
      return "home";
    case KeyType::end:
      return "end";
    case KeyType::pgup:
      return "pgup";
    case KeyType::pgdown:
      return "pgdown";
    case KeyType::f1:
      return "f1";
    case KeyType::f2:
      return "f2";
    case KeyType::f3:
      return "f3";
    case KeyType::f4:
      return "f4";
    case KeyType::f5:
      return "f5";
    case KeyType::f6:
      return "f6";
    case KeyType::f7:
      return "f7";
    case KeyType::f8:
      return "f8";
    case KeyType::f9:
      return "f9";
    case KeyType::f10:
      return "f10";
    case KeyType::f11:
      return "f11";
    case KeyType::f12:
      return "f12";
  }
  // Reached only by a value outside the enum; the switch has no default, so compilers can warn
  // about a type left out.
  return "";
}

std::string KeyMsg::name() const {
  std::string text;
  if (alt) text += "alt+";
  if (ctrl) text += "ctrl+";
  if (shift) text += "shift+";
  // For a named key the runes field is ignored. Runes "c" with ctrl set gives "ctrl+c", and type
  // up with alt and ctrl gives "alt+ctrl+up".
  text += type == KeyType::runes ? runes : std::string(keyTypeName(type));
  return text;
}

}  // namespace plovrin::tui::term

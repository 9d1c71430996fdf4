// Key bindings: the key names a binding matches ("enter", "ctrl+c", "q", as KeyMsg::name() gives
// them) and the help pair the key help shows. Several bindings share a key; the screen that
// receives a key decides which one applies.
#pragma once

#include <array>
#include <string_view>

#include "tui/term/msg.h"

namespace plovrin::tui {

// Texts of the program, not made at run time: the bindings below are constant data, built with the
// program rather than at its start.
struct Binding {
  std::array<std::string_view, 12> keys;  // the unused places are empty and match nothing
  std::string_view helpKey;
  std::string_view helpDescription;

  bool matches(const term::KeyMsg& key) const;
  // False for anything that is not a key.
  bool matches(const term::Msg& msg) const;
};

extern const Binding kKeyBrowser;
extern const Binding kKeyNewCode;
extern const Binding kKeyRate;
extern const Binding kKeyAdd;
extern const Binding kKeySearch;
extern const Binding kKeyMarkRead;
extern const Binding kKeyMarkAllRead;
extern const Binding kKeyLower;
extern const Binding kKeyHigher;
extern const Binding kKeyLowest;
extern const Binding kKeyHighest;
extern const Binding kKeyDigits;
extern const Binding kKeyNote;
extern const Binding kKeySave;
extern const Binding kKeySubmit;
extern const Binding kKeyResults;
extern const Binding kKeyUp;
extern const Binding kKeyDown;
extern const Binding kKeyOpen;
extern const Binding kKeyBack;
extern const Binding kKeyHelp;
extern const Binding kKeyQuit;
extern const Binding kKeyForceQuit;  // no help: it is never offered, only honoured

}  // namespace plovrin::tui

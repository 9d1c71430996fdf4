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

extern const Binding keyBrowser;
extern const Binding keyNewCode;
extern const Binding keyRate;
extern const Binding keyAdd;
extern const Binding keySearch;
extern const Binding keyMarkRead;
extern const Binding keyMarkAllRead;
extern const Binding keyLower;
extern const Binding keyHigher;
extern const Binding keyLowest;
extern const Binding keyHighest;
extern const Binding keyDigits;
extern const Binding keyNote;
extern const Binding keySave;
extern const Binding keySubmit;
extern const Binding keyResults;
extern const Binding keyUp;
extern const Binding keyDown;
extern const Binding keyOpen;
extern const Binding keyBack;
extern const Binding keyHelp;
extern const Binding keyQuit;
extern const Binding keyForceQuit;  // no help: it is never offered, only honoured

}  // namespace plovrin::tui

/*
 * Defines the key bindings that the screens share and how a pressed key is compared with them. A
 * message is first narrowed to a key, then the key's name is looked up among the names of the
 * binding. The help texts play no part in matching, so a changed key name needs its help text
 * changed by hand.
 */
#include "tui/keys.h"

#include <algorithm>
#include <string>

namespace plovrin::tui {

bool Binding::matches(const term::KeyMsg& key) const {
  const std::string name = key.name();
  // Unused places in the array are empty strings; without the check, a key whose name is empty
  // would match nearly every binding.
  return std::any_of(keys.begin(), keys.end(),
                     [&name](std::string_view bound) { return !bound.empty() && bound == name; });
}

bool Binding::matches(const term::Msg& msg) const {
  const auto* key = msg.as<term::KeyMsg>();
  return key && matches(*key);
}

// constinit makes the compiler refuse a binding that is not constant-initialised, so these can be
// read even while other files' globals are being set up.
constinit const Binding kKeyBrowser{{"enter"}, "enter", "open the browser"};
constinit const Binding kKeyNewCode{{"r"}, "r", "new code"};
constinit const Binding kKeyRate{{"r"}, "r", "rate"};
constinit const Binding kKeyAdd{{"a"}, "a", "add a topic"};
constinit const Binding kKeySearch{{"/"}, "/", "search"};
constinit const Binding kKeyMarkRead{{"enter", "m"}, "enter/m", "mark read"};
constinit const Binding kKeyMarkAllRead{{"a"}, "a", "mark all read"};
constinit const Binding kKeyLower{{"left", "h"}, "←/h", "lower"};
constinit const Binding kKeyHigher{{"right", "l"}, "→/l", "higher"};
constinit const Binding kKeyLowest{{"home"}, "home", "lowest"};
constinit const Binding kKeyHighest{{"end"}, "end", "top score"};
// These names fill all 12 places of the array, so one more needs a larger array in Binding.
constinit const Binding kKeyDigits{
    {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", ","}, "0-9", "type an exact score"};
constinit const Binding kKeyNote{{"tab", "shift+tab"}, "tab", "note"};
constinit const Binding kKeySave{{"enter"}, "enter", "save"};
constinit const Binding kKeySubmit{{"enter"}, "enter", "search / open"};
constinit const Binding kKeyResults{{"down", "tab"}, "↓/tab", "results"};
constinit const Binding kKeyUp{{"up", "k"}, "↑/k", "up"};
constinit const Binding kKeyDown{{"down", "j"}, "↓/j", "down"};
constinit const Binding kKeyOpen{{"enter"}, "enter", "open"};
constinit const Binding kKeyBack{{"esc"}, "esc", "back"};
constinit const Binding kKeyHelp{{"?"}, "?", "keys"};
constinit const Binding kKeyQuit{{"q"}, "q", "quit"};
constinit const Binding kKeyForceQuit{{"ctrl+c"}, "", ""};

}  // namespace plovrin::tui

#include "tui/keys.h"

#include <algorithm>

namespace plovrin::tui {

bool Binding::matches(const term::KeyMsg& key) const {
  return std::find(keys.begin(), keys.end(), key.name()) != keys.end();
}

bool Binding::matches(const term::Msg& msg) const {
  const auto* key = msg.as<term::KeyMsg>();
  return key && matches(*key);
}

const Binding keyBrowser{{"enter"}, "enter", "open the browser"};
const Binding keyNewCode{{"r"}, "r", "new code"};
const Binding keyRate{{"r"}, "r", "rate"};
const Binding keyAdd{{"a"}, "a", "add a topic"};
const Binding keySearch{{"/"}, "/", "search"};
const Binding keyMarkRead{{"enter", "m"}, "enter/m", "mark read"};
const Binding keyMarkAllRead{{"a"}, "a", "mark all read"};
const Binding keyLower{{"left", "h"}, "←/h", "lower"};
const Binding keyHigher{{"right", "l"}, "→/l", "higher"};
const Binding keyLowest{{"home"}, "home", "lowest"};
const Binding keyHighest{{"end"}, "end", "top score"};
const Binding keyDigits{
    {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", ","}, "0-9", "type an exact score"};
const Binding keyNote{{"tab", "shift+tab"}, "tab", "note"};
const Binding keySave{{"enter"}, "enter", "save"};
const Binding keySubmit{{"enter"}, "enter", "search / open"};
const Binding keyResults{{"down", "tab"}, "↓/tab", "results"};
const Binding keyUp{{"up", "k"}, "↑/k", "up"};
const Binding keyDown{{"down", "j"}, "↓/j", "down"};
const Binding keyOpen{{"enter"}, "enter", "open"};
const Binding keyBack{{"esc"}, "esc", "back"};
const Binding keyHelp{{"?"}, "?", "keys"};
const Binding keyQuit{{"q"}, "q", "quit"};
const Binding keyForceQuit{{"ctrl+c"}, "", ""};

}  // namespace plovrin::tui

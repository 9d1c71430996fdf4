#include "tui/keys.h"

#include <algorithm>
#include <string>

namespace plovrin::tui {

bool Binding::matches(const term::KeyMsg& key) const {
  const std::string name = key.name();
  return std::any_of(keys.begin(), keys.end(),
                     [&name](std::string_view bound) { return !bound.empty() && bound == name; });
}

bool Binding::matches(const term::Msg& msg) const {
  const auto* key = msg.as<term::KeyMsg>();
  return key && matches(*key);
}

constinit const Binding keyBrowser{{"enter"}, "enter", "open the browser"};
constinit const Binding keyNewCode{{"r"}, "r", "new code"};
constinit const Binding keyRate{{"r"}, "r", "rate"};
constinit const Binding keyAdd{{"a"}, "a", "add a topic"};
constinit const Binding keySearch{{"/"}, "/", "search"};
constinit const Binding keyMarkRead{{"enter", "m"}, "enter/m", "mark read"};
constinit const Binding keyMarkAllRead{{"a"}, "a", "mark all read"};
constinit const Binding keyLower{{"left", "h"}, "←/h", "lower"};
constinit const Binding keyHigher{{"right", "l"}, "→/l", "higher"};
constinit const Binding keyLowest{{"home"}, "home", "lowest"};
constinit const Binding keyHighest{{"end"}, "end", "top score"};
constinit const Binding keyDigits{
    {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", ","}, "0-9", "type an exact score"};
constinit const Binding keyNote{{"tab", "shift+tab"}, "tab", "note"};
constinit const Binding keySave{{"enter"}, "enter", "save"};
constinit const Binding keySubmit{{"enter"}, "enter", "search / open"};
constinit const Binding keyResults{{"down", "tab"}, "↓/tab", "results"};
constinit const Binding keyUp{{"up", "k"}, "↑/k", "up"};
constinit const Binding keyDown{{"down", "j"}, "↓/j", "down"};
constinit const Binding keyOpen{{"enter"}, "enter", "open"};
constinit const Binding keyBack{{"esc"}, "esc", "back"};
constinit const Binding keyHelp{{"?"}, "?", "keys"};
constinit const Binding keyQuit{{"q"}, "q", "quit"};
constinit const Binding keyForceQuit{{"ctrl+c"}, "", ""};

}  // namespace plovrin::tui

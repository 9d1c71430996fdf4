// Text from the service drawn on the screen. Control characters are made visible (the step the
// plain output uses too), so a name can never move the cursor or retitle the window; a text
// meant for one line also has its line breaks and tabs turned into spaces, so that it cannot
// break a row or the path line apart.
#pragma once

#include <string>
#include <string_view>

namespace plovrin::tui {

std::string shownText(std::string_view untrusted);
std::string shownLine(std::string_view untrusted);

}  // namespace plovrin::tui

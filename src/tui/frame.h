// The pieces of the frame around every screen: the path line and the two forms of key help.
#pragma once

#include <string>
#include <vector>

#include "tui/env.h"
#include "tui/keys.h"

namespace plovrin::tui {

// The crumbs joined by " › ". While the line is wider than a known terminal width, crumbs are
// dropped from the front (shown as "…"); the last one always stays.
std::string breadcrumb(const Env& env, const std::vector<std::string>& crumbs);

// "key description" items joined by " • ", as many whole items as fit in a known width.
std::string shortHelp(const Env& env, const std::vector<Binding>& bindings);

// One line per binding: the help key in a column as wide as the widest key plus two, then the
// description.
std::string fullHelp(const Env& env, const std::vector<Binding>& bindings);

}  // namespace plovrin::tui

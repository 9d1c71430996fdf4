// Layout helpers every screen draws with: the list window that follows the cursor, fixed-width
// columns, score boxes, wrapped and shortened texts, and the loading line. Widths of the window
// and of wrap() are terminal cells; columns() counts characters.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tui/env.h"

namespace plovrin::tui {

// "Loading…", or the failure line when the first load failed; muted.
std::string loadingOrFailed(const Env& env, bool failed);

// The text trimmed and word-wrapped to the width less 2, each line padded to that width; the
// text unchanged while the width is unknown.
std::string wrap(const Env& env, std::string_view text);

// The trimmed text's first n lines, and a line "…" when there were more.
std::string firstLines(std::string_view text, std::size_t n);

// Exactly w characters: padded with spaces, or cut to w - 1 and "…".
std::string columns(std::string_view text, std::size_t w);

// The rows that fit around the cursor, the cursor's row marked "› " and selected. A cursor
// outside the rows marks none.
std::string window(const Env& env, const std::vector<std::string>& rows, int cursor);
// The same for a list of `count` rows, drawing only those that fit: rowAt(i) gives row i. What a
// long list costs per frame is then the window's rows, not the whole list.
std::string window(const Env& env, std::size_t count, int cursor,
                   const std::function<std::string(std::size_t)>& rowAt);

// The score as boxes (filled up to the score, then empty) and its value; without a score, empty
// boxes and "not rated".
std::string boxes(const Env& env, std::optional<double> score, int min, int max);

}  // namespace plovrin::tui

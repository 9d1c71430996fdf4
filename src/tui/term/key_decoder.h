// Key decoding: the bytes a terminal sends, read as key presses and pastes. A pure function, so
// that it can be tested with tables of real sequences and fuzzed.
//
// It reads the CSI and SS3 forms of xterm, VTE, rxvt, the linux console and tmux/screen (arrows,
// home/end in their several forms, page keys, insert/delete, F1-F12, xterm modifiers such as
// ctrl+up and shift+tab, the CSI-u and modifyOtherKeys forms), UTF-8 characters, control
// characters as ctrl letters, ESC before a key as alt, and bracketed paste. Replies the terminal
// sends to queries (colours, device attributes) and unknown sequences are dropped; invalid bytes
// are dropped one at a time, so nothing is ever read twice or lost beyond the bad byte.
//
// A sequence cut off at the end of the bytes is left unread ("need more bytes") unless `flush`
// says no more bytes are coming soon: that is how a lone ESC is told apart from the start of a
// sequence, by the caller waiting a short while before flushing.
#pragma once

#include <cstddef>
#include <string_view>
#include <variant>
#include <vector>

#include "tui/term/key.h"
#include "tui/term/msg.h"

namespace plovrin::tui::term {

using InputEvent = std::variant<KeyMsg, PasteMsg>;

struct DecodedInput {
  std::vector<InputEvent> events;
  // Bytes read; the rest (only ever a cut-off sequence, and only without flush) waits for more.
  std::size_t consumed = 0;
};

DecodedInput decodeInput(std::string_view bytes, bool flush);

// A paste that has not ended after this many bytes is delivered as it is, so that a terminal
// that never sends the end of a paste cannot make the input grow without bound.
inline constexpr std::size_t kMaxPasteBytes = 1 << 20;

}  // namespace plovrin::tui::term

/*
 * Measures and cuts styled text by splitting it into tokens and laying them out cell by cell.
 * tokenAt classifies what stands at a position, handing escape sequences to escapeAt, and
 * layoutLine adds up widths and decides what to keep. visibleWidth and truncateToWidth are
 * layoutLine with a throwaway styling state; a caller drawing several lines passes the same
 * sgrState through them in order. stripEscapes uses escapeAt alone, so it leaves tabs and other
 * control characters in.
 */
#include "tui/term/width.h"

#include <algorithm>

#include "support/unicode.h"

namespace plovrin::tui::term {

namespace {

constexpr char kEscape = '\x1b';
constexpr std::size_t kTabStop = 8;

// One piece of a line.
struct Token {
  enum Kind { character, tab, sgr, dropped } kind;
  // A view into the scanned text, or a literal for an invalid byte, so a token must not outlive
  // the text.
  std::string_view bytes;
  std::size_t width = 0;  // for characters
};

// An empty list passes, since ESC [ m is a reset. Private markers such as the ">" in ESC [ > 4 m
// fail, because such a sequence ends in "m" without being styling.
bool isSgrParameters(std::string_view parameters) {
  for (const char c : parameters) {
    if (!((c >= '0' && c <= '9') || c == ';' || c == ':')) return false;
  }
  return true;
}

// The escape sequence at `at` (text[at] is ESC): its length and whether it is SGR.
Token escapeAt(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size()) return {Token::dropped, text.substr(at, 1)};
  const char kind = text[at + 1];
  if (kind == '[') {
    std::size_t i = at + 2;
    while (i < text.size() && text[i] >= 0x30 && text[i] <= 0x3F) ++i;
    // If intermediate bytes follow, i moves past this point and the sequence no longer counts as
    // SGR, whatever its final byte.
    const std::size_t parametersEnd = i;
    while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x2F) ++i;
    // Without a proper final byte only ESC and "[" are dropped, and what follows is read as
    // ordinary text. A non-ASCII byte fails this test whether char is signed or not.
    if (i >= text.size() || text[i] < 0x40 || text[i] > 0x7E) return {Token::dropped, text.substr(at, 2)};
    const bool sgr =
        text[i] == 'm' && parametersEnd == i && isSgrParameters(text.substr(at + 2, parametersEnd - at - 2));
    return {sgr ? Token::sgr : Token::dropped, text.substr(at, i + 1 - at)};
  }
  if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
    // Strings (OSC, DCS, APC, PM, SOS) run to BEL or ESC \; an unended one runs to the line's end.
    for (std::size_t i = at + 2; i < text.size(); ++i) {
      if (text[i] == '\a') return {Token::dropped, text.substr(at, i + 1 - at)};
      if (text[i] == kEscape && i + 1 < text.size() && text[i + 1] == '\\')
        return {Token::dropped, text.substr(at, i + 2 - at)};
    }
    return {Token::dropped, text.substr(at)};
  }
  if (static_cast<unsigned char>(kind) >= 0x20 && static_cast<unsigned char>(kind) < 0x7F)
    return {Token::dropped, text.substr(at, 2)};
  // Before a control or non-ASCII byte only the ESC goes, so that byte gets a token of its own: in
  // ESC ESC [ 1 m the second ESC still starts an SGR sequence.
  return {Token::dropped, text.substr(at, 1)};
}

Token tokenAt(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte == kEscape) return escapeAt(text, at);
  if (byte == '\t') return {Token::tab, text.substr(at, 1)};
  if (byte < 0x20 || byte == 0x7F) return {Token::dropped, text.substr(at, 1)};
  if (byte < 0x80) return {Token::character, text.substr(at, 1), 1};
  const Rune rune = decodeRune(text, at);
  if (!rune.valid) return {Token::character, "\uFFFD", 1};  // one bad byte, shown as U+FFFD
  if (rune.value <= 0x9F) return {Token::dropped, text.substr(at, rune.size)};  // C1 controls
  const std::string_view bytes = text.substr(at, rune.size);
  return {Token::character, bytes, displayWidth(bytes)};
}

// Length in the text of a token (an invalid byte's token holds U+FFFD, not the byte).
std::size_t lengthAt(std::string_view text, std::size_t at, const Token& token) {
  // U+FFFD is three bytes in UTF-8, so advancing by the token's size would swallow two bytes after
  // the bad one. A genuine U+FFFD in the text decodes as valid and takes its full length.
  if (token.kind == Token::character && static_cast<unsigned char>(text[at]) >= 0x80 &&
      !decodeRune(text, at).valid)
    return 1;
  return token.bytes.size();
}

// Styling carried between lines stays small whatever a line holds: the oldest sequences go first.
constexpr std::size_t kMaxSgrState = 256;

void keepLatest(std::string& sgrState) {
  if (sgrState.size() <= kMaxSgrState) return;
  // Cuts at the start of a sequence, never inside one: with 300 bytes the search begins at 44 and
  // everything before the next ESC goes. If there is none, the last sequence alone exceeds the
  // limit and the state is emptied.
  const std::size_t from = sgrState.find(kEscape, sgrState.size() - kMaxSgrState);
  sgrState.erase(0, from == std::string::npos ? sgrState.size() : from);
}

// Only a plain reset counts. One combined with other codes, such as ESC [ 0 ; 1 m, is carried like
// any styling, and replaying it gives the same look.
bool isReset(std::string_view sgr) { return sgr == "\x1b[m" || sgr == "\x1b[0m"; }

}  // namespace

LaidOutLine layoutLine(std::string_view line, std::size_t width, std::string& sgrState) {
  LaidOutLine out;
  out.bytes = sgrState;
  out.styled = !sgrState.empty();
  // Once set, no more characters or tabs are added, but the loop runs on so that later SGR
  // sequences still reach the output and sgrState.
  bool cut = false;
  for (std::size_t at = 0; at < line.size();) {
    const Token token = tokenAt(line, at);
    at += lengthAt(line, at, token);
    switch (token.kind) {
      case Token::sgr:
        out.bytes += token.bytes;
        out.styled = true;
        if (isReset(token.bytes)) {
          sgrState.clear();
        } else {
          sgrState += token.bytes;
          keepLatest(sgrState);
        }
        break;
      case Token::tab: {
        if (cut) break;
        // With width 10, a tab at cell 5 fills up to 8. A tab at cell 8 aims for 16, so it adds
        // two blanks up to 10 and cuts the line.
        const std::size_t next = (out.width / kTabStop + 1) * kTabStop;
        const std::size_t to = std::min(next, width);
        out.bytes.append(to - out.width, ' ');
        out.width = to;
        cut = next > width;
        break;
      }
      case Token::character:
        // A wide character that does not fit ends the line, so a later narrow one cannot slip into
        // the free cell: "a", a wide character and "b" at width 2 give just "a". A combining mark
        // adds 0 and still fits on a full line that is not yet cut.
        if (cut || out.width + token.width > width) {
          cut = true;
          break;
        }
        out.bytes += token.bytes;
        out.width += token.width;
        break;
      case Token::dropped:
        break;
    }
  }
  return out;
}

std::size_t visibleWidth(std::string_view line) {
  std::string state;
  // Half the largest size stands for no limit and leaves headroom for the tab and width sums.
  return layoutLine(line, static_cast<std::size_t>(-1) / 2, state).width;
}

std::string truncateToWidth(std::string_view line, std::size_t width) {
  std::string state;
  // The state is thrown away, so styling the line itself leaves open is still open at the end of
  // the result.
  return layoutLine(line, width, state).bytes;
}

std::string stripEscapes(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    // Copying byte by byte is enough, as no byte of a multi-byte UTF-8 character can equal ESC.
    if (byte != kEscape) {
      out += text[at++];
      continue;
    }
    at += escapeAt(text, at).bytes.size();
  }
  return out;
}

}  // namespace plovrin::tui::term

/*
 * Turns a run of terminal bytes into key and paste events, one Step at a time. decodeInput() asks
 * stepAt() what begins at the current position, and stepAt() picks a reader by the first byte or
 * two: plain character, CSI, SS3, OSC or ESC prefix. The reader answers with an event, a length to
 * skip or a request for more bytes, and the loop moves on by that length. No state is kept between
 * calls, so the caller must pass unread bytes again with the new ones after them.
 */
#include "tui/term/key_decoder.h"

#include <algorithm>
#include <optional>
#include <string>

#include "support/unicode.h"

namespace plovrin::tui::term {

namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";
// Longer than any key sequence a terminal sends: a "CSI" that runs on is typed text.
constexpr std::size_t kMaxCsiBytes = 64;
// Longest terminal reply (OSC) waited for before its bytes count as typed text.
constexpr std::size_t kMaxOscBytes = 4096;

// What reading at one position gave.
struct Step {
  // An event or dropped step has a length of at least 1, which is what keeps decodeInput() moving;
  // needMore has length 0 and ends its loop.
  enum Kind { event, dropped, needMore } kind = dropped;
  std::size_t length = 1;
  InputEvent value{};
};

Step keyStep(KeyMsg key, std::size_t length) { return {Step::event, length, std::move(key)}; }
Step droppedStep(std::size_t length) { return {Step::dropped, length, {}}; }
Step needMoreStep() { return {Step::needMore, 0, {}}; }

KeyMsg named(KeyType type) { return KeyMsg{.type = type}; }

KeyMsg ctrlRune(char letter) { return KeyMsg{.runes = std::string(1, letter), .ctrl = true}; }

// The xterm modifier parameter: 1 + (shift 1, alt 2, ctrl 4, meta 8).
void applyModifier(KeyMsg& key, int parameter) {
  // 1 means no modifier, and 0 is treated the same. Flags are only set here, so a shift the caller
  // has already put on the key stays. A parameter of 4 gives bits 3, which is shift and alt.
  if (parameter < 2) return;
  const int bits = parameter - 1;
  if (bits & 1) key.shift = true;
  if (bits & 2) key.alt = true;
  if (bits & 4) key.ctrl = true;
  if (bits & 8) key.alt = true;
}

// Tab, carriage return and line feed are matched before the letter range, so the bytes of ctrl+i,
// ctrl+m and ctrl+j come out as tab and enter. Byte 0x03 falls through to the range and gives 'a'
// + 2, ctrl+c.
std::optional<KeyMsg> controlKey(unsigned char byte) {
  switch (byte) {
    case '\t':
      return named(KeyType::tab);
    case '\r':
    case '\n':
      return named(KeyType::enter);
    case 0x7F:
      return named(KeyType::backspace);
    case 0x00:
      return ctrlRune('@');
    case 0x1C:
      return ctrlRune('\\');
    case 0x1D:
      return ctrlRune(']');
    case 0x1E:
      return ctrlRune('^');
    case 0x1F:
      return ctrlRune('_');
    default:
      break;
  }
  if (byte >= 0x01 && byte <= 0x1A) return ctrlRune(static_cast<char>('a' + byte - 1));
  return std::nullopt;
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// A key named by its code point (CSI u, modifyOtherKeys) with an xterm modifier.
std::optional<KeyMsg> codePointKey(long code, int modifier) {
  std::optional<KeyMsg> key;
  switch (code) {
    case 13:
      key = named(KeyType::enter);
      break;
    case 9:
      key = named(KeyType::tab);
      break;
    case 27:
      key = named(KeyType::esc);
      break;
    case 8:
    case 127:
      key = named(KeyType::backspace);
      break;
    default:
      // Also turns away the -1 that stands for an absent number, and surrogates, which have no
      // UTF-8 form. The range is checked before the cast to char32_t.
      if (code < 0x20 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
          isControl(static_cast<char32_t>(code)))
        return std::nullopt;
      key = KeyMsg{};
      appendRune(key->runes, static_cast<char32_t>(code));
  }
  applyModifier(*key, modifier);
  // A size of 1 limits this to ASCII. Code 97 with modifier 2 becomes "A" without shift, with
  // modifier 6 it stays ctrl+shift+a, and code 63 with modifier 2 is plain "?", since the
  // character already shows the shift.
  if (key->type == KeyType::runes && key->shift && key->runes.size() == 1) {
    // Shift is already in the character for letters: shift+a is "A", ctrl+shift+a stays that.
    const char c = key->runes[0];
    if (c >= 'a' && c <= 'z' && !key->ctrl) {
      key->runes[0] = static_cast<char>(c - 'a' + 'A');
      key->shift = false;
    } else if (!(c >= 'a' && c <= 'z')) {
      key->shift = false;
    }
  }
  return key;
}

// The function key numbers skip 16 and 22, so they can't be worked out by an offset: 15 is f5 but
// 17 is f6.
std::optional<KeyType> tildeKey(long number) {
  switch (number) {
    case 1:
    case 7:
      return KeyType::home;
    case 2:
      return KeyType::insert;
    case 3:
      return KeyType::del;
    case 4:
    case 8:
      return KeyType::end;
    case 5:
      return KeyType::pgup;
    case 6:
      return KeyType::pgdown;
    case 11:
      return KeyType::f1;
    case 12:
      return KeyType::f2;
    case 13:
      return KeyType::f3;
    case 14:
      return KeyType::f4;
    case 15:
      return KeyType::f5;
    case 17:
      return KeyType::f6;
    case 18:
      return KeyType::f7;
    case 19:
      return KeyType::f8;
    case 20:
      return KeyType::f9;
    case 21:
      return KeyType::f10;
    case 23:
      return KeyType::f11;
    case 24:
      return KeyType::f12;
    default:
      return std::nullopt;
  }
}

std::optional<KeyType> letterKey(char final) {
  switch (final) {
    case 'A':
      return KeyType::up;
    case 'B':
      return KeyType::down;
    case 'C':
      return KeyType::right;
    case 'D':
      return KeyType::left;
    case 'H':
      return KeyType::home;
    case 'F':
      return KeyType::end;
    case 'P':
      return KeyType::f1;
    case 'Q':
      return KeyType::f2;
    case 'R':
      return KeyType::f3;
    case 'S':
      return KeyType::f4;
    default:
      return std::nullopt;
  }
}

// The numbers of a CSI's parameters ("1;5" → 1, 5); an empty one is -1, a huge one is capped.
std::vector<long> numbersOf(std::string_view parameters) {
  std::vector<long> numbers;
  long current = -1;
  for (const char c : parameters) {
    if (c == ';' || c == ':') {
      numbers.push_back(current);
      current = -1;
    } else if (c >= '0' && c <= '9') {
      current = current < 0 ? 0 : current;
      // The cap is tested before multiplying, so the largest result is 999,999 * 10 + 9 =
      // 9,999,999, which fits an int when csiKey() narrows the modifier.
      if (current < 1'000'000) current = current * 10 + (c - '0');
    }
  }
  // The last number has no separator after it. Empty parameters therefore give one entry of -1,
  // not an empty list.
  numbers.push_back(current);
  return numbers;
}

long numberAt(const std::vector<long>& numbers, std::size_t index, long otherwise) {
  return index < numbers.size() && numbers[index] >= 0 ? numbers[index] : otherwise;
}

// The key a complete CSI names, if any.
std::optional<KeyMsg> csiKey(std::string_view parameters, char final) {
  if (!parameters.empty() &&
      (parameters[0] == '<' || parameters[0] == '=' || parameters[0] == '>' || parameters[0] == '?')) {
    return std::nullopt;  // mouse reports and replies to queries
  }
  const std::vector<long> numbers = numbersOf(parameters);
  // The modifier is the second number: "1;5" gives 5, which is ctrl. Without one, 1 stands for no
  // modifier.
  const auto modifier = static_cast<int>(numberAt(numbers, 1, 1));
  if (final == 'Z') {
    KeyMsg key = named(KeyType::tab);
    // Plain ESC [ Z has no modifier parameter, so shift has to be set by hand.
    key.shift = true;
    applyModifier(key, modifier);
    return key;
  }
  if (final >= 'a' && final <= 'd') {  // rxvt: shift+arrows
    static constexpr KeyType kArrows[] = {KeyType::up, KeyType::down, KeyType::right, KeyType::left};
    KeyMsg key = named(kArrows[final - 'a']);
    key.shift = true;
    return key;
  }
  if (const auto type = letterKey(final)) {
    // F1-F4 as CSI letters come as "1;<mod>P"; a bare number other than 1 is a cursor report.
    if (numberAt(numbers, 0, 1) != 1) return std::nullopt;
    KeyMsg key = named(*type);
    applyModifier(key, modifier);
    return key;
  }
  if (final == 'u') return codePointKey(numberAt(numbers, 0, -1), modifier);
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    const long number = numberAt(numbers, 0, -1);
    // Has to come before tildeKey(), which has no entry for 27. In "27;5;9~" the code is 9 and the
    // modifier 5, so the key is ctrl+tab.
    if (number == 27 && final == '~') {  // xterm modifyOtherKeys: 27;<mod>;<code>~
      return codePointKey(numberAt(numbers, 2, -1), modifier);
    }
    const auto type = tildeKey(number);
    if (!type) return std::nullopt;
    KeyMsg key = named(*type);
    applyModifier(key, modifier);
    // Here the final byte carries the modifier: "3^" is ctrl+delete, "7$" is shift+home, and '@'
    // sets both.
    if (final == '^' || final == '@') key.ctrl = true;  // rxvt
    if (final == '$' || final == '@') key.shift = true;
    return key;
  }
  return std::nullopt;
}

std::optional<KeyMsg> ss3Key(char final) {
  switch (final) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'F':
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      // Each letter listed above has an entry in letterKey(), so the optional holds a value; a
      // letter added here needs one there too.
      return named(*letterKey(final));
    case 'M':
      return named(KeyType::enter);  // keypad enter
    default:
      break;
  }
  if (final >= 'a' && final <= 'd') {  // rxvt: ctrl+arrows
    static constexpr KeyType kArrows[] = {KeyType::up, KeyType::down, KeyType::right, KeyType::left};
    KeyMsg key = named(kArrows[final - 'a']);
    key.ctrl = true;
    return key;
  }
  // Keypad digits run from 'p' for 0 to 'y' for 9, so 's' gives "3".
  if (final >= 'p' && final <= 'y')
    return KeyMsg{.runes = std::string(1, static_cast<char>('0' + final - 'p'))};
  switch (final) {  // the rest of the application keypad
    case 'j':
      return KeyMsg{.runes = "*"};
    case 'k':
      return KeyMsg{.runes = "+"};
    case 'm':
      return KeyMsg{.runes = "-"};
    case 'n':
      return KeyMsg{.runes = "."};
    case 'o':
      return KeyMsg{.runes = "/"};
    case 'X':
      return KeyMsg{.runes = "="};
    default:
      return std::nullopt;
  }
}

// Reads ESC and the given text as an alt key, and covers just those bytes. Whatever followed is
// read afresh as typed text, which is how a broken sequence avoids swallowing the keys after it.
Step altOf(std::string_view text) {
  return keyStep(KeyMsg{.runes = std::string(text), .alt = true}, 1 + text.size());
}

Step pasteStep(std::string_view bytes, std::size_t at, bool flush) {
  const std::size_t from = at + kPasteStart.size();
  // What lies before the end marker is not decoded, so an arrow sequence inside a paste stays
  // text.
  const std::size_t end = bytes.find(kPasteEnd, from);
  if (end != std::string_view::npos) {
    return {Step::event, end + kPasteEnd.size() - at, PasteMsg{toValidUtf8(bytes.substr(from, end - from))}};
  }
  // Waiting leaves the start marker unread as well, so the next call comes back here with the
  // longer input. At kMaxPasteBytes of text the paste is delivered even without flush.
  if (!flush && bytes.size() - from < kMaxPasteBytes) return needMoreStep();
  return {Step::event, bytes.size() - at, PasteMsg{toValidUtf8(bytes.substr(from))}};
}

// ESC [ at `at`.
Step csiStep(std::string_view bytes, std::size_t at, bool flush) {
  const std::size_t start = at + 2;
  if (start < bytes.size() && bytes[start] == '[') {  // linux console: ESC [ [ A..E is F1..F5
    if (start + 1 >= bytes.size()) return flush ? altOf("[") : needMoreStep();
    const char letter = bytes[start + 1];
    if (letter >= 'A' && letter <= 'E')
      return keyStep(named(static_cast<KeyType>(static_cast<int>(KeyType::f1) + (letter - 'A'))), 4);
    return altOf("[");
  }
  std::size_t i = start;
  const std::size_t limit = std::min(bytes.size(), at + kMaxCsiBytes);
  while (i < limit && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
  const std::string_view parameters = bytes.substr(start, i - start);
  const bool privateMarker = !parameters.empty() && parameters[0] >= 0x3C;
  while (i < limit && bytes[i] >= 0x20 && bytes[i] <= 0x2F && (privateMarker || bytes[i] != '$')) ++i;
  // Checked before the test for the end of the bytes; otherwise an overlong parameter list would
  // keep asking for more.
  if (i >= at + kMaxCsiBytes) return altOf("[");
  if (i >= bytes.size()) return flush ? altOf("[") : needMoreStep();
  const char final = bytes[i];
  const bool rxvtFinal = final == '$' && !privateMarker;
  if (!rxvtFinal && (final < 0x40 || final > 0x7E)) return altOf("[");
  if (final == '~' && parameters == "200") return pasteStep(bytes, at, flush);
  const std::size_t length = i + 1 - at;
  if (auto key = csiKey(parameters, final)) return keyStep(std::move(*key), length);
  // A well-formed sequence that names no key is skipped whole, so its parameters don't turn up as
  // typed digits.
  return droppedStep(length);
}

// ESC ] at `at`: a reply to a query (the background colour), ended by BEL or ESC \.
Step oscStep(std::string_view bytes, std::size_t at, bool flush) {
  for (std::size_t i = at + 2; i < bytes.size() && i - at <= kMaxOscBytes; ++i) {
    if (bytes[i] == '\a') return droppedStep(i + 1 - at);
    if (bytes[i] == kEsc) {
      if (i + 1 >= bytes.size()) return flush ? altOf("]") : needMoreStep();
      if (bytes[i + 1] == '\\') return droppedStep(i + 2 - at);
      return altOf("]");
    }
  }
  if (bytes.size() - at > kMaxOscBytes || flush) return altOf("]");
  return needMoreStep();
}

Step runeStep(std::string_view bytes, std::size_t at, bool flush) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) {
    if (auto key = controlKey(lead)) return keyStep(std::move(*key), 1);
    return keyStep(KeyMsg{.runes = std::string(1, static_cast<char>(lead))}, 1);
  }
  const Rune rune = decodeRune(bytes, at);
  if (rune.valid) {
    // Drops C1 controls that arrive as valid UTF-8, such as C2 9B for U+009B.
    if (isControl(rune.value)) return droppedStep(rune.size);
    return keyStep(KeyMsg{.runes = std::string(bytes.substr(at, rune.size))}, rune.size);
  }
  // A character cut off at the end of the bytes waits for its other bytes.
  const std::size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  // With enough bytes present the character is bad rather than cut off, so its lead byte alone is
  // dropped. E6 BC needs 3 bytes and has 2, so it goes on to the loop below.
  if (size == 0 || lead > 0xF4 || bytes.size() - at >= size || flush) return droppedStep(1);
  for (std::size_t i = at + 1; i < bytes.size(); ++i) {
    // A byte that can't continue the character proves it will not be completed, so waiting would
    // only hold back the key that follows.
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return droppedStep(1);
  }
  return needMoreStep();
}

// Declared ahead because altStep() and stepAt() call each other.
Step stepAt(std::string_view bytes, std::size_t at, bool flush);

// ESC followed by something other than the start of a sequence: that key with alt held.
Step altStep(std::string_view bytes, std::size_t at, bool flush) {
  const bool sequenceFollows = bytes[at + 1] == kEsc;
  Step next = stepAt(bytes, at + 1, flush);
  if (next.kind == Step::needMore) return next;
  auto* key = std::get_if<KeyMsg>(&next.value);
  const bool nextIsSequence = sequenceFollows && next.length > 1;
  // ESC ESC [ A reads as alt+up with length 3 + 1 = 4. Two bare ESCs stay two esc keys, because
  // the inner one has length 1. In ESC ESC x the inner key already has alt, so the first ESC
  // becomes esc and alt+x is read on the next round.
  if (next.kind == Step::event && key != nullptr && !key->alt && (!sequenceFollows || nextIsSequence)) {
    key->alt = true;
    return keyStep(std::move(*key), next.length + 1);
  }
  return keyStep(named(KeyType::esc), 1);
}

Step stepAt(std::string_view bytes, std::size_t at, bool flush) {
  if (bytes[at] != kEsc) return runeStep(bytes, at, flush);
  // Without flush a lone ESC can't be told from the start of a sequence. This check also ensures
  // that bytes[at + 1] exists for the code below.
  if (at + 1 >= bytes.size()) return flush ? keyStep(named(KeyType::esc), 1) : needMoreStep();
  switch (bytes[at + 1]) {
    case '[':
      return csiStep(bytes, at, flush);
    case 'O':
      if (at + 2 >= bytes.size()) return flush ? altOf("O") : needMoreStep();
      if (auto key = ss3Key(bytes[at + 2])) return keyStep(std::move(*key), 3);
      return altOf("O");
    case ']':
      return oscStep(bytes, at, flush);
    default:
      return altStep(bytes, at, flush);
  }
}

}  // namespace

DecodedInput decodeInput(std::string_view bytes, bool flush) {
  DecodedInput decoded;
  std::size_t at = 0;
  while (at < bytes.size()) {
    Step step = stepAt(bytes, at, flush);
    // Events found before the cut-off part are still returned. With flush set no reader asks for
    // more, so the loop runs to the end of the bytes.
    if (step.kind == Step::needMore) break;
    if (step.kind == Step::event) decoded.events.push_back(std::move(step.value));
    at += step.length;
  }
  decoded.consumed = at;
  return decoded;
}

}  // namespace plovrin::tui::term

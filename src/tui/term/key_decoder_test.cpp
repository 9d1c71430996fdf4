// Key decoding against the bytes real terminals send, and the cases where a terminal's bytes
// and typed text could be confused: cut-off sequences, a lone ESC, alt, invalid UTF-8, pastes.
#include "tui/term/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plovrin::tui::term {
namespace key_decoder_test {

// Each event as text: a key's name, or "paste:" and the pasted text.
std::vector<std::string> namesOf(const DecodedInput& decoded) {
  std::vector<std::string> names;
  for (const auto& event : decoded.events) {
    if (const auto* key = std::get_if<KeyMsg>(&event)) {
      names.push_back(key->name());
    } else {
      // InputEvent has two alternatives, so an event that is not a KeyMsg must be a PasteMsg and
      // std::get can't throw.
      names.push_back("paste:" + std::get<PasteMsg>(event).text);
    }
  }
  return names;
}

// One row of a test table. The terminal text labels a failure, and keys lists the expected
// namesOf() result in order; an empty list means the bytes are read without producing an event.
struct Case {
  const char* terminal;
  // A std::string rather than a C string, because ctrl+space is a zero byte: that row gives its
  // length explicitly, or the text would end before its first character.
  std::string bytes;
  std::vector<std::string> keys;
};

// Each row is a complete input, so it has to decode without flush. Rows for replies end in a plain
// "q" to show that the reader stops at the right byte and the next key survives.
TEST(KeyDecoder, ReadsTheSequencesOfCommonTerminals) {
  const std::vector<Case> cases = {
      {"xterm arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {"up", "down", "right", "left"}},
      {"application cursor mode (SS3)", "\x1bOA\x1bOB\x1bOC\x1bOD", {"up", "down", "right", "left"}},
      {"xterm home/end", "\x1b[H\x1b[F", {"home", "end"}},
      {"SS3 home/end", "\x1bOH\x1bOF", {"home", "end"}},
      {"vt220/tmux home/end", "\x1b[1~\x1b[4~", {"home", "end"}},
      {"rxvt home/end", "\x1b[7~\x1b[8~", {"home", "end"}},
      {"page keys", "\x1b[5~\x1b[6~", {"pgup", "pgdown"}},
      {"insert/delete", "\x1b[2~\x1b[3~", {"insert", "delete"}},
      {"shift+tab", "\x1b[Z", {"shift+tab"}},
      {"xterm ctrl/alt/shift arrows",
       "\x1b[1;5A\x1b[1;3D\x1b[1;2C\x1b[1;6B",
       {"ctrl+up", "alt+left", "shift+right", "ctrl+shift+down"}},
      {"rxvt shift/ctrl arrows", "\x1b[a\x1bOd", {"shift+up", "ctrl+left"}},
      {"rxvt ctrl+delete, shift+home", "\x1b[3^\x1b[7$", {"ctrl+delete", "shift+home"}},
      {"modified delete", "\x1b[3;5~", {"ctrl+delete"}},
      {"F1-F4 (SS3)", "\x1bOP\x1bOQ\x1bOR\x1bOS", {"f1", "f2", "f3", "f4"}},
      {"F1-F4 (rxvt)", "\x1b[11~\x1b[14~", {"f1", "f4"}},
      {"F5-F12", "\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~", {"f5", "f6", "f10", "f11", "f12"}},
      {"ctrl+F1 (xterm)", "\x1b[1;5P", {"ctrl+f1"}},
      {"linux console F1-F5", "\x1b[[A\x1b[[E", {"f1", "f5"}},
      {"keypad enter", "\x1bOM", {"enter"}},
      {"CSI u: shift+enter, ctrl+a", "\x1b[13;2u\x1b[97;5u", {"shift+enter", "ctrl+a"}},
      {"modifyOtherKeys: ctrl+tab", "\x1b[27;5;9~", {"ctrl+tab"}},
      {"enter, tab, backspace", "\r\t\x7f", {"enter", "tab", "backspace"}},
      {"line feed is enter too", "\n", {"enter"}},
      {"ctrl letters",
       std::string("\x01\x03\x08\x17\x1a", 5),
       {"ctrl+a", "ctrl+c", "ctrl+h", "ctrl+w", "ctrl+z"}},
      {"ctrl+space and ctrl+\\", std::string("\x00\x1c", 2), {"ctrl+@", "ctrl+\\"}},
      {"runes one key each", "q? é", {"q", "?", " ", "é"}},
      {"wide and astral runes", "漢😀", {"漢", "😀"}},
      {"alt as an ESC prefix", "\x1bx\x1b\x7f\x1b\r", {"alt+x", "alt+backspace", "alt+enter"}},
      {"alt+ctrl letter", "\x1b\x03", {"alt+ctrl+c"}},
      {"alt+rune", "\x1bé", {"alt+é"}},
      {"ESC before a sequence is alt", "\x1b\x1b[A", {"alt+up"}},
      {"bracketed paste", "\x1b[200~hi\r\nthere\x1b[201~x", {"paste:hi\r\nthere", "x"}},
      {"paste keeps escape bytes as text", "\x1b[200~\x1b[A\x1b[201~", {"paste:\x1b[A"}},
      {"background colour reply is no key", "\x1b]11;rgb:ffff/ffff/ffff\x07q", {"q"}},
      {"reply ended by ST", "\x1b]11;rgb:0/0/0\x1b\\q", {"q"}},
      {"device attributes reply", "\x1b[?62;22cq", {"q"}},
      {"SGR mouse report", "\x1b[<0;10;5Mq", {"q"}},
      {"focus in/out", "\x1b[I\x1b[Oq", {"q"}},
      {"cursor report is no F3", "\x1b[24;80R", {}},
      {"unknown sequence", "\x1b[99~\x1b[1;2y", {}},
      {"invalid UTF-8 is dropped, not the next key", "\xff\xc3q\x80", {"q"}},
      {"C1 control as UTF-8 is dropped", "\xc2\x9bq", {"q"}},
      {"CSI broken by a control is alt+[ and the rest", "\x1b[1\x03", {"alt+[", "1", "ctrl+c"}},
  };
  for (const auto& c : cases) {
    const DecodedInput decoded = decodeInput(c.bytes, false);
    EXPECT_EQ(namesOf(decoded), c.keys) << c.terminal;
    // Catches what the names can't: a row with no keys, such as the cursor report, must still be
    // read to its end and not left waiting.
    EXPECT_EQ(decoded.consumed, c.bytes.size()) << c.terminal;
  }
}

// Each row is decoded twice, first as input that may go on and then with flush. The keys column
// holds the flushed result.
TEST(KeyDecoder, WaitsForTheRestOfACutOffSequence) {
  const std::vector<Case> cases = {
      {"lone ESC", "\x1b", {"esc"}},
      {"CSI without its final byte", "\x1b[1;5", {"alt+[", "1", ";", "5"}},
      {"SS3 prefix", "\x1bO", {"alt+O"}},
      {"half a character", "\xe6\xbc", {}},
      {"paste not yet ended", "\x1b[200~abc", {"paste:abc"}},
      {"unended reply", "\x1b]11;rgb:ff", {"alt+]", "1", "1", ";", "r", "g", "b", ":", "f", "f"}},
  };
  for (const auto& c : cases) {
    // A complete key in front shows that waiting holds back just the cut-off part: "a" is
    // delivered, and consumed stops at 1.
    const std::string before = "a";
    const DecodedInput waiting = decodeInput(before + c.bytes, false);
    EXPECT_EQ(namesOf(waiting), std::vector<std::string>{"a"}) << c.terminal;
    EXPECT_EQ(waiting.consumed, 1u) << c.terminal << ": the cut-off part waits";
    // Once the input has gone quiet, its bytes are read for what they are.
    const DecodedInput flushed = decodeInput(c.bytes, true);
    EXPECT_EQ(namesOf(flushed), c.keys) << c.terminal;
    EXPECT_EQ(flushed.consumed, c.bytes.size()) << c.terminal;
  }
}

TEST(KeyDecoder, ASequenceSplitAcrossReadsIsOneKey) {
  const std::string bytes = "\x1b[1;5A";
  // The sequence has 6 bytes, so cuts 1 to 5 cover each split that leaves both parts non-empty.
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    std::string pending = bytes.substr(0, cut);
    DecodedInput first = decodeInput(pending, false);
    EXPECT_TRUE(first.events.empty()) << cut;
    // Plays the caller's part: remove what was consumed, here nothing, then append the bytes of
    // the next read.
    pending.erase(0, first.consumed);
    pending += bytes.substr(cut);
    EXPECT_EQ(namesOf(decodeInput(pending, false)), std::vector<std::string>{"ctrl+up"}) << cut;
  }
}

TEST(KeyDecoder, AnUnendedPasteIsBoundedAndInvalidBytesAreReplaced) {
  // The text is exactly at the limit, so the "fewer than kMaxPasteBytes" test fails and the paste
  // is delivered although flush is false and no end marker came.
  const std::string huge = "\x1b[200~" + std::string(kMaxPasteBytes, 'x');
  const DecodedInput decoded = decodeInput(huge, false);
  // An ASSERT, since the next line indexes events[0] and must not run on an empty list.
  ASSERT_EQ(decoded.events.size(), 1u);
  EXPECT_EQ(std::get<PasteMsg>(decoded.events[0]).text.size(), kMaxPasteBytes);
  // The 6 bytes of the start marker count as consumed along with the text.
  EXPECT_EQ(decoded.consumed, huge.size());

  // Inside a paste a bad byte is replaced by U+FFFD, whereas outside one it is dropped.
  const DecodedInput bad = decodeInput("\x1b[200~a\xffz\x1b[201~", false);
  EXPECT_EQ(namesOf(bad), std::vector<std::string>{"paste:a\uFFFDz"});
}

TEST(KeyDecoder, AnEndlessParameterListIsTypedText) {
  // 202 bytes in all, well past kMaxCsiBytes, so the reader gives up on the sequence even without
  // flush.
  const std::string bytes = "\x1b[" + std::string(200, '1');
  const DecodedInput decoded = decodeInput(bytes, false);
  EXPECT_EQ(decoded.consumed, bytes.size());
  // alt+[ takes ESC and the bracket, and each of the 200 digits is a key of its own, which makes
  // 201.
  ASSERT_EQ(decoded.events.size(), 201u);
  EXPECT_EQ(std::get<KeyMsg>(decoded.events[0]).name(), "alt+[");
}

}  // namespace key_decoder_test
}  // namespace plovrin::tui::term

// The one-line input: each editing key from a known text and cursor, pastes and typed text
// against the character limit, and what it draws.
#include "tui/term/text_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/term/key_decoder.h"

namespace plovrin::tui::term {
namespace text_input_test {

// A focused input holding `text` with the cursor at `cursor`, after the keys typed as bytes.
TextInput inputAfter(const std::string& text, std::size_t cursor, const std::string& bytes) {
  // The order matters: update ignores keys until the input has focus, and setValue moves the
  // cursor to the end, so setCursor has to come after it.
  TextInput input("search");
  input.focus();
  input.setValue(text);
  input.setCursor(cursor);
  for (const auto& event : decodeInput(bytes, true).events) {
    // An event is a variant; whichever alternative it holds is wrapped in a Msg, as update
    // expects.
    std::visit([&](const auto& value) { input.update(Msg(value)); }, event);
  }
  return input;
}

// One row of the table: `key` is only the label shown on failure, `bytes` is what gets decoded,
// and the last two are the expected text and the cursor in characters.
struct EditCase {
  const char* key;
  std::string bytes;
  std::string value;
  std::size_t cursor;
};

// Position 7 lies between "w" and "ö", so backward deletions take the "w" and end at 6, while
// forward ones start at "ö" and stay at 7. The alt+d bytes are written as two literals because a
// "d" straight after \x1b would be read as another hex digit.
TEST(TextInput, EditingKeysFromTheMiddleOfTwoWords) {
  // "héllo wörld" with the cursor after "héllo w" (7 characters, not bytes).
  const std::vector<EditCase> cases = {
      {"left", "\x1b[D", "héllo wörld", 6},
      {"right", "\x1b[C", "héllo wörld", 8},
      {"home / ctrl+a", "\x1b[H", "héllo wörld", 0},
      {"ctrl+a", "\x01", "héllo wörld", 0},
      {"end / ctrl+e", "\x05", "héllo wörld", 11},
      {"backspace", "\x7f", "héllo örld", 6},
      {"ctrl+h", "\x08", "héllo örld", 6},
      {"delete", "\x1b[3~", "héllo wrld", 7},
      {"ctrl+u", "\x15", "örld", 0},
      {"ctrl+k", "\x0b", "héllo w", 7},
      {"ctrl+w", "\x17", "héllo örld", 6},
      {"alt+backspace", "\x1b\x7f", "héllo örld", 6},
      {"alt+d",
       "\x1b"
       "d",
       "héllo w", 7},
      {"alt+left", "\x1b[1;3D", "héllo wörld", 6},
      {"ctrl+right", "\x1b[1;5C", "héllo wörld", 11},
      {"typed text goes in at the cursor", "Ö!", "héllo wÖ!örld", 9},
      {"control characters are not typed", "\x1b[200~a\tb\r\nc\x1b[201~", "héllo wabcörld", 10},
      {"keys of others change nothing", "\r\x1b[A\x1b", "héllo wörld", 7},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh input, so no edit carries over into the next row.
    const TextInput input = inputAfter("héllo wörld", 7, c.bytes);
    EXPECT_EQ(input.value(), c.value) << c.key;
    EXPECT_EQ(input.cursor(), c.cursor) << c.key;
  }
  // Backspace and left at position 0 must leave the cursor there, not wrap below zero.
  EXPECT_EQ(inputAfter("ab", 0, "\x7f\x1b[D").cursor(), 0u) << "nothing before the start";
  EXPECT_EQ(inputAfter("ab", 2, "\x1b[3~\x1b[C").value(), "ab") << "nothing after the end";
}

TEST(TextInput, KeepsToTheCharacterLimit) {
  TextInput input;
  input.focus();
  // ASCII text, so the byte size checked below equals the number of characters.
  input.setValue(std::string(300, 'x'));
  EXPECT_EQ(input.value().size(), 255u);
  // 250 characters leave room for five. Each "é" is two bytes, so a limit counted in bytes would
  // let in only two of them.
  input.setValue(std::string(250, 'x'));
  input.setCursor(0);
  input.update(Msg(PasteMsg{"ééééééééé"}));
  EXPECT_EQ(input.value(), "ééééé" + std::string(250, 'x'))
      << "what fits of the paste, counted in characters";
  EXPECT_EQ(input.cursor(), 5u);
  // The input is now full at 255, so a typed character is left out and nothing is pushed off the
  // end to make room.
  input.update(Msg(KeyMsg{.runes = "z"}));
  EXPECT_EQ(input.value().find('z'), std::string::npos);
}

TEST(TextInput, TakesOnlyItsOwnMessagesAndOnlyWhenFocused) {
  TextInput input;
  // A new input starts without focus, so even plain text is refused and the value stays empty.
  EXPECT_FALSE(input.update(Msg(KeyMsg{.runes = "a"})));
  EXPECT_EQ(input.value(), "");
  input.focus();
  EXPECT_TRUE(input.update(Msg(KeyMsg{.runes = "a"})));
  EXPECT_TRUE(input.update(Msg(KeyMsg{.type = KeyType::backspace})));
  EXPECT_TRUE(input.update(Msg(KeyMsg{.type = KeyType::backspace}))) << "its key, though nothing is left";
  EXPECT_FALSE(input.update(Msg(KeyMsg{.type = KeyType::enter})));
  // With alt held the "x" is not typed text, and alt+x is none of the editing keys, so it is left
  // to the screen.
  EXPECT_FALSE(input.update(Msg(KeyMsg{.runes = "x", .alt = true})));
  EXPECT_FALSE(input.update(Msg(WindowSizeMsg{80, 24})));
}

TEST(TextInput, DrawsTheCursorAndThePlaceholder) {
  TextInput input("search");
  EXPECT_EQ(input.view(), "\x1b[2msearch\x1b[22m");
  input.focus();
  // With focus, the first placeholder letter becomes the cursor cell and only the rest stays
  // faint.
  EXPECT_EQ(input.view(), "\x1b[7ms\x1b[27m\x1b[2mearch\x1b[22m");
  input.setValue("añb");
  // setValue left the cursor after the "b", so it shows as a reversed blank.
  EXPECT_EQ(input.view(), "añb\x1b[7m \x1b[27m");
  input.setCursor(1);
  // "ñ" is two bytes but one character, and both bytes must sit inside the reversed cell.
  EXPECT_EQ(input.view(), "a\x1b[7mñ\x1b[27mb");
  input.blur();
  EXPECT_EQ(input.view(), "añb");
}

}  // namespace text_input_test
}  // namespace plovrin::tui::term

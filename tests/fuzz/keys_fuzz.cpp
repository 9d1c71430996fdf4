// Terminal input: the bytes are read as keys the way the loop reads them, in two reads cut at a
// point the first byte chooses, then flushed. Every byte is read exactly once (nothing is lost or
// read twice), a flush reads everything, key names are valid UTF-8 without control characters,
// and the keys and pastes fed to a text input keep it within its limit. The same bytes drawn as
// a frame never give a row wider than the window nor a byte that could move the cursor.
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_check.h"
#include "support/unicode.h"
#include "tui/term/key_decoder.h"
#include "tui/term/text_input.h"
#include "tui/term/width.h"

namespace {

using namespace plovrin::tui::term;

bool isValidText(std::string_view text) { return plovrin::toValidUtf8(text) == text; }

void checkKey(const KeyMsg& key) {
  const std::string name = key.name();
  FUZZ_CHECK(!name.empty());
  FUZZ_CHECK(isValidText(name));
  for (const char c : name) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  if (key.type == KeyType::runes) FUZZ_CHECK(plovrin::charCount(key.runes) == 1);
}

void feed(TextInput& input, const DecodedInput& decoded) {
  for (const auto& event : decoded.events) {
    if (const auto* key = std::get_if<KeyMsg>(&event)) {
      checkKey(*key);
      input.update(Msg(*key));
    } else {
      FUZZ_CHECK(isValidText(std::get<PasteMsg>(event).text));
      input.update(Msg(std::get<PasteMsg>(event)));
    }
    FUZZ_CHECK(plovrin::charCount(input.value()) <= 255);
    FUZZ_CHECK(input.cursor() <= plovrin::charCount(input.value()));
    FUZZ_CHECK(isValidText(input.value()));
  }
}

void checkLayout(std::string_view text, std::size_t width) {
  std::string state;
  const LaidOutLine line = layoutLine(text, width, state);
  FUZZ_CHECK(line.width <= width);
  FUZZ_CHECK(visibleWidth(line.bytes) == line.width);
  // What is left is text and SGR alone: no other escape, no control character.
  const std::string plain = stripEscapes(line.bytes);
  for (const char c : plain) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  FUZZ_CHECK(isValidText(plain));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = plovrin::fuzz::textOf(data, size);
  const std::size_t cut = size == 0 ? 0 : static_cast<unsigned char>(bytes[0]) % (size + 1);

  TextInput input("placeholder", 255);
  input.focus();
  std::string pending(bytes.substr(0, cut));
  DecodedInput first = decodeInput(pending, false);
  FUZZ_CHECK(first.consumed <= pending.size());
  feed(input, first);
  pending.erase(0, first.consumed);
  pending += bytes.substr(cut);
  DecodedInput second = decodeInput(pending, false);
  FUZZ_CHECK(second.consumed <= pending.size());
  feed(input, second);
  pending.erase(0, second.consumed);
  DecodedInput flushed = decodeInput(pending, true);
  FUZZ_CHECK(flushed.consumed == pending.size());
  feed(input, flushed);

  checkLayout(bytes, static_cast<std::size_t>(cut % 100));
  checkLayout(input.view(), 80);
  return 0;
}

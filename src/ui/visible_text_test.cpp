// Control characters from the service are made visible; ordinary text, in any script, is not
// touched, even when a character arrives split across writes.
#include "ui/visible_text.h"

#include <gtest/gtest.h>

#include <sstream>

namespace plovrin::ui {
namespace {

TEST(VisibleText, ShowsControlsAndKeepsText) {
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"Past Lives", "Past Lives"},
      {"line one\nline\ttwo", "line one\nline\ttwo"},
      {"été, Ā, 東京, 🎬, €", "été, Ā, 東京, 🎬, €"},
      {"\x1b]0;pwned\x07", "^[]0;pwned^G"},          // window title
      {"\x1b[2J\x1b[H", "^[[2J^[[H"},                // screen clear
      {"\x1b]52;c;aGk=\x1b\\", "^[]52;c;aGk=^[\\"},  // clipboard write
      {"over\rwritten", "over^Mwritten"},
      {"del\x7f", "del^?"},
      {"csi \xc2\x9b"
       "31m",
       "csi ^[[31m"},  // C1 CSI as UTF-8
      {"raw \x9b"
       "31m",
       "raw ^[[31m"},                                      // a stray C1 byte
      {"evil\xe2\x80\xaetxt.exe", "evil<U+202E>txt.exe"},  // right-to-left override
      {"\xe2\x81\xa6x\xe2\x81\xa9", "<U+2066>x<U+2069>"},  // isolates
      {"\xe2\x80\x94 dash", "\xe2\x80\x94 dash"},          // U+2014 is no control
      {"cut \xc3", "cut \xc3"},                            // invalid UTF-8 passes as it is
      {"bad \xc3(", "bad \xc3("},
  };
  for (const auto& c : cases) EXPECT_EQ(visibleText(c.text), c.shown) << c.text;
}

TEST(VisibleTextBuffer, ReadsCharactersSplitAcrossWritesAndHonoursExactMode) {
  std::ostringstream target;
  VisibleTextBuffer buffer(target.rdbuf());
  std::ostream out(&buffer);
  out << "a\xe2"
      << "\x80"
      << "\xae"
      << "b \xc3"
      << "\xa9 \x1b";
  {
    ExactOutput exact(out);
    out << "{\"name\": \"\xe2\x80\xae\"}";
  }
  out << "\x1b" << std::flush;
  EXPECT_EQ(target.str(), "a<U+202E>b é ^[{\"name\": \"\xe2\x80\xae\"}^[");
}

TEST(VisibleTextBuffer, AFailedTargetFailsTheStream) {
  struct Full : std::streambuf {
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
  } full;
  VisibleTextBuffer buffer(&full);
  std::ostream out(&buffer);
  out << "anything" << std::flush;
  EXPECT_FALSE(out);
}

}  // namespace
}  // namespace plovrin::ui

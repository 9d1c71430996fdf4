// Text from the service shown on a terminal. Names, notes and messages come from other people
// and from servers we do not control; written raw, an escape sequence in them could retitle the
// window, clear the screen, write the clipboard (OSC 52) or hide text behind a bidirectional
// override. Everything the plain and -q forms print passes through one step that makes such
// characters visible instead:
//   C0 controls but tab and line break  "^[" for ESC, "^M" for a carriage return ("^" + c + 64)
//   DEL                                 "^?"
//   C1 controls (U+0080..U+009F, or a   "^[[" for CSI: the two-character form ESC + (c - 64)
//     stray byte 0x80..0x9F)
//   bidirectional overrides and         "<U+202E>"
//     isolates (U+202A..U+202E, U+2066..U+2069)
// Everything else, invalid UTF-8 included, passes as it is. JSON output stays exact (the JSON
// form escapes controls itself) and so do bytes saved to stdout: those are written in exact mode.
#pragma once

#include <streambuf>
#include <string>
#include <string_view>

namespace plovrin::ui {

// The text with its control characters made visible.
std::string visibleText(std::string_view text);

// A stream buffer that writes through to another one, making control characters visible unless
// it is in exact mode. A character split across writes is recognised whole; what is held back
// is written at the next flush.
class VisibleTextBuffer : public std::streambuf {
 public:
  explicit VisibleTextBuffer(std::streambuf* target) : target_(target) {}

  // Exact mode writes bytes as they are given (JSON, saved files). Pending bytes are written
  // before the mode changes.
  void setExact(bool exact);
  bool exact() const { return exact_; }
  // The errno of the first write or flush of the target that failed; 0 when none did (or the
  // target said nothing of why).
  int failure() const { return failure_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize count) override;
  int sync() override;

 private:
  bool put(std::string_view bytes);
  bool failed();
  bool take(unsigned char byte);
  bool emitPending();

  std::streambuf* target_;
  bool exact_ = false;
  int failure_ = 0;
  std::string pending_;  // the start of a UTF-8 sequence, shown or passed once it is whole
  std::size_t needed_ = 0;
};

// Puts a VisibleTextBuffer in exact mode for its lifetime.
class ExactOutput {
 public:
  explicit ExactOutput(std::ostream& out);
  ~ExactOutput();
  ExactOutput(const ExactOutput&) = delete;
  ExactOutput& operator=(const ExactOutput&) = delete;

 private:
  VisibleTextBuffer* buffer_;
  bool was_ = false;
};

}  // namespace plovrin::ui

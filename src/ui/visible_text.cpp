/*
 * Shows control and bidirectional control characters in a readable form and passes other text on
 * unchanged. xsputn() sends runs of ordinary bytes straight to target_ and gives the rest to
 * take(), which collects a UTF-8 sequence in pending_ until it has needed_ bytes and then asks
 * shownAs() about it. A sequence may be split between writes, so pending_ lasts from call to call
 * until it is completed, cut short, or released by sync() or setExact(). visibleText() runs a
 * string through the same buffer, and ExactOutput suspends the conversion for its lifetime.
 */
#include "ui/visible_text.h"

#include <cerrno>
#include <ostream>

namespace plovrin::ui {
namespace {

// How a whole UTF-8 sequence (or a single byte) is shown; empty when it passes as it is.
std::string shownAs(std::string_view sequence) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
  if (sequence.size() == 1) {
    unsigned char c = byte(0);
    if (c == '\n' || c == '\t') return {};
    // Caret notation: ESC is 0x1B, and adding 0x40 gives "[", so it shows as "^[".
    if (c < 0x20) return {'^', static_cast<char>(c + 0x40)};
    if (c == 0x7F) return "^?";
    // A C1 control equals ESC and a character 0x40 lower, and is shown that way: 0x9B becomes
    // "^[[".
    if (c >= 0x80 && c <= 0x9F) return {'^', '[', static_cast<char>(c - 0x40)};
    return {};
  }
  // The same C1 controls encoded in UTF-8, where the second byte equals the code point.
  if (sequence.size() == 2 && byte(0) == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F) {
    return {'^', '[', static_cast<char>(byte(1) - 0x40)};
  }
  if (sequence.size() == 3 && byte(0) == 0xE2) {
    const bool embedding = byte(1) == 0x80 && byte(2) >= 0xAA && byte(2) <= 0xAE;  // U+202A..U+202E
    const bool isolate = byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9;    // U+2066..U+2069
    if (embedding || isolate) {
      // The lead byte 0xE2 stands for 0x2000 and each later byte adds six bits: E2 80 AE gives
      // 0x2000 + 0 + 0x2E, shown as "<U+202E>".
      unsigned code = 0x2000u + ((byte(1) & 0x3Fu) << 6) + (byte(2) & 0x3Fu);
      return std::string("<U+") + kHex[(code >> 12) & 0xF] + kHex[(code >> 8) & 0xF] +
             kHex[(code >> 4) & 0xF] + kHex[code & 0xF] + ">";
    }
  }
  return {};
}

// Bytes that need a look: controls, DEL, and everything past ASCII (whose sequences are read
// whole, so that a C1 control or a bidirectional control is told from an ordinary letter).
bool mayNeedShowing(unsigned char c) { return (c < 0x20 && c != '\n' && c != '\t') || c >= 0x7F; }

}  // namespace

std::string visibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  struct StringBuffer : std::streambuf {
    std::string* out;
    std::streamsize xsputn(const char* data, std::streamsize count) override {
      out->append(data, static_cast<std::size_t>(count));
      return count;
    }
    int_type overflow(int_type c) override {
      if (c != traits_type::eof()) out->push_back(static_cast<char>(c));
      return traits_type::not_eof(c);
    }
  } target;
  target.out = &out;
  VisibleTextBuffer buffer(&target);
  buffer.sputn(text.data(), static_cast<std::streamsize>(text.size()));
  // Releases a sequence that the text ends in the middle of, so that its bytes are in the result.
  buffer.pubsync();
  return out;
}

void VisibleTextBuffer::setExact(bool exact) {
  if (exact == exact_) return;
  // Bytes held back under the old mode go out first, which keeps the output in order.
  emitPending();
  exact_ = exact;
}

bool VisibleTextBuffer::put(std::string_view bytes) {
  // Cleared so that failed() cannot record an errno left by an earlier call.
  errno = 0;
  if (target_->sputn(bytes.data(), static_cast<std::streamsize>(bytes.size())) ==
      static_cast<std::streamsize>(bytes.size())) {
    return true;
  }
  return failed();
}

bool VisibleTextBuffer::failed() {
  // The first error is kept; later ones do not replace it.
  if (failure_ == 0) failure_ = errno;
  return false;
}

bool VisibleTextBuffer::emitPending() {
  if (pending_.empty()) return true;
  bool written = put(pending_);
  // Dropped even when the write failed, so the same bytes are not sent twice.
  pending_.clear();
  needed_ = 0;
  return written;
}

bool VisibleTextBuffer::take(unsigned char c) {
  if (!pending_.empty()) {
    if (c >= 0x80 && c <= 0xBF) {
      pending_.push_back(static_cast<char>(c));
      if (pending_.size() < needed_) return true;
      std::string shown = shownAs(pending_);
      bool written = shown.empty() ? put(pending_) : put(shown);
      pending_.clear();
      needed_ = 0;
      return written;
    }
    // Cut short: the bytes so far are no character, and pass as they are.
    if (!emitPending()) return false;
  }
  // Only these bytes can start a longer UTF-8 sequence. Any other byte, a stray continuation byte
  // included, is judged alone below.
  if (c >= 0xC2 && c <= 0xF4) {
    pending_.push_back(static_cast<char>(c));
    needed_ = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return true;
  }
  char byte = static_cast<char>(c);
  std::string shown = shownAs(std::string_view(&byte, 1));
  return shown.empty() ? put(std::string_view(&byte, 1)) : put(shown);
}

std::streamsize VisibleTextBuffer::xsputn(const char* data, std::streamsize count) {
  if (exact_) {
    errno = 0;
    std::streamsize written = target_->sputn(data, count);
    // A short write is recorded, and the caller still learns how many bytes went through.
    if (written != count) failed();
    return written;
  }
  std::streamsize done = 0;
  while (done < count) {
    // Runs of ordinary text go through in one piece.
    std::streamsize plain = done;
    // With a sequence pending, even an ordinary byte must go through take(), which releases the
    // unfinished bytes ahead of it.
    if (pending_.empty()) {
      while (plain < count && !mayNeedShowing(static_cast<unsigned char>(data[plain]))) ++plain;
      if (plain > done) {
        if (!put(std::string_view(data + done, static_cast<std::size_t>(plain - done)))) return done;
        done = plain;
        continue;
      }
    }
    if (!take(static_cast<unsigned char>(data[done]))) return done;
    ++done;
  }
  return done;
}

VisibleTextBuffer::int_type VisibleTextBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  char byte = traits_type::to_char_type(c);
  return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

int VisibleTextBuffer::sync() {
  // Pending bytes must reach the target before it is flushed, or they would miss this flush.
  if (!emitPending()) return -1;
  errno = 0;
  if (target_->pubsync() == 0) return 0;
  failed();
  return -1;
}

// The cast gives null when the stream writes to another kind of buffer, and then both constructor
// and destructor do nothing.
ExactOutput::ExactOutput(std::ostream& out) : buffer_(dynamic_cast<VisibleTextBuffer*>(out.rdbuf())) {
  if (buffer_) {
    // The earlier mode is remembered so that these can nest: when an inner one ends, the output
    // stays exact for the outer one.
    was_ = buffer_->exact();
    buffer_->setExact(true);
  }
}

ExactOutput::~ExactOutput() {
  if (buffer_) buffer_->setExact(was_);
}

}  // namespace plovrin::ui

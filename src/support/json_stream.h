// Reading JSON as it arrives, for replies too large to hold whole. JSONObjectStream is fed the text
// of one JSON object in pieces of any size, as a transport receives them, and hands its members over
// one by one as each is complete; the items of the array members its handler chooses come one at a
// time, so that such an array is never held whole.
//
// It reads what parseJSON reads and refuses what parseJSON refuses: the same values (integers that
// fit 64 bits exact, larger ones as doubles; a member given twice keeps its first place and its last
// value), strict UTF-8, escapes and numbers, a UTF-8 byte order mark skipped at the start, nothing
// but blanks after the object, and nesting no deeper than kMaxJSONDepth. Its messages are its own:
// "invalid JSON at byte 120: unexpected 'x'", "the JSON ends after 4096 bytes, before its end".
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "support/json.h"
#include "support/result.h"

namespace plovrin {

// What JSONObjectStream hands over as an object's members arrive. An error returned by any of these
// stops the reading and is returned unchanged by the feed or finish that called it.
class JSONMemberHandler {
 public:
  virtual ~JSONMemberHandler() = default;
  // Whether the member's items, when its value is an array, are handed over one by one
  // (itemsStart, item..., itemsEnd) instead of the value whole (member).
  virtual bool itemsOf(std::string_view name) = 0;
  // A member read whole.
  virtual Status member(const std::string& name, JSON&& value) = 0;
  // A member whose items follow one by one, then their end.
  virtual Status itemsStart(const std::string& name) = 0;
  virtual Status item(JSON&& value) = 0;
  virtual Status itemsEnd() = 0;
};

class JSONObjectStream {
 public:
  explicit JSONObjectStream(JSONMemberHandler& handler);
  ~JSONObjectStream();
  JSONObjectStream(const JSONObjectStream&) = delete;
  JSONObjectStream& operator=(const JSONObjectStream&) = delete;

  // The next piece of the text. An error is final: every later call returns it again.
  Status feed(std::string_view bytes);
  // The text has ended. Fails when the object has not (a text cut short), and for a text that is
  // not an object: "expected a JSON object, got array" (once the whole text has parsed). An empty
  // text, no byte at all, is no error and hands nothing over.
  Status finish();

  // The bytes fed so far.
  std::size_t bytesRead() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Parses a whole text with the parser of JSONObjectStream: what parseJSON gives, with the stream's
// messages. For tests that hold the two side by side.
Result<JSON> parseJSONText(std::string_view text);

}  // namespace plovrin

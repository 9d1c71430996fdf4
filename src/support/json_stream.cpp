#include "support/json_stream.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace plovrin {

// Not an anonymous namespace: JSONObjectStream::State holds these.
namespace json_stream_detail {

bool jsonBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool jsonDigit(char c) { return c >= '0' && c <= '9'; }

// How a byte is named in a message.
std::string namedByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte > 0x20 && byte < 0x7F) return fmt::format("'{}'", c);
  return fmt::format("byte 0x{:02X}", byte);
}

// How a value's reading ended.
enum class Read {
  done,    // the value is whole
  more,    // the text ran out before the value ended (only when the text may go on)
  failed,  // the text is not JSON; the reader says why and where
};

// Reads one JSON value from a run of text, building it as nlohmann's parser would. Arrays and
// objects are read without recursion, so that the depth limit, not the stack, bounds them.
class JSONValueReader {
 public:
  // `whole`: the text ends at `end` (running out is an error); otherwise it may go on, and running
  // out answers Read::more. `depth`: how deep the value starts (the arrays and objects around it).
  Read read(const char*& p, const char* end, bool whole, int depth, JSON& out) {
    p_ = p;
    end_ = end;
    whole_ = whole;
    const Read result = value(out, depth);
    p = p_;
    return result;
  }

  // Where and what went wrong, after Read::failed.
  const char* failedAt() const { return failedAt_; }
  const std::string& problem() const { return problem_; }
  bool tooDeep() const { return tooDeep_; }

 private:
  Read fail(const char* at, std::string problem) {
    failedAt_ = at;
    problem_ = std::move(problem);
    tooDeep_ = false;
    return Read::failed;
  }
  Read ranOut() { return whole_ ? fail(end_, "unexpected end") : Read::more; }
  Read unexpected(const char* at) { return fail(at, "unexpected " + namedByte(*at)); }

  bool skipBlanks() {
    while (p_ < end_ && jsonBlank(*p_)) ++p_;
    return p_ < end_;
  }

  Read value(JSON& out, int depth) {
    // The arrays and objects being filled, innermost last; each is the last member of the one before
    // it, so none of them moves while it is open.
    open_.clear();
    JSON* slot = &out;
    std::string key;
    for (;;) {
      // A value goes into *slot.
      if (!skipBlanks()) return ranOut();
      const char c = *p_;
      bool opened = false;
      if (c == '{' || c == '[') {
        if (++depth > kMaxJSONDepth) {
          fail(p_, nestedTooDeepError().message());
          tooDeep_ = true;
          return Read::failed;
        }
        *slot = c == '{' ? JSON(JSON::value_t::object) : JSON(JSON::value_t::array);
        open_.push_back(slot);
        ++p_;
        if (!skipBlanks()) return ranOut();
        const char close = c == '{' ? '}' : ']';
        if (*p_ == close) {
          ++p_;
          open_.pop_back();
          --depth;
        } else {
          opened = true;
          if (c == '{') {
            if (Read r = memberName(key); r != Read::done) return r;
            slot = &memberSlot(*open_.back(), std::move(key));
          } else {
            slot = &open_.back()->get_ref<JSON::array_t&>().emplace_back();
          }
        }
      } else if (c == '"') {
        std::string text;
        if (Read r = string(text); r != Read::done) return r;
        *slot = std::move(text);
      } else if (c == 't') {
        if (Read r = literal("true"); r != Read::done) return r;
        *slot = true;
      } else if (c == 'f') {
        if (Read r = literal("false"); r != Read::done) return r;
        *slot = false;
      } else if (c == 'n') {
        if (Read r = literal("null"); r != Read::done) return r;
        *slot = nullptr;
      } else if (c == '-' || jsonDigit(c)) {
        if (Read r = number(*slot); r != Read::done) return r;
      } else {
        return unexpected(p_);
      }
      if (opened) continue;
      // The value is whole: close what it ends, or go on to the next member or item.
      for (;;) {
        if (open_.empty()) return Read::done;
        if (!skipBlanks()) return ranOut();
        JSON& container = *open_.back();
        const bool object = container.is_object();
        if (*p_ == ',') {
          ++p_;
          if (object) {
            if (!skipBlanks()) return ranOut();
            if (Read r = memberName(key); r != Read::done) return r;
            slot = &memberSlot(container, std::move(key));
          } else {
            slot = &container.get_ref<JSON::array_t&>().emplace_back();
          }
          break;
        }
        if (*p_ != (object ? '}' : ']')) return unexpected(p_);
        ++p_;
        open_.pop_back();
        --depth;
      }
    }
  }

  // A member's name and its colon, from the opening quote.
  Read memberName(std::string& key) {
    if (*p_ != '"') return unexpected(p_);
    if (Read r = string(key); r != Read::done) return r;
    if (!skipBlanks()) return ranOut();
    if (*p_ != ':') return unexpected(p_);
    ++p_;
    return Read::done;
  }

  // The member of that name, emptied, or a new one at the end: a name given twice keeps its first
  // place and takes the last value, as nlohmann's ordered objects do.
  static JSON& memberSlot(JSON& object, std::string&& key) {
    auto& members = object.get_ref<JSON::object_t&>();
    for (auto& member : members) {
      if (member.first == key) {
        member.second = nullptr;
        return member.second;
      }
    }
    return members.emplace_back(std::move(key), nullptr).second;
  }

  Read literal(std::string_view word) {
    const auto left = static_cast<std::size_t>(end_ - p_);
    const std::size_t compared = std::min(left, word.size());
    for (std::size_t i = 0; i < compared; ++i) {
      if (p_[i] != word[i]) return fail(p_ + i, "invalid literal");
    }
    if (left < word.size()) return ranOut();
    p_ += word.size();
    return Read::done;
  }

  Read number(JSON& out) {
    const char* start = p_;
    const char* q = p_;
    if (*q == '-') ++q;
    if (q == end_) return ranOut();
    if (*q == '0') {
      ++q;
    } else if (jsonDigit(*q)) {
      while (q < end_ && jsonDigit(*q)) ++q;
    } else {
      return fail(q, "invalid number: a digit must follow '-'");
    }
    bool integral = true;
    if (q < end_ && *q == '.') {
      integral = false;
      ++q;
      if (q == end_) return ranOut();
      if (!jsonDigit(*q)) return fail(q, "invalid number: a digit must follow '.'");
      while (q < end_ && jsonDigit(*q)) ++q;
    }
    if (q < end_ && (*q == 'e' || *q == 'E')) {
      integral = false;
      ++q;
      if (q < end_ && (*q == '+' || *q == '-')) ++q;
      if (q == end_) return ranOut();
      if (!jsonDigit(*q)) return fail(q, "invalid number: a digit must follow the exponent");
      while (q < end_ && jsonDigit(*q)) ++q;
    }
    // The number may go on in the next piece.
    if (q == end_ && !whole_) return Read::more;
    p_ = q;
    if (integral) {
      // As nlohmann's: signed when negative, unsigned otherwise, a double when it does not fit.
      if (*start == '-') {
        std::int64_t signedValue = 0;
        if (auto [at, problem] = std::from_chars(start, q, signedValue); problem == std::errc() && at == q) {
          out = signedValue;
          return Read::done;
        }
      } else {
        std::uint64_t unsignedValue = 0;
        if (auto [at, problem] = std::from_chars(start, q, unsignedValue);
            problem == std::errc() && at == q) {
          out = unsignedValue;
          return Read::done;
        }
      }
    }
    double number = 0;
    auto [at, problem] = std::from_chars(start, q, number);
    if (problem == std::errc::result_out_of_range) {
      // Too large or too small for a double: what strtod makes of it decides (an infinity is refused
      // below, a value too small becomes zero).
      const std::string text(start, q);
      number = std::strtod(text.c_str(), nullptr);
    } else if (problem != std::errc() || at != q) {
      return fail(start, "invalid number");
    }
    if (!std::isfinite(number))
      return fail(start, fmt::format("number overflow parsing '{}'", std::string_view(start, q - start)));
    out = number;
    return Read::done;
  }

  static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hex digits after "\u" at q; -1 when they are not.
  static int codeUnit(const char* q) {
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hexValue(q[i]);
      if (digit < 0) return -1;
      unit = unit * 16 + digit;
    }
    return unit;
  }

  static void appendUtf8(std::string& out, std::uint32_t point) {
    if (point < 0x80) {
      out += static_cast<char>(point);
    } else if (point < 0x800) {
      out += static_cast<char>(0xC0 | (point >> 6));
      out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      out += static_cast<char>(0xE0 | (point >> 12));
      out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (point >> 18));
      out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (point & 0x3F));
    }
  }

  // The length of the well-formed UTF-8 sequence at q (RFC 3629, as nlohmann's lexer takes it): 0
  // when it is not one, -1 when the text ends inside it.
  int utf8Length(const char* q) const {
    const auto first = static_cast<unsigned char>(*q);
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (first >= 0xC2 && first <= 0xDF) {
      length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
      length = 3;
      if (first == 0xE0) low = 0xA0;
      if (first == 0xED) high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
      length = 4;
      if (first == 0xF0) low = 0x90;
      if (first == 0xF4) high = 0x8F;
    } else {
      return 0;
    }
    for (int i = 1; i < length; ++i) {
      if (q + i == end_) return -1;
      const auto byte = static_cast<unsigned char>(q[i]);
      if (i == 1 ? (byte < low || byte > high) : (byte < 0x80 || byte > 0xBF)) return 0;
    }
    return length;
  }

  // A string from its opening quote.
  Read string(std::string& out) {
    out.clear();
    const char* q = p_ + 1;
    for (;;) {
      const char* run = q;
      while (q < end_) {
        const auto byte = static_cast<unsigned char>(*q);
        if (byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80) break;
        ++q;
      }
      out.append(run, q);
      if (q == end_) return ranOut();
      const auto byte = static_cast<unsigned char>(*q);
      if (byte == '"') {
        p_ = q + 1;
        return Read::done;
      }
      if (byte < 0x20) {
        return fail(q, fmt::format("invalid string: control character U+{:04X} must be escaped", byte));
      }
      if (byte >= 0x80) {
        const int length = utf8Length(q);
        if (length < 0) return ranOut();
        if (length == 0) return fail(q, "invalid string: ill-formed UTF-8 byte");
        out.append(q, static_cast<std::size_t>(length));
        q += length;
        continue;
      }
      // An escape.
      if (end_ - q < 2) return ranOut();
      switch (q[1]) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          if (end_ - q < 6) {
            for (const char* h = q + 2; h < end_; ++h) {
              if (hexValue(*h) < 0) return fail(q, "invalid string: '\\u' must be followed by 4 hex digits");
            }
            return ranOut();
          }
          const int unit = codeUnit(q + 2);
          if (unit < 0) return fail(q, "invalid string: '\\u' must be followed by 4 hex digits");
          std::uint32_t point = static_cast<std::uint32_t>(unit);
          if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return fail(q, "invalid string: a low surrogate U+DC00..U+DFFF must follow a high surrogate");
          }
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            const char* next = q + 6;
            const auto left = end_ - next;
            if (left < 6) {
              const char expected[] = {'\\', 'u'};
              for (std::ptrdiff_t i = 0; i < left && i < 2; ++i) {
                if (next[i] != expected[i])
                  return fail(q, "invalid string: a high surrogate must be followed by a low one");
              }
              for (std::ptrdiff_t i = 2; i < left; ++i) {
                if (hexValue(next[i]) < 0)
                  return fail(q, "invalid string: a high surrogate must be followed by a low one");
              }
              return ranOut();
            }
            const int low = next[0] == '\\' && next[1] == 'u' ? codeUnit(next + 2) : -1;
            if (low < 0xDC00 || low > 0xDFFF) {
              return fail(q, "invalid string: a high surrogate must be followed by a low one");
            }
            point = 0x10000 + ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) +
                    (static_cast<std::uint32_t>(low) - 0xDC00);
            q += 6;
          }
          appendUtf8(out, point);
          q += 6;
          continue;
        }
        default:
          return fail(q, "invalid string: forbidden character after backslash");
      }
      q += 2;
    }
  }

  const char* p_ = nullptr;
  const char* end_ = nullptr;
  bool whole_ = false;
  std::vector<JSON*> open_;
  const char* failedAt_ = nullptr;
  std::string problem_;
  bool tooDeep_ = false;
};

// Finds where a value that began in an earlier piece ends, piece by piece, without reading it: the
// brackets outside strings for arrays and objects, the closing quote for a string, the first byte
// that cannot go on a number or a literal for those.
class JSONValueEnd {
 public:
  // Starts at the value's first byte; `depth`: the arrays and objects around it.
  void start(char first, int depth) {
    depth_ = 0;
    outer_ = depth;
    inString_ = false;
    escaped_ = false;
    scalar_ = first != '"' && first != '{' && first != '[';
    complete_ = false;
    tooDeep_ = false;
  }

  // Looks at the bytes from p; gives how many belong to the value (for a number or a literal, the
  // byte that ends it does not).
  std::size_t scan(const char* p, const char* end) {
    const char* q = p;
    while (q < end && !complete_) {
      const char c = *q;
      if (scalar_) {
        const bool goesOn = jsonDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' ||
                            c == '-' || c == '.';
        if (!goesOn) {
          complete_ = true;
          break;
        }
        ++q;
        continue;
      }
      if (inString_) {
        if (escaped_) {
          escaped_ = false;
        } else if (c == '\\') {
          escaped_ = true;
        } else if (c == '"') {
          inString_ = false;
          if (depth_ == 0) complete_ = true;
        }
        ++q;
        continue;
      }
      if (c == '"') {
        inString_ = true;
      } else if (c == '{' || c == '[') {
        if (++depth_ + outer_ > kMaxJSONDepth) {
          tooDeep_ = true;
          complete_ = true;
        }
      } else if (c == '}' || c == ']') {
        if (--depth_ <= 0) complete_ = true;
      }
      ++q;
    }
    return static_cast<std::size_t>(q - p);
  }

  bool complete() const { return complete_; }
  bool tooDeep() const { return tooDeep_; }

 private:
  int depth_ = 0;
  int outer_ = 0;
  bool inString_ = false;
  bool escaped_ = false;
  bool scalar_ = false;
  bool complete_ = false;
  bool tooDeep_ = false;
};

// Where the reading of the object stands: what the next bytes must be.
enum class Expect {
  start,        // the byte order mark, blanks, then "{"
  firstName,    // a member's name or "}"
  name,         // a member's name (after ",")
  colon,        // ":"
  value,        // the member's value
  afterMember,  // "," or "}"
  firstItem,    // an item or "]"
  item,         // an item (after ",")
  afterItem,    // "," or "]"
  end,          // blanks only
  notObject,    // the text is not an object: it is kept whole for finish
};

}  // namespace json_stream_detail

struct JSONObjectStream::State {
  using Expect = json_stream_detail::Expect;
  using Read = json_stream_detail::Read;

  explicit State(JSONMemberHandler& handler) : handler(handler) {}

  JSONMemberHandler& handler;
  Expect expect = Expect::start;
  std::size_t read = 0;     // bytes fed before the current piece
  std::size_t bomSeen = 0;  // bytes of a byte order mark at the start
  bool bomChecked = false;
  std::string name;  // the member being read
  std::optional<Error> failure;

  // A value that began in an earlier piece: its bytes so far, what it is for, where it began.
  std::string pending;
  Expect pendingFor = Expect::start;
  std::size_t pendingAt = 0;
  json_stream_detail::JSONValueEnd pendingEnd;

  json_stream_detail::JSONValueReader reader;

  Status fail(Error error) {
    failure = std::move(error);
    return *failure;
  }
  Status failAt(std::size_t at, const std::string& problem) {
    return fail(errorf("invalid JSON at byte {}: {}", at, problem));
  }
  Status readerFailed(std::size_t offsetOfText, const char* text) {
    if (reader.tooDeep()) return fail(nestedTooDeepError());
    return failAt(offsetOfText + static_cast<std::size_t>(reader.failedAt() - text), reader.problem());
  }

  static int depthOf(Expect what) { return what == Expect::item || what == Expect::firstItem ? 2 : 1; }

  // A whole value, for what it was read.
  Status take(Expect what, JSON&& value) {
    switch (what) {
      case Expect::firstName:
      case Expect::name:
        name = std::move(value.get_ref<std::string&>());
        expect = Expect::colon;
        return ok();
      case Expect::value:
        expect = Expect::afterMember;
        return handler.member(name, std::move(value));
      default:  // an item
        expect = Expect::afterItem;
        return handler.item(std::move(value));
    }
  }

  // Reads the value that starts at p for `what`; keeps its beginning when the piece ends first.
  Status startValue(Expect what, const char*& p, const char* end, const char* piece) {
    const char* begin = p;
    JSON value;
    switch (reader.read(p, end, false, depthOf(what), value)) {
      case Read::done:
        return take(what, std::move(value));
      case Read::failed:
        return readerFailed(read, piece);
      case Read::more:
        break;
    }
    pending.assign(begin, end);
    pendingFor = what;
    pendingAt = read + static_cast<std::size_t>(begin - piece);
    pendingEnd.start(*begin, depthOf(what));
    pendingEnd.scan(pending.data(), pending.data() + pending.size());
    p = end;
    if (pendingEnd.tooDeep()) return fail(nestedTooDeepError());
    // A value the scan takes as whole though the reader wanted more is not JSON: the reader says so.
    if (pendingEnd.complete()) return settlePending();
    return ok();
  }

  // Reads the kept value, now whole.
  Status settlePending() {
    std::string text = std::move(pending);
    pending.clear();
    const char* p = text.data();
    const char* end = p + text.size();
    JSON value;
    if (reader.read(p, end, true, depthOf(pendingFor), value) != Read::done) {
      return readerFailed(pendingAt, text.data());
    }
    if (p != end)
      return failAt(pendingAt + static_cast<std::size_t>(p - text.data()),
                    "unexpected " + json_stream_detail::namedByte(*p));
    return take(pendingFor, std::move(value));
  }

  Status feed(std::string_view bytes) {
    if (failure) return *failure;
    auto fed = feedPiece(bytes);
    if (!fed && !failure) failure = fed.error();
    return fed;
  }

  Status finish() {
    if (failure) return *failure;
    auto finished = finishText();
    if (!finished && !failure) failure = finished.error();
    return finished;
  }

  Status feedPiece(std::string_view bytes) {
    const char* piece = bytes.data();
    const char* p = piece;
    const char* end = p + bytes.size();
    if (expect == Expect::notObject) {
      pending.append(p, end);
      read += bytes.size();
      return ok();
    }
    if (!pending.empty()) {
      const std::size_t taken = pendingEnd.scan(p, end);
      pending.append(p, taken);
      p += taken;
      if (pendingEnd.tooDeep()) return fail(nestedTooDeepError());
      if (!pendingEnd.complete()) {
        read += bytes.size();
        return ok();
      }
      PLOVRIN_CHECK(settlePending());
    }
    while (p < end) {
      if (expect == Expect::start && !bomChecked) {
        // A byte order mark, whole, may come first.
        static constexpr char kBom[] = "\xEF\xBB\xBF";
        if (bomSeen == 0 && *p != kBom[0]) {
          bomChecked = true;
        } else if (*p == kBom[bomSeen]) {
          ++p;
          bomChecked = ++bomSeen == 3;
          continue;
        } else {
          return failAt(bomSeen, "invalid byte order mark");
        }
      }
      if (json_stream_detail::jsonBlank(*p)) {
        ++p;
        continue;
      }
      const char c = *p;
      const std::size_t at = read + static_cast<std::size_t>(p - piece);
      switch (expect) {
        case Expect::start:
          if (c != '{') {
            // Not an object: read whole at the end, so that what it is can be told.
            expect = Expect::notObject;
            pending.assign(p, end);
            pendingAt = at;
            read += bytes.size();
            return ok();
          }
          ++p;
          expect = Expect::firstName;
          break;
        case Expect::firstName:
        case Expect::name:
          if (c == '}' && expect == Expect::firstName) {
            ++p;
            expect = Expect::end;
            break;
          }
          if (c != '"') return failAt(at, "unexpected " + json_stream_detail::namedByte(c));
          PLOVRIN_CHECK(startValue(expect, p, end, piece));
          break;
        case Expect::colon:
          if (c != ':') return failAt(at, "unexpected " + json_stream_detail::namedByte(c));
          ++p;
          expect = Expect::value;
          break;
        case Expect::value:
          if (c == '[' && handler.itemsOf(name)) {
            ++p;
            expect = Expect::firstItem;
            PLOVRIN_CHECK(handler.itemsStart(name));
            break;
          }
          PLOVRIN_CHECK(startValue(Expect::value, p, end, piece));
          break;
        case Expect::afterMember:
          if (c == ',') {
            expect = Expect::name;
          } else if (c == '}') {
            expect = Expect::end;
          } else {
            return failAt(at, "unexpected " + json_stream_detail::namedByte(c));
          }
          ++p;
          break;
        case Expect::firstItem:
          if (c == ']') {
            ++p;
            expect = Expect::afterMember;
            PLOVRIN_CHECK(handler.itemsEnd());
            break;
          }
          [[fallthrough]];
        case Expect::item:
          PLOVRIN_CHECK(startValue(Expect::item, p, end, piece));
          break;
        case Expect::afterItem:
          if (c == ',') {
            expect = Expect::item;
            ++p;
          } else if (c == ']') {
            expect = Expect::afterMember;
            ++p;
            PLOVRIN_CHECK(handler.itemsEnd());
          } else {
            return failAt(at, "unexpected " + json_stream_detail::namedByte(c));
          }
          break;
        case Expect::end:
          return failAt(at, "unexpected " + json_stream_detail::namedByte(c) + " after the end of the JSON");
        case Expect::notObject:
          break;  // handled above
      }
    }
    read += bytes.size();
    return ok();
  }

  Status finishText() {
    if (expect == Expect::notObject) {
      const char* p = pending.data();
      const char* end = p + pending.size();
      JSON value;
      if (reader.read(p, end, true, 0, value) != Read::done) return readerFailed(pendingAt, pending.data());
      while (p < end && json_stream_detail::jsonBlank(*p)) ++p;
      if (p != end) {
        return failAt(pendingAt + static_cast<std::size_t>(p - pending.data()),
                      "unexpected " + json_stream_detail::namedByte(*p) + " after the end of the JSON");
      }
      return fail(errorf("expected a JSON object, got {}", value.type_name()));
    }
    if (expect == Expect::end || read == 0) return ok();
    if (!pending.empty() && pendingEnd.complete()) return settlePending();
    return fail(errorf("the JSON ends after {} bytes, before its end", read));
  }
};

JSONObjectStream::JSONObjectStream(JSONMemberHandler& handler) : state_(std::make_unique<State>(handler)) {}

JSONObjectStream::~JSONObjectStream() = default;

Status JSONObjectStream::feed(std::string_view bytes) { return state_->feed(bytes); }

Status JSONObjectStream::finish() { return state_->finish(); }

std::size_t JSONObjectStream::bytesRead() const { return state_->read; }

Result<JSON> parseJSONText(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") p += 3;
  json_stream_detail::JSONValueReader reader;
  JSON value;
  if (reader.read(p, end, true, 0, value) != json_stream_detail::Read::done) {
    if (reader.tooDeep()) return nestedTooDeepError();
    return errorf("invalid JSON at byte {}: {}", reader.failedAt() - text.data(), reader.problem());
  }
  while (p < end && json_stream_detail::jsonBlank(*p)) ++p;
  if (p != end) {
    return errorf("invalid JSON at byte {}: unexpected {} after the end of the JSON", p - text.data(),
                  json_stream_detail::namedByte(*p));
  }
  return value;
}

}  // namespace plovrin

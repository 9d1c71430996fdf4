/*
 * Reads single JSON values into C++ types and builds errors that tell where in a value they arose.
 * A reader that fails returns an error with an empty path; on the way out, atMember and atIndex
 * each put one step in front of it. A null makes the readers succeed and leave the target as it
 * was, so a default set beforehand survives. The shared value behind RawJSON is handled here too.
 */
#include "support/record_codec.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <utility>

#include "support/unicode.h"

namespace plovrin {

// A JSON null passed in is stored like any other value, so the result is present and not absent.
RawJSON::RawJSON(JSON value) : value_(std::make_shared<const JSON>(std::move(value))) {}

const JSON& RawJSON::value() const {
  // One static null serves all absent values, so the returned reference does not dangle.
  static const JSON null;
  return value_ ? *value_ : null;
}

bool operator==(const RawJSON& a, const RawJSON& b) {
  // An absent value equals only another absent one, not a present null, although value() gives
  // null for both.
  if (a.absent() || b.absent()) return a.absent() == b.absent();
  // Copies share their pointer, which spares them the deep comparison.
  return a.value_ == b.value_ || *a.value_ == *b.value_;
}

namespace json_codec {

namespace {

Error decodeError(std::string path, std::string what) {
  // The message must be put together first, because both parts are moved into the detail on the
  // next line.
  std::string message = path.empty() ? what : path + ": " + what;
  return Error(std::move(message), std::make_shared<JSONDecodeError>(std::move(path), std::move(what)));
}

// Puts `step` ("name" or "[3]") in front of the error's path.
Error prefixPath(const Error& err, std::string step) {
  const auto* detail = dynamic_cast<const JSONDecodeError*>(err.detail());
  // An error from elsewhere has no path yet: its whole message becomes the problem and the step
  // its path.
  if (detail == nullptr) return decodeError(std::move(step), err.message());
  if (!detail->path.empty()) {
    // A dot goes before a name but not before an index: "score" becomes "[2].score" under index 2,
    // then "ratings[2].score" under the member ratings.
    if (detail->path.front() != '[') step += '.';
    step += detail->path;
  }
  return decodeError(std::move(step), detail->problem);
}

// The value as compact JSON, cut short when long: errors quote what they could not read.
std::string quote(const JSON& value) {
  constexpr std::size_t kLimit = 60;
  // Invalid UTF-8 is replaced, since dump would otherwise throw while an error is being built.
  std::string text = value.dump(-1, ' ', false, JSON::error_handler_t::replace);
  // 57 characters and three dots make up the limit of 60.
  if (charCount(text) > kLimit) text = std::string(firstChars(text, kLimit - 3)) + "...";
  return text;
}

Error notANumber(const JSON& value) { return problem("not a number: " + quote(value)); }

// A number written as text, as strconv would read it: an optional sign, decimal digits with an
// optional fraction and exponent. Not a number when anything is left over or it is not finite.
std::optional<double> parseDouble(std::string_view text) {
  // from_chars takes a minus but no plus, so the plus is removed by hand, and "+-1" has to be
  // refused separately.
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
  double number = 0;
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), number, std::chars_format::general);
  // The pointer check refuses leftovers as in "12x". from_chars also reads "inf" and "nan", which
  // the last check turns away.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(number)) {
    return std::nullopt;
  }
  return number;
}

// Reads a whole number into out. Integral values stay exact; doubles and texts must hold a
// whole number within [min, max].
template <class Integer>
Status readInteger(const JSON& in, Integer& out, Integer min, Integer max) {
  const auto inRange = [&](auto number) -> Status {
    // These comparisons go by the mathematical value across signed and unsigned types. With a
    // plain <, -1 would turn into a huge unsigned number. The target is written only once the
    // range holds.
    if (std::cmp_less(number, min) || std::cmp_greater(number, max))
      return problem("number out of range: " + quote(in));
    out = static_cast<Integer>(number);
    return ok();
  };
  const auto fromDouble = [&](double number) -> Status {
    // NaN fails here because it is unequal to itself; infinity passes and is caught by the range
    // check below.
    if (number != std::trunc(number)) return problem("not a whole number: " + quote(in));
    // 2^63 and 2^64 are exact doubles; beyond them no integer type here reaches.
    if (number < -9223372036854775808.0 || number >= 18446744073709551616.0) {
      return problem("number out of range: " + quote(in));
    }
    // The range was checked first because converting a double that doesn't fit is undefined. Going
    // through the unsigned type keeps values from 2^63 up to 2^64 readable.
    if (number < 0) return inRange(static_cast<std::int64_t>(number));
    return inRange(static_cast<std::uint64_t>(number));
  };
  switch (in.type()) {
    case JSON::value_t::null:
      return ok();
    case JSON::value_t::number_integer:
      return inRange(in.get<std::int64_t>());
    case JSON::value_t::number_unsigned:
      return inRange(in.get<std::uint64_t>());
    case JSON::value_t::number_float:
      return fromDouble(in.get<double>());
    case JSON::value_t::string: {
      std::string_view text = in.get_ref<const std::string&>();
      // An empty text counts as 0, which must still lie within the range.
      if (text.empty()) return inRange(0);
      // Whole numbers are read exactly; anything else as a double that must be whole.
      std::string_view digits = text;
      const bool plus = digits.front() == '+';
      if (plus) digits.remove_prefix(1);
      if (!digits.empty() && !(plus && digits.front() == '-')) {
        Integer number{};
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // Only a text used up entirely is settled here. "1e3" stops at the "e" and is read below
        // as the double 1000; "-5" for an unsigned target matches nothing here and ends below as
        // out of range.
        if (result.ptr == digits.data() + digits.size()) {
          if (result.ec == std::errc()) return inRange(number);
          // Too many digits is reported at once, since reading them as a double would round them.
          if (result.ec == std::errc::result_out_of_range)
            return problem("number out of range: " + quote(in));
        }
      }
      if (const auto parsed = parseDouble(text)) return fromDouble(*parsed);
      return notANumber(in);
    }
    default:
      return notANumber(in);
  }
}

}  // namespace

Error problem(std::string what) { return decodeError("", std::move(what)); }

Error atMember(const Error& err, std::string_view name) { return prefixPath(err, std::string(name)); }

Error atIndex(const Error& err, std::size_t index) {
  return prefixPath(err, "[" + std::to_string(index) + "]");
}

std::string kindOf(const JSON& value) {
  switch (value.type()) {
    case JSON::value_t::null:
      return "null";
    case JSON::value_t::boolean:
      // Booleans are named by their value, giving "expected a string, got true".
      return value.get<bool>() ? "true" : "false";
    case JSON::value_t::number_integer:
    case JSON::value_t::number_unsigned:
    case JSON::value_t::number_float:
      return "a number";
    case JSON::value_t::string:
      return "a string";
    case JSON::value_t::array:
      return "a list";
    case JSON::value_t::object:
      return "an object";
    default:
      return "an unreadable value";
  }
}

const JSON* findMember(const JSON::object_t& object, std::string_view name) {
  // Scans in order and returns the first match. The pointer leads into the object and is good only
  // while the object stays unchanged.
  for (const auto& [key, value] : object) {
    if (key == name) return &value;
  }
  return nullptr;
}

Status readString(const JSON& in, std::string& out) {
  if (in.is_string()) {
    out = in.get_ref<const std::string&>();
    return ok();
  }
  if (in.is_null()) return ok();
  return problem("expected a string, got " + kindOf(in));
}

Status readBool(const JSON& in, bool& out) {
  if (in.is_boolean()) {
    out = in.get<bool>();
    return ok();
  }
  if (in.is_null()) return ok();
  return problem("expected true or false, got " + kindOf(in));
}

Status readDouble(const JSON& in, double& out) {
  if (in.is_number()) {
    // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    out = in.get<double>();
    return ok();
  }
  if (in.is_null()) return ok();
  if (in.is_string()) {
    const std::string& text = in.get_ref<const std::string&>();
    if (text.empty()) {
      out = 0;
      return ok();
    }
    if (const auto number = parseDouble(text)) {
      out = *number;
      return ok();
    }
  }
  return notANumber(in);
}

Status readSigned(const JSON& in, std::int64_t& out, std::int64_t min, std::int64_t max) {
  return readInteger(in, out, min, max);
}

Status readUnsigned(const JSON& in, std::uint64_t& out, std::uint64_t max) {
  // The type is spelled out because the literal 0 would be deduced as int and clash with the other
  // arguments.
  return readInteger<std::uint64_t>(in, out, 0, max);
}

}  // namespace json_codec
}  // namespace plovrin

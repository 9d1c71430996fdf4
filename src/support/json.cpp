/*
 * Writes JSON values as indented text and parses text into values, under one nesting limit.
 * jsonForm and appendJSONForm both go through appendValue, which recurses into arrays and objects
 * and hands strings and numbers to the append helpers; all of them add to the end of the caller's
 * string. The recursion checks no depth itself, so parseJSON measures the raw text before parsing,
 * and values built elsewhere have to pass nestedTooDeep before they are written.
 */
#include "support/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "support/unicode.h"

namespace plovrin {

namespace {

void appendIndent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

// Copies runs of unchanged bytes in one append and breaks a run only where a byte has to be
// replaced. For a"b the quote flushes a, writes the escape, and a new run starts at b.
void appendString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // start of the run of bytes copied unchanged
  const auto flush = [&](std::size_t at) { out.append(text.substr(plain, at - plain)); };
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 && byte != '"' && byte != '\\' && byte < 0x80) {
      ++at;
      continue;
    }
    if (byte >= 0x80) {
      const Rune rune = decodeRune(text, at);
      if (rune.valid) {
        // A valid sequence stays in the current run and is copied with it later.
        at += rune.size;
        continue;
      }
      flush(at);
      appendRune(out, kReplacementChar);
      // Moves on by a single byte, so every byte that fails to decode gets its own U+FFFD and
      // decoding resumes at the very next one.
      plain = ++at;
      continue;
    }
    flush(at);
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
    plain = ++at;
  }
  flush(text.size());
  out += '"';
}

template <class Number>
void appendInteger(std::string& out, Number number) {
  // The longest 64-bit integers take 20 characters, sign included, so to_chars cannot run out of
  // room.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  out.append(buffer, result.ptr);
}

// Shortest round-trip digits, laid out without an exponent unless the magnitude is below 1e-6
// or from 1e21 up; there the exponent has no leading zero ("1e-7", "1e+21").
void appendDouble(std::string& out, double number) {
  // JSON has no notation for NaN or infinities, and the layout below relies on finding an exponent
  // in the digits.
  if (!std::isfinite(number)) {
    out += "null";
    return;
  }
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
  const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const double magnitude = std::fabs(number);
  // Zero has to skip this branch although it is below 1e-6; the plain layout writes it as 0.
  if (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
    const std::size_t n = scientific.size();
    // to_chars writes at least two exponent digits, so 1e-07 loses its padding zero and becomes
    // 1e-7. Positive exponents here start at 21 and have no padding.
    if (n >= 4 && scientific.substr(n - 4, 3) == "e-0") {
      out.append(scientific.substr(0, n - 2));
      out += scientific[n - 1];
    } else {
      out.append(scientific);
    }
    return;
  }
  // "d.ddde±XX": the digits and the power of ten of the first one.
  const std::size_t e = scientific.find('e');
  std::string_view mantissa = scientific.substr(0, e);
  int exponent = 0;
  // from_chars accepts a minus sign but no plus, so a plus is stepped over.
  std::from_chars(scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1),
                  scientific.data() + scientific.size(), exponent);
  if (!mantissa.empty() && mantissa[0] == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (const char c : mantissa) {
    if (c != '.') digits += c;
  }
  if (exponent < 0) {
    out += "0.";
    // The first digit belongs at decimal place -exponent: 1.5e-03 has digits 15 and gets two
    // zeros, giving 0.0015.
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
    return;
  }
  // Count of digits before the decimal point. With 1.5e+03 it is 4, so 15 is padded to 1500; with
  // 1.234e+02 it is 3, so 1234 splits into 123.4.
  const auto whole = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= whole) {
    out += digits;
    out.append(whole - digits.size(), '0');
    return;
  }
  out.append(digits, 0, whole);
  out += '.';
  out.append(digits, whole, std::string::npos);
}

// depth is the level of the value itself: its children are indented one level further and its
// closing bracket returns to depth. The opening bracket gets no indent, because it follows a
// member's name or an indent already written.
void appendValue(std::string& out, const JSON& value, int depth, JSONOrder order) {
  switch (value.type()) {
    case JSON::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case JSON::value_t::number_integer:
      appendInteger(out, value.get<std::int64_t>());
      return;
    case JSON::value_t::number_unsigned:
      appendInteger(out, value.get<std::uint64_t>());
      return;
    case JSON::value_t::number_float:
      appendDouble(out, value.get<double>());
      return;
    case JSON::value_t::string:
      appendString(out, value.get_ref<const std::string&>());
      return;
    case JSON::value_t::array: {
      const auto& items = value.get_ref<const JSON::array_t&>();
      if (items.empty()) {
        out += "[]";
        return;
      }
      out += "[\n";
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ",\n";
        appendIndent(out, depth + 1);
        appendValue(out, items[i], depth + 1, order);
      }
      out += '\n';
      appendIndent(out, depth);
      out += ']';
      return;
    }
    case JSON::value_t::object: {
      const auto& members = value.get_ref<const JSON::object_t&>();
      if (members.empty()) {
        out += "{}";
        return;
      }
      std::vector<const JSON::object_t::value_type*> ordered;
      ordered.reserve(members.size());
      // Pointers let the members be sorted without copying them or changing the const value.
      for (const auto& member : members) ordered.push_back(&member);
      if (order == JSONOrder::sorted) {
        std::sort(ordered.begin(), ordered.end(),
                  [](const auto* a, const auto* b) { return a->first < b->first; });
      }
      out += "{\n";
      for (std::size_t i = 0; i < ordered.size(); ++i) {
        if (i > 0) out += ",\n";
        appendIndent(out, depth + 1);
        appendString(out, ordered[i]->first);
        out += ": ";
        appendValue(out, ordered[i]->second, depth + 1, order);
      }
      out += '\n';
      appendIndent(out, depth);
      out += '}';
      return;
    }
    default:  // null, and kinds that never come from parsing or records
      out += "null";
      return;
  }
}

// Nesting depth of the text's arrays and objects, stopping once it passes the limit.
int nestingDepth(std::string_view text) {
  // Brackets are counted but not matched by kind; malformed text is left for the parser to report.
  int depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t at = 0; at < text.size() && deepest <= kMaxJSONDepth; ++at) {
    const char c = text[at];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character as well, so an escaped quote does not end the string and
        // expose brackets inside it.
        ++at;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

void appendJSONForm(std::string& out, const JSON& value, int depth, JSONOrder order) {
  appendValue(out, value, depth, order);
}

void appendJSONText(std::string& out, std::string_view text) { appendString(out, text); }

std::string jsonForm(const JSON& value, JSONOrder order) {
  std::string out;
  appendValue(out, value, 0, order);
  out += '\n';
  return out;
}

bool nestedTooDeep(const JSON& value) {
  // Arrays and objects still to look into, with their depth; measured without recursion.
  std::vector<std::pair<const JSON*, int>> pending{{&value, 1}};
  while (!pending.empty()) {
    const auto [current, depth] = pending.back();
    // The entry was copied out above, so removing it, or growing the vector below, leaves current
    // and depth intact.
    pending.pop_back();
    // Scalars add no level: a number inside the 1000th nested array is queued with depth 1001 and
    // still passes.
    if (!current->is_structured()) continue;
    if (depth > kMaxJSONDepth) return true;
    if (current->is_array()) {
      for (const auto& item : current->get_ref<const JSON::array_t&>()) {
        pending.emplace_back(&item, depth + 1);
      }
    } else {
      for (const auto& member : current->get_ref<const JSON::object_t&>()) {
        pending.emplace_back(&member.second, depth + 1);
      }
    }
  }
  return false;
}

Error nestedTooDeepError() { return errorf("JSON nested more than {} levels deep", kMaxJSONDepth); }

Result<JSON> parseJSON(std::string_view text) {
  if (nestingDepth(text) > kMaxJSONDepth) return nestedTooDeepError();
  try {
    return JSON::parse(text.begin(), text.end());
  } catch (const JSON::exception& e) {
    // Drop the library's "[json.exception.parse_error.101] " tag.
    std::string_view message = e.what();
    if (const auto end = message.find("] "); !message.empty() && message[0] == '[' && end != message.npos) {
      message.remove_prefix(end + 2);
    }
    // message is a view into the exception's own text, so it is copied before the handler ends.
    return Error(std::string(message));
  }
}

}  // namespace plovrin

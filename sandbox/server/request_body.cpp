/*
 * Decodes percent escapes, splits url-encoded text into pairs and turns pairs with bracketed names
 * into nested JSON. Malformed escapes make decoding fail as a whole, while a malformed bracketed
 * name is simply kept as a plain key.
 */
#include "sandbox/server/request_body.h"

namespace plovrin::sandbox {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "a[b][]" as {"a", "b", ""}.
std::vector<std::string> keyPath(const std::string& name) {
  size_t open = name.find('[');
  // Names such as "odd[" or "[x]" are no paths and stay whole. The last character is looked at
  // only after a bracket was found, so the name is not empty there.
  if (open == std::string::npos || open == 0 || name.back() != ']') return {name};
  std::vector<std::string> path{name.substr(0, open)};
  size_t at = open;
  while (at < name.size()) {
    // After a closing bracket only another opening one may follow: "a[b]c[d]" is kept as one key.
    if (name[at] != '[') return {name};
    size_t close = name.find(']', at);
    if (close == std::string::npos) return {name};
    path.push_back(name.substr(at + 1, close - at - 1));
    at = close + 1;
  }
  return path;
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must be there: in "100%" the sign is at index 3 of 4 characters, so nothing
      // follows it.
      if (i + 2 >= text.size()) return std::nullopt;
      int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // For "%2F" this is 2 * 16 + 15 = 47, the code of "/".
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<FormPairs> parseQuery(std::string_view text) {
  FormPairs pairs;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    // Skips the empty pieces of "a=1&&b=2" or of a trailing "&".
    if (!piece.empty()) {
      size_t eq = piece.find('=');
      // The text is split before it is decoded, so "%26" and "%3D" inside a value do not act as
      // separators. Without "=", the whole piece is the key and the value is "".
      auto key = percentDecode(piece.substr(0, eq), true);
      auto value = eq == std::string_view::npos ? std::optional<std::string>("")
                                                : percentDecode(piece.substr(eq + 1), true);
      if (!key || !value) return std::nullopt;
      pairs.emplace_back(std::move(*key), std::move(*value));
    }
    start = end + 1;
  }
  return pairs;
}

JSON formObject(const FormPairs& pairs) {
  JSON object = JSON::object();
  for (const auto& [name, value] : pairs) {
    std::vector<std::string> path = keyPath(name);
    JSON* at = &object;
    for (size_t i = 0; i < path.size(); ++i) {
      const std::string& step = path[i];
      bool last = i + 1 == path.size();
      if (step.empty()) {
        // "a[]": append to a list (a plain value of the same name is replaced by the list).
        if (!at->is_array()) *at = JSON::array();
        if (last) {
          at->push_back(value);
        } else {
          // Each pair opens a new element: "a[][b]=1&a[][c]=2" gives a list of two objects, not
          // one object with both keys.
          at->push_back(JSON::object());
          at = &at->back();
        }
        continue;
      }
      // A later nested name wins over an earlier plain one: "a=1&a[b]=2" ends as an object a that
      // holds only b.
      if (!at->is_object()) *at = JSON::object();
      if (last) {
        (*at)[step] = value;
      } else {
        // A key not seen before is created as null here, and the next step turns it into an object
        // or a list.
        at = &(*at)[step];
      }
    }
  }
  return object;
}

}  // namespace plovrin::sandbox

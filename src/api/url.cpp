#include "api/url.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace plovrin::api {

namespace {

bool unreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The five components of RFC 3986, appendix B. Absent components are nullopt, which differs
// from present and empty ("http://h?" has an empty query).
struct Reference {
  std::optional<std::string> scheme;
  std::optional<std::string> authority;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

Reference split(std::string_view text) {
  Reference ref;
  if (auto hash = text.find('#'); hash != std::string_view::npos) {
    ref.fragment = std::string(text.substr(hash + 1));
    text = text.substr(0, hash);
  }
  if (auto question = text.find('?'); question != std::string_view::npos) {
    ref.query = std::string(text.substr(question + 1));
    text = text.substr(0, question);
  }
  auto colon = text.find(':');
  if (colon != std::string_view::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(text[0]))) {
    bool isScheme = std::all_of(text.begin(), text.begin() + colon, [](unsigned char c) {
      return std::isalnum(c) || c == '+' || c == '-' || c == '.';
    });
    if (isScheme) {
      ref.scheme = std::string(text.substr(0, colon));
      text = text.substr(colon + 1);
    }
  }
  if (text.substr(0, 2) == "//") {
    text = text.substr(2);
    auto slash = text.find('/');
    ref.authority = std::string(text.substr(0, slash));
    text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
  }
  ref.path = std::string(text);
  return ref;
}

// RFC 3986, section 5.2.4.
std::string removeDotSegments(std::string_view input) {
  std::string out;
  while (!input.empty()) {
    if (input.substr(0, 3) == "../") {
      input.remove_prefix(3);
    } else if (input.substr(0, 2) == "./") {
      input.remove_prefix(2);
    } else if (input.substr(0, 3) == "/./") {
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.substr(0, 4) == "/../" || input == "/..") {
      input = input.size() == 3 ? std::string_view("/") : input.substr(3);
      auto last = out.rfind('/');
      out.erase(last == std::string::npos ? 0 : last);
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      auto next = input.find('/', input[0] == '/' ? 1 : 0);
      auto segment = input.substr(0, next);
      out += segment;
      input.remove_prefix(segment.size());
    }
  }
  return out;
}

std::string merge(const Reference& base, std::string_view path) {
  if (base.authority && base.path.empty()) return "/" + std::string(path);
  auto slash = base.path.rfind('/');
  if (slash == std::string::npos) return std::string(path);
  return base.path.substr(0, slash + 1) + std::string(path);
}

std::string join(const Reference& ref) {
  std::string out;
  if (ref.scheme) out += *ref.scheme + ":";
  if (ref.authority) out += "//" + *ref.authority;
  // Without an authority, a path that begins with "//" would read back as one ("https:/.//evil"
  // resolves to the path "//evil"): keep it a path, as browsers do.
  if (!ref.authority && ref.path.starts_with("//")) out += "/.";
  out += ref.path;
  if (ref.query) out += "?" + *ref.query;
  return out;
}

}  // namespace

std::string queryEscape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (unreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string encodeQuery(const Query& query) {
  std::string out;
  for (const auto& [key, values] : query) {
    for (const auto& value : values) {
      if (!out.empty()) out += '&';
      out += queryEscape(key);
      out += '=';
      out += queryEscape(value);
    }
  }
  return out;
}

std::string queryUnescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) return std::nullopt;
    out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
    i += 2;
  }
  return out;
}

namespace {

// Whether the text is an IPv4 address in dotted-decimal form (four numbers of 0 to 255) whose first
// number is 127. Other forms ("127.1", hexadecimal parts) are left to be names, which are never
// taken for loopback.
bool isLoopbackIPv4(std::string_view host) {
  int parts = 0;
  while (true) {
    const size_t dot = host.find('.');
    const std::string_view part = host.substr(0, dot);
    if (part.empty() || part.size() > 3) return false;
    int value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255 || (parts == 0 && value != 127)) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    host.remove_prefix(dot + 1);
  }
  return parts == 4;
}

}  // namespace

bool isLoopbackHost(std::string_view host) {
  return host == "localhost" || host == "::1" || isLoopbackIPv4(host);
}

Origin originOf(std::string_view url) {
  Reference ref = split(url);
  Origin origin;
  if (!ref.scheme || !ref.authority) return origin;
  origin.scheme = lower(*ref.scheme);
  std::string_view hostPort = *ref.authority;
  if (auto at = hostPort.rfind('@'); at != std::string_view::npos) hostPort.remove_prefix(at + 1);
  std::string_view portText;
  if (!hostPort.empty() && hostPort[0] == '[') {
    auto close = hostPort.find(']');
    origin.host =
        lower(hostPort.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    if (close != std::string_view::npos && close + 1 < hostPort.size() && hostPort[close + 1] == ':') {
      portText = hostPort.substr(close + 2);
    }
  } else {
    auto colon = hostPort.rfind(':');
    origin.host = lower(hostPort.substr(0, colon));
    if (colon != std::string_view::npos) portText = hostPort.substr(colon + 1);
  }
  int port = 0;
  for (char c : portText) {
    if (c < '0' || c > '9') {
      port = -1;
      break;
    }
    port = port * 10 + (c - '0');
    if (port > 65535) {
      port = -1;
      break;
    }
  }
  if (portText.empty()) port = origin.scheme == "https" ? 443 : origin.scheme == "http" ? 80 : 0;
  origin.port = port;
  return origin;
}

std::string resolveReference(std::string_view base, std::string_view reference) {
  Reference ref = split(reference);
  Reference from = split(base);
  Reference target;
  if (ref.scheme) {
    target.scheme = ref.scheme;
    target.authority = ref.authority;
    target.path = removeDotSegments(ref.path);
    target.query = ref.query;
  } else {
    if (ref.authority) {
      target.authority = ref.authority;
      target.path = removeDotSegments(ref.path);
      target.query = ref.query;
    } else {
      if (ref.path.empty()) {
        target.path = from.path;
        target.query = ref.query ? ref.query : from.query;
      } else {
        target.path =
            ref.path[0] == '/' ? removeDotSegments(ref.path) : removeDotSegments(merge(from, ref.path));
        target.query = ref.query;
      }
      target.authority = from.authority;
    }
    target.scheme = from.scheme;
  }
  return join(target);
}

std::string redactURL(std::string_view url) {
  Reference ref = split(url);
  if (!ref.authority) return std::string(url);
  auto at = ref.authority->rfind('@');
  if (at == std::string::npos) return std::string(url);
  auto colon = ref.authority->find(':');
  if (colon == std::string::npos || colon > at) return std::string(url);
  ref.authority = ref.authority->substr(0, colon + 1) + "xxxxx" + ref.authority->substr(at);
  std::string out = join(ref);
  if (ref.fragment) out += "#" + *ref.fragment;
  return out;
}

}  // namespace plovrin::api

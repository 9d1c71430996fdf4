// Addresses: the input is a base address and a reference, split at the first line break (the
// whole input is also used as one text). Form escaping round-trips and leaves only safe bytes;
// a reference resolved against an absolute address is absolute, and one without a scheme or an
// authority of its own stays on the base's origin; hiding the password changes nothing about
// where an address goes and hides it once for all.
#include <string>
#include <string_view>

#include "api/url.h"
#include "fuzz_check.h"

namespace {

using namespace plovrin::api;

bool formSafe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~' || c == '+' || c == '%';
}

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool schemeChar(char c) { return isAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// The scheme of an address as RFC 3986 reads it; empty for a relative reference.
std::string_view schemeOf(std::string_view address) {
  const auto colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0 || !isAlpha(address[0])) return {};
  for (std::size_t at = 0; at < colon; ++at) {
    if (!schemeChar(address[at])) return {};
  }
  return address.substr(0, colon);
}

// Neither a scheme nor an authority: the reference moves within the base's origin.
bool withinOrigin(std::string_view reference) {
  const auto end = reference.find_first_of("?#");
  const std::string_view beforeQuery = reference.substr(0, end);
  return schemeOf(beforeQuery).empty() && !beforeQuery.starts_with("//");
}

void checkEscaping(std::string_view text) {
  const std::string escaped = queryEscape(text);
  for (const char c : escaped) FUZZ_CHECK(formSafe(c));
  FUZZ_CHECK(queryUnescape(escaped) == text);
  FUZZ_CHECK(encodeQuery({{std::string(text), {std::string(text)}}}) == escaped + "=" + escaped);
}

void checkResolving(std::string_view base, std::string_view reference) {
  const std::string resolved = resolveReference(base, reference);
  FUZZ_CHECK(resolved.find('#') == std::string::npos);
  const Origin from = originOf(base);
  if (from.scheme.empty()) return;
  FUZZ_CHECK(!schemeOf(resolved.substr(0, resolved.find('?'))).empty());
  if (withinOrigin(reference)) FUZZ_CHECK(originOf(resolved) == from);
}

void checkRedacting(std::string_view address) {
  const std::string redacted = redactURL(address);
  FUZZ_CHECK(originOf(redacted) == originOf(address));
  FUZZ_CHECK(redactURL(redacted) == redacted);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = plovrin::fuzz::textOf(data, size);
  checkEscaping(text);
  checkRedacting(text);
  const auto lineBreak = text.find('\n');
  if (lineBreak == std::string_view::npos) return 0;
  const std::string_view base = text.substr(0, lineBreak);
  const std::string_view reference = text.substr(lineBreak + 1);
  checkRedacting(base);
  checkResolving(base, reference);
  return 0;
}

/*
 * Hides secrets in two passes: first by the name a value travels under, then by searching the
 * result for values remembered earlier. Addresses, headers, form bodies and JSON bodies each have
 * their own first pass, which feeds the shared list of known secrets; text() is the common second
 * pass. The order of calls matters, since a value is hidden under an ordinary name only once it
 * has been remembered.
 */
#include "api/secret_scrubber.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <nlohmann/json.hpp>

#include "api/url.h"
#include "support/json.h"

namespace plovrin::api {

namespace {

// A value this short is no token, and hiding it everywhere would blank ordinary words.
constexpr std::size_t kShortestRemembered = 8;

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 127 can be.
std::string lowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// The search goes on behind the inserted mark; otherwise a secret such as "redacted" would be
// found inside the mark again and the loop would not end. The secret must not be empty, which the
// length check in remember() ensures.
void replaceAll(std::string& text, std::string_view secret) {
  for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + kRedacted.size())) {
    text.replace(at, secret.size(), kRedacted);
  }
}

}  // namespace

// Parts match anywhere in the name, whole names only alone: "X-Access-Token" and "code" are
// secret, "zip_code" is not.
bool isSecretName(std::string_view name) {
  static constexpr std::array<std::string_view, 11> kParts = {
      "token",  "secret",     "password",  "passwd",  "device_code", "authorization",
      "cookie", "credential", "signature", "api_key", "apikey"};
  static constexpr std::array<std::string_view, 3> kWholeNames = {"code", "key", "sig"};
  const std::string lower = lowerCase(name);
  return std::any_of(kParts.begin(), kParts.end(),
                     [&](std::string_view part) { return lower.find(part) != std::string::npos; }) ||
         std::find(kWholeNames.begin(), kWholeNames.end(), lower) != kWholeNames.end();
}

void SecretScrubber::remember(std::string secret) {
  if (secret.size() < kShortestRemembered) return;
  std::string escaped = queryEscape(secret);
  // The escaped form is kept too, since an address or form may carry the value that way. If
  // escaping changes nothing, the second round finds the value already there.
  for (std::string* form : {&secret, &escaped}) {
    if (std::find(known_.begin(), known_.end(), *form) == known_.end()) known_.push_back(*form);
  }
  // The longest first, so that a secret holding another is hidden whole.
  std::sort(known_.begin(), known_.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
}

std::string SecretScrubber::text(std::string_view text) const {
  std::string out(text);
  for (const auto& secret : known_) replaceAll(out, secret);
  return out;
}

// Names are unescaped before the check, but pairs are copied as they came: "a=1&token=abc&b"
// becomes "a=1&token=[redacted]&b". A pair without "=" has no value to hide.
std::string SecretScrubber::encodedPairs(std::string_view pairs) {
  std::string out;
  std::size_t start = 0;
  // The bound is inclusive so that a trailing "&" survives: for "a=1&" the second round starts at
  // 4, the size, and adds the "&" with an empty pair.
  while (start <= pairs.size()) {
    std::size_t end = pairs.find('&', start);
    if (end == std::string_view::npos) end = pairs.size();
    std::string_view pair = pairs.substr(start, end - start);
    if (start > 0) out += '&';
    std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos && isSecretName(queryUnescape(pair.substr(0, equals)))) {
      remember(queryUnescape(pair.substr(equals + 1)));
      out += pair.substr(0, equals + 1);
      out += kRedacted;
    } else {
      out += pair;
    }
    start = end + 1;
  }
  return out;
}

std::string SecretScrubber::address(std::string_view url) {
  std::string shown = redactURL(url);
  std::size_t question = shown.find('?');
  if (question == std::string::npos) return text(shown);
  std::size_t hash = shown.find('#', question);
  std::string query =
      shown.substr(question + 1, hash == std::string::npos ? std::string::npos : hash - question - 1);
  std::string rest = hash == std::string::npos ? "" : shown.substr(hash);
  // The argument is built first, so a secret found in the query is already known when text() goes
  // over the path and the fragment.
  return text(shown.substr(0, question + 1) + encodedPairs(query) + rest);
}

std::string SecretScrubber::headerValue(std::string_view name, std::string_view value) {
  if (!isSecretName(name)) return text(value);
  // "Bearer <token>": the token alone is what may show up elsewhere.
  if (auto blank = value.find(' '); blank != std::string_view::npos) {
    remember(std::string(value.substr(blank + 1)));
  }
  remember(std::string(value));
  return std::string(kRedacted);
}

std::string SecretScrubber::formBody(std::string_view body) { return text(encodedPairs(body)); }

void SecretScrubber::hideSecretMembers(JSON& value) {
  // Values from parseJSON nest at most kMaxJSONDepth deep, so this walk cannot run out of stack.
  if (value.is_object()) {
    for (auto member = value.begin(); member != value.end(); ++member) {
      if (isSecretName(member.key()) && !member->is_null()) {
        // A string is remembered without its JSON quotes, as it would appear elsewhere; other
        // values are remembered as their JSON text.
        remember(member->is_string() ? member->get<std::string>() : member->dump());
        *member = std::string(kRedacted);
      } else {
        hideSecretMembers(*member);
      }
    }
  } else if (value.is_array()) {
    for (auto& item : value) hideSecretMembers(item);
  }
}

std::string SecretScrubber::jsonBody(std::string_view body) {
  auto parsed = parseJSON(body);
  if (!parsed) return text(body);
  hideSecretMembers(*parsed);
  // The replace handler writes a substitute for invalid UTF-8 where the default one would throw.
  // Running text() last also hides a remembered value under an ordinary name, even one that stands
  // before the secret member.
  return text(parsed->dump(-1, ' ', false, JSON::error_handler_t::replace));
}

}  // namespace plovrin::api

// Hides the secrets of requests and replies before they are shown in the request trace
// (api/request_trace.h). A value is secret when the name it travels under says so (a query
// parameter, form field, JSON member or header such as "access_token", "refresh_token",
// "device_code", "client_secret", "Authorization"); it is then shown as "[redacted]", and
// remembered, so that the same value is hidden wherever it shows again later (a device code read
// from one reply and sent in the next request, a token echoed in an address).
//
// Not safe for use from several threads at once: the trace holds its lock around it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace plovrin::api {

inline constexpr std::string_view kRedacted = "[redacted]";

// Whether a parameter, field, member or header of that name carries a secret (case ignored).
bool isSecretName(std::string_view name);

class SecretScrubber {
 public:
  // The address with the values of secret query parameters and any password hidden.
  std::string address(std::string_view url);
  // The value of a header, hidden whole when the header is secret.
  std::string headerValue(std::string_view name, std::string_view value);
  // A JSON body written compactly on one line with the values of secret members hidden; the
  // text unchanged but for remembered secrets when it is not JSON.
  std::string jsonBody(std::string_view body);
  // A form-encoded body ("a=1&b=2") with the values of secret fields hidden.
  std::string formBody(std::string_view body);
  // The text with every remembered secret hidden.
  std::string text(std::string_view text) const;

 private:
  void remember(std::string secret);
  // "k=v&k=w" pairs with secret values hidden (form bodies and queries share the encoding).
  std::string encodedPairs(std::string_view pairs);
  // Replaces the value of every secret member, at any depth, by "[redacted]".
  void hideSecretMembers(JSON& value);

  std::vector<std::string> known_;
};

}  // namespace plovrin::api

// Addresses: query encoding, resolving a redirect's Location, comparing origins and hiding the
// password of an address in error texts. Pure text operations, shared by the client and its
// transports.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plovrin::api {

// Query or form values: a key and its texts. Keys are encoded in ascending order, the values of
// one key in the order given.
using Query = std::map<std::string, std::vector<std::string>>;

// The standard form encoding of one text: letters, digits and "-_.~" as they are, a space as "+",
// every other byte as "%XX".
std::string queryEscape(std::string_view text);

// The standard form encoding of all values: "k=v&k=w&l=x" with keys ascending.
std::string encodeQuery(const Query& query);

// Decodes "+" and "%XX" of a form-encoded text; a malformed escape is kept as it is.
std::string queryUnescape(std::string_view text);

// Decodes the "%XX" escapes of an address's path ("+" stays); nullopt when an escape is
// malformed, since such a path cannot be read.
std::optional<std::string> percentDecode(std::string_view text);

// The parts of an absolute http(s) address that decide where it goes.
struct Origin {
  std::string scheme;  // lower case
  std::string host;    // lower case, without brackets for IPv6
  int port = 0;        // the scheme's default when the address names none
  bool operator==(const Origin&) const = default;
};

// The origin of an absolute address; an empty scheme when it is not one.
Origin originOf(std::string_view url);

// Whether a host (as originOf gives it) is this machine: localhost, or the address literal ::1 or
// 127.x.y.z in dotted-decimal form. A name is never loopback by its look ("127.example.invalid").
bool isLoopbackHost(std::string_view host);

// Resolves a Location reference against the address it was received from (RFC 3986, section 5),
// dropping any fragment.
std::string resolveReference(std::string_view base, std::string_view reference);

// The address with the password of its user information replaced by "xxxxx", so that it may
// appear in an error text.
std::string redactURL(std::string_view url);

}  // namespace plovrin::api

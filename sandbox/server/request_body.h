// Decoding what a request carries besides JSON: percent-encoded path segments and queries,
// url-encoded forms (the sign-in server's) and the plain fields of multipart forms, whose
// bracketed names ("dimension_ratings[story-k2]") nest into objects.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sandbox/server/refusal.h"

namespace plovrin::sandbox {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// "%2F" as "/"; with plusIsSpace, "+" as a blank. Nothing when an escape is malformed.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace);

// The pairs of "a=1&b=2"; nothing when an escape is malformed.
std::optional<FormPairs> parseQuery(std::string_view text);

// The pairs as one JSON object of texts. "a[b]=1" sets a.b, "a[]=1" appends to the list a;
// a later plain key replaces an earlier one.
JSON formObject(const FormPairs& pairs);

}  // namespace plovrin::sandbox

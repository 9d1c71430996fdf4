// Release versions: three decimal numbers joined by "." ("0.7.1"), compared part by part as numbers.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace plovrin::update {

// The major, minor and patch numbers of a version; none for anything else ("dev", "v1.0.0",
// "1.0", "1.-2.3").
std::optional<std::array<long long, 3>> versionParts(std::string_view version);

// Whether `latest` is a newer release than `current`. An invalid latest is never newer; an
// invalid current (a build from the source says "dev") is older than any valid latest.
bool newerVersion(std::string_view latest, std::string_view current);

}  // namespace plovrin::update

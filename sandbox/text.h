// Small text helpers: matching names ignoring case (Unicode case folding, as the program
// matches them), trimming, and escaping for the approval page.
#pragma once

#include <string>
#include <string_view>

namespace plovrin::sandbox {

// The text case-folded and normalised (NFKC), so that "ÉTÉ" and "été" compare equal.
std::string folded(std::string_view text);

// Whether `text` contains `part`, ignoring case; an empty part is in every text.
bool containsIgnoringCase(std::string_view text, std::string_view part);

std::string trimmed(std::string_view text);

// The text with &, <, >, " and ' escaped for HTML.
std::string htmlEscape(std::string_view text);

}  // namespace plovrin::sandbox

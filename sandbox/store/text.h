// Small text helpers: matching names ignoring case (Unicode case folding, as the program
// matches them), trimming, and escaping for the approval page.
#pragma once

#include <string>
#include <string_view>

namespace plovrin::sandbox {

// The text case-folded and normalised (NFKC), so that "ÉTÉ" and "été" compare equal.
std::string folded(std::string_view text);

// A key that sorts names as people expect: accents and case set aside ("Éclairs" between
// "Dune" and "Films").
std::string sortKey(std::string_view name);

// Whether `text` contains `part`, ignoring case; an empty part is in every text.
bool containsIgnoringCase(std::string_view text, std::string_view part);

std::string trimmed(std::string_view text);

// The text with &, <, >, " and ' escaped for HTML.
std::string htmlEscape(std::string_view text);

}  // namespace plovrin::sandbox

// Close names: a small edit distance over case-folded texts.
#include "frame/close_names.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>

#include "cli/command.h"
#include "support/unicode.h"

namespace plovrin {
namespace {

// The characters of the trimmed, case-folded text.
std::u32string foldedChars(std::string_view text) {
  const std::string folded = foldCase(trimSpace(text));
  std::u32string chars;
  // Steps by each character's byte length, so "é", two bytes in UTF-8, counts as one edit and not
  // two.
  for (std::size_t at = 0; at < folded.size();) {
    Rune rune = decodeRune(folded, at);
    chars.push_back(rune.value);
    at += rune.size;
  }
  return chars;
}

// How far a typo may stray from a name of that many characters.
std::size_t allowedDistance(std::size_t length) { return std::clamp<std::size_t>(length / 3, 1, 4); }

}  // namespace

// Fills the table a row at a time: after round i, cell j holds the distance between the first i
// characters of a and the first j of b.
std::size_t editDistance(std::u32string_view a, std::u32string_view b) {
  // Three rows of the table: two back for the swap of neighbours.
  std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  // Row zero: reaching j characters from an empty text takes j insertions.
  std::iota(previous.begin(), previous.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      // For "flims" and "films" at i = j = 3, "li" faces "il": the cell two rows up and two
      // columns back is 0, so the swap makes 1 where substitutions gave 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    // The order matters: the finished row must end in previous, and the oldest becomes scratch
    // space for the next round.
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

std::vector<std::string> closeNames(std::string_view given, const std::vector<named>& found,
                                    std::size_t most) {
  const std::u32string wanted = foldedChars(given);
  if (wanted.empty() || most == 0) return {};
  // The limit follows the typed text, not the candidate: 5 characters allow 1 edit, 12 or more
  // allow 4.
  const std::size_t allowed = allowedDistance(wanted.size());

  struct nearby {
    std::size_t distance;
    std::size_t order;
    // Points into found, which outlives this list.
    const std::string* name;
  };
  std::vector<nearby> kept;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const named& record = found[i];
    if (record.names(given) || isBlank(record.Name)) continue;
    const std::u32string name = foldedChars(record.Name);
    std::size_t distance =
        std::min(editDistance(wanted, name), editDistance(wanted, foldedChars(record.slug())));
    // "Film" is 6 edits from "Film notes", over its limit of 1, yet is kept as a prefix and sorts
    // by that 6.
    const bool startsWith = wanted.size() >= 3 && std::u32string_view(name).starts_with(wanted);
    if (distance <= allowed || startsWith) kept.push_back({distance, i, &record.Name});
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const nearby& a, const nearby& b) { return a.distance < b.distance; });

  std::vector<std::string> names;
  for (const nearby& candidate : kept) {
    // Counts distinct names, so a repeated one takes no place.
    if (names.size() == most) break;
    if (std::find(names.begin(), names.end(), *candidate.name) == names.end())
      names.push_back(*candidate.name);
  }
  return names;
}

std::string didYouMean(const std::vector<std::string>& names) {
  if (names.empty()) return "";
  std::vector<std::string> quoted;
  for (const auto& name : names) quoted.push_back(cli::goQuote(name));
  if (quoted.size() == 1) return fmt::format("Did you mean {}?", quoted.front());
  const std::string last = quoted.back();
  // The last name leaves the list so that the commas join only those before "or".
  quoted.pop_back();
  return fmt::format("Did you mean {} or {}?", fmt::join(quoted, ", "), last);
}

}  // namespace plovrin

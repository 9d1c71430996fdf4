// Case folding and character widths read from tables (support/unicode_tables.h) that the build
// generates out of utf8proc, as no build of utf8proc exists for Windows. The steps are utf8proc's
// own, in its order, so that both builds fold alike: each character folded and decomposed, marks
// put in canonical order, then composed again.

#include <algorithm>
#include <vector>

#include "support/unicode.h"
#include "support/unicode_tables.h"

namespace plovrin {

namespace {

namespace tables = unicode_tables;

// Hangul syllables decompose into jamo, and compose back, by arithmetic.
constexpr char32_t hangulSBase = 0xAC00, hangulLBase = 0x1100, hangulVBase = 0x1161, hangulTBase = 0x11A7;
constexpr int hangulLCount = 19, hangulVCount = 21, hangulTCount = 28;
constexpr int hangulNCount = hangulVCount * hangulTCount, hangulSCount = hangulLCount * hangulNCount;

template <class Range>
const Range* rangeHolding(std::span<const Range> ranges, char32_t c) {
  auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                             [](char32_t value, const Range& range) { return value < range.first; });
  if (it == ranges.begin()) return nullptr;
  --it;
  return c <= it->last ? &*it : nullptr;
}

int combiningClass(char32_t c) {
  const auto* range = rangeHolding(tables::combiningClasses, c);
  return range ? range->combiningClass : 0;
}

void appendFolded(std::vector<char32_t>& out, char32_t c) {
  const long syllable = static_cast<long>(c) - static_cast<long>(hangulSBase);
  if (syllable >= 0 && syllable < hangulSCount) {
    out.push_back(hangulLBase + static_cast<char32_t>(syllable / hangulNCount));
    out.push_back(hangulVBase + static_cast<char32_t>((syllable % hangulNCount) / hangulTCount));
    if (syllable % hangulTCount != 0)
      out.push_back(hangulTBase + static_cast<char32_t>(syllable % hangulTCount));
    return;
  }
  const auto& foldings = tables::foldings;
  auto it =
      std::lower_bound(foldings.begin(), foldings.end(), c,
                       [](const tables::Mapping& mapping, char32_t value) { return mapping.from < value; });
  if (it == foldings.end() || it->from != c) {
    out.push_back(c);
    return;
  }
  const auto folded = tables::foldedChars.subspan(it->offset, it->length);
  out.insert(out.end(), folded.begin(), folded.end());
}

// Marks of a higher class move after those of a lower one; a starter (class 0) stops them.
void putInCanonicalOrder(std::vector<char32_t>& chars) {
  std::size_t at = 0;
  while (at + 1 < chars.size()) {
    const int first = combiningClass(chars[at]);
    const int second = combiningClass(chars[at + 1]);
    if (first > second && second > 0) {
      std::swap(chars[at], chars[at + 1]);
      if (at > 0) {
        --at;
      } else {
        ++at;
      }
    } else {
      ++at;
    }
  }
}

// The composite of a starter and a following character, or 0.
char32_t composite(char32_t first, char32_t second) {
  const auto& compositions = tables::compositions;
  auto it = std::lower_bound(compositions.begin(), compositions.end(), std::pair(first, second),
                             [](const tables::Composition& c, const std::pair<char32_t, char32_t>& pair) {
                               return std::pair(c.first, c.second) < pair;
                             });
  if (it == compositions.end() || it->first != first || it->second != second) return 0;
  return it->composite;
}

// Joins each starter with the characters after it that compose with it and that no character of
// the same or a higher class stands between.
void compose(std::vector<char32_t>& chars) {
  std::size_t starter = 0;
  bool haveStarter = false;
  int highestClass = -1;
  std::size_t kept = 0;
  for (std::size_t at = 0; at < chars.size(); ++at) {
    const char32_t current = chars[at];
    const int currentClass = combiningClass(current);
    if (haveStarter && currentClass > highestClass) {
      char32_t& base = chars[starter];
      const long lIndex = static_cast<long>(base) - static_cast<long>(hangulLBase);
      const long vIndex = static_cast<long>(current) - static_cast<long>(hangulVBase);
      if (lIndex >= 0 && lIndex < hangulLCount && vIndex >= 0 && vIndex < hangulVCount) {
        base = hangulSBase + static_cast<char32_t>((lIndex * hangulVCount + vIndex) * hangulTCount);
        continue;
      }
      const long sIndex = static_cast<long>(base) - static_cast<long>(hangulSBase);
      const long tIndex = static_cast<long>(current) - static_cast<long>(hangulTBase);
      if (sIndex >= 0 && sIndex < hangulSCount && sIndex % hangulTCount == 0 && tIndex >= 0 &&
          tIndex < hangulTCount) {
        base += static_cast<char32_t>(tIndex);
        continue;
      }
      if (const char32_t joined = composite(base, current); joined != 0) {
        base = joined;
        continue;
      }
    }
    chars[kept] = current;
    if (currentClass != 0) {
      highestClass = std::max(highestClass, currentClass);
    } else {
      starter = kept;
      haveStarter = true;
      highestClass = -1;
    }
    ++kept;
  }
  chars.resize(kept);
}

}  // namespace

std::string foldCase(std::string_view text) {
  std::vector<char32_t> chars;
  chars.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Rune rune = decodeRune(text, at);
    appendFolded(chars, rune.value);
    at += rune.size;
  }
  putInCanonicalOrder(chars);
  compose(chars);
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : chars) appendRune(out, c);
  return out;
}

std::size_t displayWidth(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Rune rune = decodeRune(text, at);
    if (!rune.valid) {
      width += 1;
    } else {
      const auto* range = rangeHolding(tables::widths, rune.value);
      width += range ? range->width : 1;
    }
    at += rune.size;
  }
  return width;
}

}  // namespace plovrin

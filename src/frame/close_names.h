// Names close to one that matched nothing, for the "Did you mean" line of a not-found error: a
// typo ("Flims" for "Films", "Past Lvies" for "Past Lives") is answered with the names it was
// probably meant to be, out of the records a lookup already has.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "frame/resolve.h"

namespace plovrin {

// Edit distance between two texts counted in Unicode characters: insertions, deletions,
// substitutions and swaps of two neighbouring characters each cost one.
std::size_t editDistance(std::u32string_view a, std::u32string_view b);

// The names of the records closest to the given one, compared case-folded and trimmed, with the
// record's slug as a second chance: at most `most`, nearest first (ties in the records' order),
// each name once. A record is close when its distance is at most a third of the given name's
// length (at least 1, at most 4), or when its name starts with the given text of three or more
// characters. A record that answers to the given name exactly is not offered: it is no typo.
std::vector<std::string> closeNames(std::string_view given, const std::vector<named>& found,
                                    std::size_t most = 3);

// "Did you mean \"Films\"?", "Did you mean \"Films\" or \"Filmy\"?", or with three, "\"A\", \"B\"
// or \"C\"": the names quoted (so control characters in them show as escapes); empty for none.
std::string didYouMean(const std::vector<std::string>& names);

}  // namespace plovrin

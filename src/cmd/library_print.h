// Printing the library for people: a category's scale and who can see a category or a space.
// Shared by the category commands and the space view.
#pragma once

#include <string>
#include <string_view>

namespace plovrin {

// "1-10": a scale's lowest and highest score.
std::string scaleOf(int min, int max);

// Who a visibility lets see a thing: "private" reads "only you", "friends" "you and your
// friends", "unlisted" "anyone with its link", "everyone" "everyone", "space_members" "the
// space's members"; any other value is shown as it is.
std::string audience(std::string_view visibility);

}  // namespace plovrin

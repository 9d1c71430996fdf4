/*
 * Gives the category commands and the space view their wording for score ranges and visibility
 * values, through functions that keep no state and look up nothing else.
 */
#include "cmd/library_print.h"

#include <fmt/format.h>

namespace plovrin {

std::string scaleOf(int min, int max) { return fmt::format("{}-{}", min, max); }

std::string audience(std::string_view visibility) {
  if (visibility == "private") return "only you";
  if (visibility == "friends") return "you and your friends";
  if (visibility == "unlisted") return "anyone with its link";
  if (visibility == "everyone") return "everyone";
  if (visibility == "space_members") return "the space's members";
  return std::string(visibility);
}

}  // namespace plovrin

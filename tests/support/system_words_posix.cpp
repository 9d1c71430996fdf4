/*
 * Gives tests the C library's own text for ENOENT.
 */
#include <cerrno>
#include <cstring>

#include "support/system_words.h"

namespace plovrin {

std::string noSuchFileWords() { return std::strerror(ENOENT); }

}  // namespace plovrin

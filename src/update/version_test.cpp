/*
 * Table tests for reading and ordering versions: each row holds an input and its expected answer,
 * and a failing row prints its input.
 */
#include "update/version.h"

#include <gtest/gtest.h>

namespace plovrin::update {
namespace {

// The rejected rows cover too few and too many parts, empty parts, stray characters, a negative
// part and a number too large for long long.
TEST(Versions, PartsAreThreeNaturalNumbers) {
  const struct {
    const char* version;
    bool valid;
  } cases[] = {{"0.7.0", true},    {"10.20.30", true},
               {"+1.2.3", true},   {"1.0", false},
               {"v1.0.0", false},  {"dev", false},
               {"1.2.3.4", false}, {"1.-2.3", false},
               {"1..3", false},    {"1.2.3.", false},
               {"", false},        {"1.2.x", false},
               {" 1.2.3", false},  {"99999999999999999999.0.0", false}};
  for (const auto& c : cases) EXPECT_EQ(versionParts(c.version).has_value(), c.valid) << c.version;
  EXPECT_EQ(versionParts("0.10.2"), (std::array<long long, 3>{0, 10, 2}));
}

// "0.10.0" against "0.7.0" is the row that comparing as text would get wrong, since "1" sorts
// before "7". The last row shows that an invalid latest loses even to an invalid current.
TEST(Versions, NewerComparesPartsAsNumbers) {
  const struct {
    const char* latest;
    const char* current;
    bool newer;
  } cases[] = {{"0.7.0", "0.7.0", false},  {"0.10.0", "0.7.0", true}, {"0.7.1", "0.7.0", true},
               {"1.0.0", "0.99.99", true}, {"0.6.9", "0.7.0", false}, {"1.0", "0.7.0", false},
               {"v1.0.0", "0.7.0", false}, {"0.0.1", "dev", true},    {"dev", "dev", false}};
  for (const auto& c : cases)
    EXPECT_EQ(newerVersion(c.latest, c.current), c.newer) << c.latest << " " << c.current;
}

}  // namespace
}  // namespace plovrin::update

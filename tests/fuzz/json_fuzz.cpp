// The JSON reader and writer: any text either parses or is refused with a message; what parses is
// written in the JSON form, and that form parses back to the same value (numbers compared by
// value: 8.0 is written as 8, and values beyond a double's range as null), after which writing
// and reading again changes no byte. Both member orders are checked.
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz_check.h"
#include "support/json.h"

namespace {

using plovrin::JSON;

bool sameNumber(const JSON& read, const JSON& written) {
  const double a = read.get<double>();
  if (!std::isfinite(a)) return written.is_null();
  return written.is_number() && written.get<double>() == a;
}

// Whether `written` is what the writer should make of `read` (objects of `read` sorted by name
// first when `sorted`).
bool sameValue(const JSON& read, const JSON& written, bool sorted) {
  if (read.is_number()) return sameNumber(read, written);
  if (read.type() != written.type()) return false;
  if (read.is_array()) {
    if (read.size() != written.size()) return false;
    for (std::size_t i = 0; i < read.size(); ++i) {
      if (!sameValue(read[i], written[i], sorted)) return false;
    }
    return true;
  }
  if (read.is_object()) {
    if (read.size() != written.size()) return false;
    auto at = written.begin();
    for (const auto& [key, value] : read.items()) {
      // In sorted order the member is looked up; as built it must be the next one.
      const auto found = sorted ? written.find(key) : at++;
      if (found == written.end() || found.key() != key) return false;
      if (!sameValue(value, *found, sorted)) return false;
    }
    return true;
  }
  return read == written;
}

bool sortedAtEveryLevel(const JSON& value) {
  if (value.is_array()) {
    for (const auto& item : value) {
      if (!sortedAtEveryLevel(item)) return false;
    }
  }
  if (value.is_object()) {
    const std::string* previous = nullptr;
    for (const auto& [key, item] : value.items()) {
      if (previous != nullptr && !(*previous < key)) return false;
      previous = &key;
      if (!sortedAtEveryLevel(item)) return false;
    }
  }
  return true;
}

void checkWrittenForm(const JSON& value, plovrin::JSONOrder order) {
  const bool sorted = order == plovrin::JSONOrder::sorted;
  const std::string form = plovrin::jsonForm(value, order);
  FUZZ_CHECK(!form.empty() && form.back() == '\n');
  auto again = plovrin::parseJSON(form);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(sameValue(value, *again, sorted));
  if (sorted) FUZZ_CHECK(sortedAtEveryLevel(*again));
  // Once through, the form is stable byte for byte. (Not before: -0.0 is written as -0, which
  // reads back as the integer 0.)
  const std::string second = plovrin::jsonForm(*again, order);
  auto third = plovrin::parseJSON(second);
  FUZZ_CHECK(third.ok());
  FUZZ_CHECK(plovrin::jsonForm(*third, order) == second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = plovrin::fuzz::textOf(data, size);
  auto parsed = plovrin::parseJSON(text);
  if (!parsed) {
    FUZZ_CHECK(!parsed.error().message().empty());
    return 0;
  }
  checkWrittenForm(*parsed, plovrin::JSONOrder::asBuilt);
  checkWrittenForm(*parsed, plovrin::JSONOrder::sorted);
  return 0;
}

/*
 * Builds the JSON that a collection form is filled from, and reads such a form back into a
 * CollectionInput without writing to the database. Reading starts from the existing collection's
 * values, or from defaults for a new one, and lays the keys that were sent over them. Problems are
 * gathered along the way and turned into an error only at the end, so a caller gets either a whole
 * input or the refusals together.
 */
#include "sandbox/collections/collection_form.h"

#include <fmt/format.h>

#include "sandbox/server/fields.h"
#include "sandbox/store/records.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

const Words kSortModes{"manual", "rating_desc", "rating_asc"};
const Words kLayouts{"list", "tiers"};

constexpr size_t kNameLimit = 100;
constexpr size_t kDescriptionLimit = 2000;

// Text that is blank once trimmed becomes none, so emptying the field clears the stored value.
// Other text comes back untrimmed.
std::optional<std::string> blankAsNone(std::optional<std::string> text) {
  if (text && trimmed(*text).empty()) return std::nullopt;
  return text;
}

// A word of `allowed`; an empty or missing one leaves `current` as it is.
void readChoice(Fields& fields, Problems& problems, const std::string& key, const Words& allowed,
                std::string& current) {
  if (!fields.given(key)) return;
  auto word = fields.text(key);
  if (!word) return;
  if (!isOneOf(*word, allowed)) {
    problems.add(key, fmt::format("The {} must be {}.", labelOf(key), listed(allowed)));
    return;
  }
  current = *word;
}

}  // namespace

JSON newCollectionForm(const std::optional<std::string>& spacePid) {
  JSON form{{"name", ""},
            {"description", nullptr},
            {"color", nullptr},
            {"visibility", spacePid ? "space_members" : "private"},
            {"sort_mode", "manual"},
            {"layout", "list"},
            {"is_smart", false},
            {"rules", JSON::object()}};
  if (spacePid) form["space_id"] = *spacePid;
  return form;
}

// The rules pass through storedRules() and rulesJSON() instead of going out as stored, so
// unreadable rules show as an empty object.
JSON collectionForm(const CollectionRow& collection) {
  return JSON{{"name", collection.name},
              {"description", optionalText(collection.description)},
              {"color", optionalText(collection.color)},
              {"visibility", collection.visibility},
              {"sort_mode", collection.sortMode},
              {"layout", collection.layout},
              {"is_smart", collection.isSmart},
              {"rules", rulesJSON(storedRules(collection.rules))}};
}

Result<CollectionInput> readCollectionForm(const JSON& body, const std::optional<CollectionRow>& existing,
                                           const Words& visibilities,
                                           const std::vector<CategoryRow>& library) {
  Problems problems;
  Fields fields(body, problems);
  CollectionInput input;
  // A new collection defaults to the first word, so `visibilities` must not be empty.
  input.visibility = visibilities.front();
  if (existing) {
    input.name = existing->name;
    input.description = existing->description;
    input.color = existing->color;
    input.visibility = existing->visibility;
    input.sortMode = existing->sortMode;
    input.layout = existing->layout;
    input.isSmart = existing->isSmart;
    input.rules = storedRules(existing->rules);
  }

  // A new collection needs a name even when the key is missing; an edit without the key keeps the
  // old one.
  if (!existing || fields.has("name")) {
    input.name = trimmed(fields.text("name").value_or(""));
    if (input.name.empty()) {
      if (!problems.has("name")) problems.add("name", "The name is required.");
    } else if (input.name.size() > kNameLimit) {
      problems.add("name", fmt::format("The name may be at most {} characters.", kNameLimit));
    }
  }
  if (fields.has("description")) {
    input.description = blankAsNone(fields.text("description"));
    if (input.description && input.description->size() > kDescriptionLimit) {
      problems.add("description",
                   fmt::format("The description may be at most {} characters.", kDescriptionLimit));
    }
  }
  if (fields.has("color")) {
    input.color = blankAsNone(fields.text("color"));
    if (input.color && !isHexColor(*input.color)) problems.add("color", "The color must look like #c2410c.");
  }
  // Unlike an empty sort mode, an empty visibility is not skipped: it is refused unless
  // `visibilities` holds it.
  if (fields.has("visibility")) {
    input.visibility = fields.text("visibility").value_or("");
    if (!problems.has("visibility") && !isOneOf(input.visibility, visibilities)) {
      problems.add("visibility", fmt::format("The visibility must be {}.", listed(visibilities)));
    }
  }
  readChoice(fields, problems, "sort_mode", kSortModes, input.sortMode);
  readChoice(fields, problems, "layout", kLayouts, input.layout);
  if (fields.given("is_smart")) input.isSmart = fields.flag("is_smart").value_or(input.isSmart);
  if (fields.has("rules")) {
    // Copied before the next line replaces the rules; for a new collection it is empty.
    std::vector<std::string> kept = input.rules.categoryIds;
    // The rules are replaced as a whole: stored rules with a limit and kinds, sent back as
    // {"limit": 5}, lose their kinds.
    input.rules = readRules(fields.raw("rules"), library, kept, problems);
  }
  PLOVRIN_CHECK(problems.status());
  return input;
}

}  // namespace plovrin::sandbox

// The collection form: what GET collections/create and collections/{collection}/edit send, and
// the judging of a form sent back whole: name, description, colour, visibility, sort mode,
// layout, whether it is smart, and its rules. Keys the form does not know are left alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sandbox/collections/collection_access.h"
#include "sandbox/collections/collection_rules.h"

namespace plovrin::sandbox {

// The form of a new collection; in a space (its public id given) it starts visible to the
// space's members and names the space.
JSON newCollectionForm(const std::optional<std::string>& spacePid);

// The form of a collection with its current values.
JSON collectionForm(const CollectionRow& collection);

// What a saved form sets; a key left out of the form keeps the collection's value.
struct CollectionInput {
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> color;
  std::string visibility;
  std::string sortMode = "manual";
  std::string layout = "list";
  bool isSmart = false;
  CollectionRules rules;
};

// Judges a form sent back; the 422 error names every field that does not fit. `existing` is
// the collection being edited (none for a new one); `library` the categories its rules may name.
Result<CollectionInput> readCollectionForm(const JSON& body, const std::optional<CollectionRow>& existing,
                                           const Words& visibilities,
                                           const std::vector<CategoryRow>& library);

}  // namespace plovrin::sandbox

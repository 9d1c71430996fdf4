// The category form: what GET categories/create and categories/{category}/edit send, and the
// judging of a form sent back whole: name, description, icon, colour, kind, visibility, the
// scale (rating_scale_min and rating_scale) and the weighted dimensions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/library/access.h"
#include "sandbox/store/records.h"

namespace plovrin::sandbox {

// The form of a new category; in a space it starts visible to the space's members.
JSON newCategoryForm(bool inSpace);

// The form of a category with its current values and dimensions.
JSON categoryForm(const CategoryRow& category, const std::vector<DimensionRow>& dimensions);

// One dimension of a saved form.
struct DimensionInput {
  std::optional<int64_t> id;  // the current dimension it keeps
  std::string name;
  std::optional<std::string> description;
  int weight = 1;
};

// What a saved form sets; a member left out of the form keeps the category's value.
struct CategoryInput {
  std::string name;
  std::optional<std::string> description;
  std::string icon;
  std::optional<std::string> color;
  std::optional<std::string> kind;
  std::string visibility;
  Scale scale;
  std::optional<std::vector<DimensionInput>> dimensions;
  bool dropScores = false;
};

// Judges a form sent back; the 422 error names every field that does not fit. `existing` is
// the category being edited (none for a new one) and `current` its dimensions.
Result<CategoryInput> readCategoryForm(const JSON& body, const std::optional<CategoryRow>& existing,
                                       const Words& visibilities, const std::vector<DimensionRow>& current);

}  // namespace plovrin::sandbox

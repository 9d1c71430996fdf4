/*
 * Gives the category form its outgoing shape and turns a returned form into checked input. The
 * blank form and the form of a stored category carry the same ten keys, and the reader looks for
 * those same names. Reading starts from the stored category or from defaults, then lets the fields
 * that were sent overwrite that start. One Problems object is shared by the field reader, the
 * top-level checks and the dimension loop, so judging goes on after a bad field and the result is
 * returned only if nothing was collected.
 */
#include "sandbox/library/category_form.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "sandbox/library/rules.h"
#include "sandbox/server/fields.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// Also the fallback when a form leaves the icon out or blank, so it has to satisfy the "ph-"
// prefix rule below. The colour default is only offered in the blank form: a new category sent
// without a colour gets none.
constexpr const char* kDefaultIcon = "ph-duotone ph-star";
constexpr const char* kDefaultColor = "#c2410c";

}  // namespace

JSON newCategoryForm(bool inSpace) {
  return JSON{{"name", ""},
              {"description", nullptr},
              {"icon", kDefaultIcon},
              {"color", kDefaultColor},
              {"kind", nullptr},
              {"visibility", inSpace ? "space_members" : "private"},
              {"rating_scale_min", 1},
              {"rating_scale", 10},
              {"dimensions", JSON::array()},
              {"dimension_history_policy", "keep"}};
}

// The history policy is no stored setting. It goes out as "keep" each time, so sending the form
// back unchanged never asks for scores to be dropped.
JSON categoryForm(const CategoryRow& category, const std::vector<DimensionRow>& dimensions) {
  JSON dims = JSON::array();
  for (const auto& d : dimensions) dims.push_back(dimensionJSON(d));
  return JSON{{"name", category.name},
              {"description", optionalText(category.description)},
              {"icon", category.icon},
              {"color", optionalText(category.color)},
              {"kind", optionalText(category.kind)},
              {"visibility", category.visibility},
              {"rating_scale_min", category.scale.min},
              {"rating_scale", category.scale.max},
              {"dimensions", std::move(dims)},
              {"dimension_history_policy", "keep"}};
}

namespace {

// Blank text counts as no text, but other text is returned as it came: "  a " keeps its spaces,
// unlike a name, which is trimmed.
std::optional<std::string> emptyAsNone(std::optional<std::string> text) {
  if (text && trimmed(*text).empty()) return std::nullopt;
  return text;
}

// Files problems under keys such as "dimensions.0.weight". An object with a bad member is still
// appended to the input, which does no harm because the caller returns the collected problems
// instead of the input.
void readDimensions(Fields& fields, Problems& problems, const std::vector<DimensionRow>& current,
                    CategoryInput& input) {
  const JSON& raw = fields.raw("dimensions");
  // Set before the null check on purpose: a null list means no dimensions at all, while a form
  // without the key leaves this optional empty.
  input.dimensions = std::vector<DimensionInput>();
  if (raw.is_null()) return;
  // A multipart form sends a list as numbered members ("dimensions[0][name]"): an object.
  if (!raw.is_array() && !raw.is_object()) {
    problems.add("dimensions", "The dimensions must be a list.");
    return;
  }
  std::vector<std::string> seen;
  size_t index = 0;
  for (const auto& item : raw) {
    // The index moves on before the item is judged, so a skipped item still uses up its number: if
    // the second item is not an object it is dimensions.1, and the third stays dimensions.2.
    std::string at = fmt::format("dimensions.{}", index++);
    if (!item.is_object()) {
      problems.add(at, "Each dimension must be an object with a name and a weight.");
      continue;
    }
    DimensionInput d;
    // A missing member is read as null, so absent and null take the same path here and for the
    // description and id below.
    const JSON& name = item.contains("name") ? item.at("name") : JSON();
    d.name = name.is_string() ? trimmed(name.get<std::string>()) : "";
    if (d.name.empty()) {
      problems.add(at + ".name", "Each dimension needs a name.");
    } else if (d.name.size() > 60) {
      problems.add(at + ".name", "A dimension's name may be at most 60 characters.");
    } else if (std::find(seen.begin(), seen.end(), folded(d.name)) != seen.end()) {
      problems.add(at + ".name", fmt::format("Two dimensions are named {}.", d.name));
    } else {
      seen.push_back(folded(d.name));
    }
    // A weight left out or null keeps the default of 1. Otherwise 2.5 fails because its floor is
    // 2, NaN fails because it equals nothing, and the range is checked before the cast, so the int
    // always holds the value.
    if (item.contains("weight") && !item.at("weight").is_null()) {
      auto weight = numberOf(item.at("weight"));
      if (!weight || *weight != std::floor(*weight) || *weight < 1 || *weight > 10) {
        problems.add(at + ".weight", "A dimension's weight is a whole number from 1 to 10.");
      } else {
        d.weight = static_cast<int>(*weight);
      }
    }
    const JSON& description = item.contains("description") ? item.at("description") : JSON();
    if (description.is_string()) {
      d.description = emptyAsNone(description.get<std::string>());
    } else if (!description.is_null()) {
      problems.add(at + ".description", "A dimension's description must be text.");
    }
    const JSON& id = item.contains("id") ? item.at("id") : JSON();
    if (id.is_string() && !id.get<std::string>().empty()) {
      std::string pid = id.get<std::string>();
      // The form carries the public pid and the input the row id. Searching only the given
      // dimensions stops a form from claiming one that belongs elsewhere. An empty or absent id
      // leaves the row id unset.
      auto match =
          std::find_if(current.begin(), current.end(), [&](const DimensionRow& c) { return c.pid == pid; });
      if (match == current.end()) {
        problems.add(at + ".id", fmt::format("There is no dimension {} on this category's scale.", pid));
      } else {
        d.id = match->id;
      }
    } else if (!id.is_null() && !id.is_string()) {
      problems.add(at + ".id", "A dimension's id must be text.");
    }
    input.dimensions->push_back(std::move(d));
  }
}

}  // namespace

Result<CategoryInput> readCategoryForm(const JSON& body, const std::optional<CategoryRow>& existing,
                                       const Words& visibilities, const std::vector<DimensionRow>& current) {
  Problems problems;
  Fields fields(body, problems);
  CategoryInput input;
  if (existing) {
    // Filled by position, so the order must follow the members of CategoryInput. The nullopt says
    // that no dimension list was sent.
    input = CategoryInput{existing->name,  existing->description, existing->icon,
                          existing->color, existing->kind,        existing->visibility,
                          existing->scale, std::nullopt,          false};
  } else {
    input.icon = kDefaultIcon;
    // The first of the allowed visibilities is the default, so the caller must pass a list that is
    // not empty.
    input.visibility = visibilities.front();
  }

  // A new category is checked even when the name is absent; an edit without a name keeps the
  // stored one.
  if (!existing || fields.has("name")) {
    input.name = trimmed(fields.text("name").value_or(""));
    if (input.name.empty()) {
      problems.add("name", "The name is required.");
    } else if (input.name.size() > 100) {
      problems.add("name", "The name may be at most 100 characters.");
    }
  }
  if (fields.has("description")) input.description = emptyAsNone(fields.text("description"));
  if (fields.has("icon")) {
    auto icon = trimmed(fields.text("icon").value_or(""));
    if (icon.empty()) {
      input.icon = kDefaultIcon;
    } else if (icon.rfind("ph-", 0) != 0 || icon.size() > 100) {
      problems.add("icon", "The icon must be a Phosphor icon class, such as ph-duotone ph-film.");
    } else {
      input.icon = icon;
    }
  }
  if (fields.has("color")) {
    input.color = emptyAsNone(fields.text("color"));
    if (input.color && !isHexColor(*input.color)) {
      problems.add("color", "The color must look like #c2410c.");
    }
  }
  if (fields.has("kind")) {
    input.kind = emptyAsNone(fields.text("kind"));
    if (input.kind && !isOneOf(*input.kind, kKinds)) {
      problems.add("kind", fmt::format("The kind must be {}.", listed(kKinds)));
    }
  }
  if (fields.has("visibility")) {
    input.visibility = fields.text("visibility").value_or("");
    if (!isOneOf(input.visibility, visibilities)) {
      problems.add("visibility", fmt::format("The visibility must be {}.", listed(visibilities)));
    }
  }
  if (fields.has("rating_scale_min")) {
    auto min = fields.integer("rating_scale_min");
    // A message already filed for this field is kept instead of being joined by a second one. The
    // accepted ranges, 0 to 1 here and 2 to 100 below, cannot overlap, so two accepted ends never
    // cross.
    if (!min || (*min != 0 && *min != 1)) {
      if (!problems.has("rating_scale_min"))
        problems.add("rating_scale_min", "The scale must start at 0 or 1.");
    } else {
      input.scale.min = static_cast<int>(*min);
    }
  }
  if (fields.has("rating_scale")) {
    auto max = fields.integer("rating_scale");
    if (!max || *max < 2 || *max > 100) {
      if (!problems.has("rating_scale"))
        problems.add("rating_scale", "The scale must end between 2 and 100.");
    } else {
      input.scale.max = static_cast<int>(*max);
    }
  }
  if (fields.has("dimensions")) readDimensions(fields, problems, current, input);
  if (fields.given("dimension_history_policy")) {
    auto policy = fields.text("dimension_history_policy").value_or("");
    if (policy != "keep" && policy != "remove") {
      problems.add("dimension_history_policy", "The dimension history policy must be keep or remove.");
    }
    input.dropScores = policy == "remove";
  }
  // Must come before the return: rejected values, such as a malformed colour, may already have
  // been written to the input.
  PLOVRIN_CHECK(problems.status());
  return input;
}

// A scale that no longer holds the scores already given would leave ratings no one can edit.

}  // namespace plovrin::sandbox

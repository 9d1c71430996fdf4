/*
 * Builds the space form for new and existing spaces and reads it back into a SpaceInput. Reading
 * starts from the existing values, lays the sent fields over them and gathers problems along the
 * way, so one refusal can name several fields.
 */
#include "sandbox/spaces/space_form.h"

#include <fmt/format.h>

#include "sandbox/library/rules.h"
#include "sandbox/server/fields.h"
#include "sandbox/store/records.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

constexpr size_t kSpaceNameLimit = 100;
constexpr size_t kSpaceDescriptionLimit = 2000;

}  // namespace

JSON newSpaceForm() { return JSON{{"name", ""}, {"description", nullptr}, {"visibility", "space_members"}}; }

JSON spaceForm(const SpaceStanding& space) {
  return JSON{{"name", space.name},
              {"description", optionalText(space.description)},
              {"visibility", space.visibility}};
}

Result<SpaceInput> readSpaceForm(const JSON& body, const std::optional<SpaceStanding>& existing) {
  Problems problems;
  Fields fields(body, problems);
  SpaceInput input;
  if (existing) {
    input.name = existing->name;
    input.description = existing->description;
    input.visibility = existing->visibility;
  }
  // A new space is always judged on its name, even when the key is absent; an edit only when the
  // key was sent.
  if (!existing || fields.has("name")) {
    input.name = trimmed(fields.text("name").value_or(""));
    if (input.name.empty()) {
      // A problem already recorded for the name is kept, without a second message on top.
      if (!problems.has("name")) problems.add("name", "The name is required.");
    } else if (input.name.size() > kSpaceNameLimit) {
      problems.add("name", fmt::format("The name may be at most {} characters.", kSpaceNameLimit));
    }
  }
  if (fields.has("description")) {
    input.description = fields.text("description");
    // A description of only spaces becomes none; any other keeps its outer spaces, which count
    // towards the limit.
    if (input.description && trimmed(*input.description).empty()) input.description.reset();
    if (input.description && input.description->size() > kSpaceDescriptionLimit) {
      problems.add("description",
                   fmt::format("The description may be at most {} characters.", kSpaceDescriptionLimit));
    }
  }
  if (fields.has("visibility")) {
    input.visibility = fields.text("visibility").value_or("");
    if (!problems.has("visibility") && !isOneOf(input.visibility, kSpaceVisibilities)) {
      problems.add("visibility", fmt::format("The visibility must be {}.", listed(kSpaceVisibilities)));
    }
  }
  PLOVRIN_CHECK(problems.status());
  return input;
}

}  // namespace plovrin::sandbox

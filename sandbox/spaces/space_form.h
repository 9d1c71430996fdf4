// The space form: what GET spaces/create and spaces/{space}/edit send, and the judging of a
// form sent back whole: a name, a description, and who sees the space. Keys the form does not
// know are left alone.
#pragma once

#include <optional>
#include <string>

#include "sandbox/spaces/space_standing.h"

namespace plovrin::sandbox {

// A new space starts seen by its members only.
JSON newSpaceForm();

// The form of a space with its current values.
JSON spaceForm(const SpaceStanding& space);

// What a saved form sets; a key left out of the form keeps the space's value.
struct SpaceInput {
  std::string name;
  std::optional<std::string> description;
  std::string visibility = "space_members";
};

// Judges a form sent back; the 422 error names every field that does not fit. `existing` is
// the space being edited (none for a new one).
Result<SpaceInput> readSpaceForm(const JSON& body, const std::optional<SpaceStanding>& existing);

}  // namespace plovrin::sandbox

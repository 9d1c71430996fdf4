// Categories the service makes for the caller rather than through the category form: an
// import's new destination, the game list of a Steam import, the first-run setup's kinds.
// Each is private to the caller's own library, with an icon for its kind.
#pragma once

#include <string>
#include <vector>

#include "sandbox/library/access.h"

namespace plovrin::sandbox {

struct NewDimension {
  std::string name;
  int weight = 1;
};

struct NewCategory {
  std::string name;
  std::string kind;
  Scale scale;
  std::vector<NewDimension> dimensions;
};

Result<CategoryRow> makePrivateCategory(const Call& call, const NewCategory& category);

}  // namespace plovrin::sandbox

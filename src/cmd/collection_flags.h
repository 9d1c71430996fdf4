// The flags of `collections create` and `collections edit`, and how they fill the service's
// collection form. A flag counts as given when the command line names it (Command::changed), never
// by its value, so "--min-score 0" or "--kind ''" is sent as given.
#pragma once

#include <string>
#include <vector>

#include "api/client.h"
#include "cli/command.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin {

class App;

// The smart-rule flags, in the order they are registered and sent.
struct ruleFlags {
  std::vector<std::string> categories;  // --category, one per occurrence
  std::vector<std::string> statuses;    // --status
  std::vector<std::string> kinds;       // --kind
  double minScore = 0;                  // --min-score, out of 10
  double maxScore = 0;                  // --max-score, out of 10
  std::string rated;                    // --rated: any, rated or unrated
  int year = 0;                         // --year: experienced in this year
  int finishedYear = 0;                 // --finished-year
  int limit = 0;                        // --max-topics
  std::string sort;                     // --sort-rules: score_desc, recent or random

  // The names of the ten flags, in order.
  static const std::vector<std::string>& names();

  void registerFlags(cli::Command& command);
  // Whether the command line names any of them.
  static bool anyGiven(const cli::Command& command);
  // The checks that need no service: the statuses and --rated against their words.
  Status check(const cli::Command& command) const;
};

struct collectionFlags {
  bool create = false;  // create (else edit)
  std::string name;     // --name (edit)
  std::string description;
  std::string color;
  std::string visibility;
  std::string sort;
  std::string layout;
  std::string space;  // --space (create)
  bool smart = false;
  bool handPicked = false;  // --hand-picked (edit)
  ruleFlags rules;

  void registerFlags(App& app, cli::Command& command);
  // The checks that need no service (exit 2).
  Status check(const cli::Command& command) const;
};

// Sets the form's keys for the flags given; every other key goes back as it came. `name` is the
// joined name of create; `spaceID` the space a new collection is made in (empty for none).
Status fillCollectionForm(App& app, const cli::Command& command, const collectionFlags& flags,
                          const std::string& name, const std::string& spaceID, api::Form& form);

}  // namespace plovrin

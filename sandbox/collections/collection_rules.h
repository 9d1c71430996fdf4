// A smart collection's rules: judging the "rules" object of a collection form, keeping it, and
// which topics of the library the rules bring in, which first, and how many.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/library/access.h"

namespace plovrin::sandbox {

// What the rules look at in a topic of the library, as seen by the one reading the collection.
struct LibraryTopic {
  int64_t id = 0;
  std::string pid;
  std::string name;
  std::string categoryPid;
  std::string categoryName;
  std::optional<std::string> kind;  // the category's
  Scale scale;
  std::string status;                     // tracking status, "" when not tracked
  std::optional<std::string> finishedOn;  // the day it became finished
  std::optional<double> score;            // the latest score, on the category's scale
  std::string ratedOn;                    // the day of that rating, "" when not rated
  int64_t ratingID = 0;                   // that rating, to order ratings of one day

  // The latest score out of 10, whatever the scale: 4 of 1-5 is 8, 75 of 0-100 is 7.5, 8 of 1-10 is 8.
  std::optional<double> outOfTen() const;
};

struct CollectionRules {
  std::vector<std::string> categoryIds;
  std::vector<std::string> statuses;
  std::vector<std::string> kinds;
  std::optional<double> minScore;  // out of 10
  std::optional<double> maxScore;
  std::optional<int64_t> experiencedYear;  // the year of the latest rating
  std::optional<int64_t> finishedYear;
  std::optional<int64_t> limit;
  std::string rated = "any";  // any, rated, unrated
  std::string sort;           // score_desc, recent, random; "" in the order the topics were added
};

// Judges a form's "rules" value (null or {} for none). Category ids must name one of
// `categories`, the library the collection draws from, or be among `kept`, the ids the rules
// had before: an edit form sent back after a category went to the trash must still save, and
// dropping the id would widen the rule. Problems go under "rules.<key>".
CollectionRules readRules(const JSON& value, const std::vector<CategoryRow>& categories,
                          const std::vector<std::string>& kept, Problems& problems);

// The rules as the form sends them: only the keys that are set.
JSON rulesJSON(const CollectionRules& rules);

// Rules as they were stored; what cannot be read counts as no rule.
CollectionRules storedRules(const std::string& text);

// Whether the rules take the topic in.
bool admits(const CollectionRules& rules, const LibraryTopic& topic);

// The topics that the rules take in, the first ones first, at most the limit. A random order
// is the same on every read of one collection (`shuffleSeed`), so pages do not jump.
std::vector<LibraryTopic> gather(const CollectionRules& rules, std::vector<LibraryTopic> topics,
                                 int64_t shuffleSeed);

}  // namespace plovrin::sandbox

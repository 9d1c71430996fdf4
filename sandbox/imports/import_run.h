// Taking an import's rows into the library: where each kind of title goes, a rating put on
// the destination's scale, the topic a row is (a title of the same name, and of the same year
// when both are known), and the run, which takes rows at a steady pace from the start; the
// import worker (import_worker.h) keeps every run up to date in the background.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/imports/import_record.h"
#include "sandbox/library/access.h"

namespace plovrin::sandbox {

// Where the titles of a kind go: a category of the caller's, or a new one made at the start.
struct ImportDestination {
  std::string kind;
  std::optional<CategoryRow> category;  // none: a new category
  std::string newName;                  // the new category's name
  Scale newScale;
  std::string goneID;  // a started import's category that was deleted since
};

// The destination of each kind: the one given ("new" or a category id), else a new category.
// What cannot be used is noted under "destinations.<kind>".
Result<std::vector<ImportDestination>> importDestinations(const Call& call, const std::string& source,
                                                          const std::vector<std::string>& kinds,
                                                          const std::map<std::string, std::string>& given,
                                                          Problems& problems);

// Makes the new categories and gives every kind's category id.
Result<std::map<std::string, std::string>> fixDestinations(
    const Call& call, const std::vector<ImportDestination>& destinations);

// A rating given as a share of its source's scale, out of the scale's top (as every score out of
// 10 is read), at the scale's step and within it: 0.7 is 7 of 1-10, 3.5 of 1-5, 70 of 0-100.
double scoreOnScale(double share, const Scale& scale);

// The topic among a category's topics that the row is, if there is one: the first, in the order
// they were added, whose name (trimmed, case-folded) is the row's "Title (Year)", or its title
// when the topic came from no import of another year. Topics of other names are passed over.
Result<std::optional<TopicRow>> topicOfEntry(Database& db, const std::vector<TopicRow>& topics,
                                             const ExportEntry& entry);

// The names, trimmed and case-folded, that topicOfEntry matches a row by: its title, and the
// "Title (Year)" of a remake.
std::vector<std::string> importEntryNames(const ExportEntry& entry);

// Takes a few rows that are due by now of one running import (the oldest with any), as its
// owner, and gives whether it took any: false when no import has rows due. The caller holds the
// store's lock and a transaction, and calls again until it gives false.
Result<bool> takeDueImportRows(Database& db, const Settings& settings);

// Rows taken per second of a run of `total` rows: a small file still takes a few seconds, so
// that its progress can be seen; a large one is done within about twenty.
int64_t importPace(int64_t total);

}  // namespace plovrin::sandbox

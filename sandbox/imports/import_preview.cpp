/*
 * Works out what taking in an export would do. For each destination it counts the rows of that
 * kind, the distinct titles among them and how many would create or update a topic, then lists the
 * rows with problems. fixedDestinations rebuilds destinations from the category ids kept in an
 * import's record, in the form importPreview takes. Rows are matched to topics by topicOfEntry,
 * and an error from a lookup ends the preview.
 */
#include "sandbox/imports/import_preview.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// The first problems, so that a file of nothing but bad rows keeps the preview small.
constexpr size_t kProblemsShown = 50;

JSON destinationJSON(const ImportDestination& destination) {
  // This must come first: a gone destination has no category either and would otherwise be shown
  // as a new one.
  if (!destination.goneID.empty()) return JSON{{"id", destination.goneID}, {"name", nullptr}, {"gone", true}};
  if (!destination.category) {
    return JSON{{"id", nullptr},
                {"name", destination.newName},
                {"new", true},
                {"scaleMin", destination.newScale.min},
                {"scaleMax", destination.newScale.max}};
  }
  const CategoryRow& category = *destination.category;
  return JSON{{"id", category.pid},
              {"name", category.name},
              {"new", false},
              {"scaleMin", category.scale.min},
              {"scaleMax", category.scale.max},
              {"spaceName", category.spaceID ? JSON(category.spaceName) : JSON(nullptr)}};
}

}  // namespace

Result<JSON> importPreview(const Call& call, const std::vector<ExportEntry>& entries,
                           const std::vector<ImportDestination>& destinations) {
  JSON kinds = JSON::array();
  for (const auto& destination : destinations) {
    // The pointers lead into `entries`, which must stay unchanged while they are used.
    std::vector<const ExportEntry*> ofKind;
    for (const auto& entry : entries) {
      if (entry.problem.empty() && entry.kind == destination.kind) ofKind.push_back(&entry);
    }
    // The destination's topics by their folded names, folded once: a large file into a large
    // category would otherwise fold every name of the category for each row.
    std::map<std::string, std::vector<TopicRow>> topicsByName;
    if (destination.category) {
      PLOVRIN_TRY(auto found, topicsIn(call, *destination.category));
      // The keys have to be folded the same way as the names importEntryNames returns, or the
      // lookup below finds nothing.
      for (auto& topic : found) topicsByName[folded(trimmed(topic.name))].push_back(std::move(topic));
    }
    std::set<std::tuple<std::string, int>> titles;
    int64_t toCreate = 0, toUpdate = 0;
    for (const ExportEntry* entry : ofKind) {
      // Rows with the same folded title and year count once. Dune 2021 twice and Dune 1984 make
      // three rows but two titles, and a row without a year counts as year 0. Create and update
      // therefore add up to the number of titles.
      if (!titles.emplace(folded(entry->title), entry->year.value_or(0)).second) continue;
      std::vector<TopicRow> namesakes;
      // An entry can go by several names, so the topics under each are gathered before one is
      // chosen.
      for (const auto& name : importEntryNames(*entry)) {
        auto found = topicsByName.find(name);
        if (found != topicsByName.end())
          namesakes.insert(namesakes.end(), found->second.begin(), found->second.end());
      }
      // In the order they were added, as topicOfEntry takes the first that matches.
      std::sort(namesakes.begin(), namesakes.end(),
                [](const TopicRow& a, const TopicRow& b) { return a.id < b.id; });
      PLOVRIN_TRY(auto existing, topicOfEntry(call.db, namesakes, *entry));
      ++(existing ? toUpdate : toCreate);
    }
    kinds.push_back(JSON{{"kind", destination.kind},
                         {"rows", ofKind.size()},
                         {"titles", titles.size()},
                         {"counts", entryCounts(ofKind)},
                         {"destination", destinationJSON(destination)},
                         {"create", toCreate},
                         {"update", toUpdate}});
  }
  JSON problems = JSON::array();
  size_t problemCount = 0;
  for (const auto& entry : entries) {
    if (entry.problem.empty()) continue;
    // Counting goes on past the limit: 53 bad rows give 50 shown and 3 not shown.
    if (++problemCount > kProblemsShown) continue;
    problems.push_back(JSON{{"row", entry.position}, {"title", entry.title}, {"reason", entry.problem}});
  }
  return JSON{{"kinds", std::move(kinds)},
              {"problems", std::move(problems)},
              {"problemsNotShown", problemCount > kProblemsShown ? problemCount - kProblemsShown : 0}};
}

// Gives one destination for each kind, in the order of `kinds`. A kind the record has no category
// for keeps an empty name and the default scale.
Result<std::vector<ImportDestination>> fixedDestinations(const Call& call, const ImportRecord& record,
                                                         const std::vector<std::string>& kinds) {
  std::vector<ImportDestination> destinations;
  for (const auto& kind : kinds) {
    ImportDestination destination{kind, std::nullopt, "", Scale{}, ""};
    auto fixed = record.destinations.find(kind);
    if (fixed != record.destinations.end()) {
      auto category = visibleCategory(call, fixed->second);
      if (category) {
        destination.category = *category;
      } else if (!errorAs<Refusal>(category.error())) {
        return category.error();
      }
    }
    if (!destination.category && fixed != record.destinations.end()) destination.goneID = fixed->second;
    destinations.push_back(std::move(destination));
  }
  return destinations;
}

}  // namespace plovrin::sandbox

/*
 * Turns a smart collection's rules from JSON into CollectionRules and back, and applies them to
 * topics already in memory. parseRules() does the reading for both sources: readRules() adds the
 * check of category ids for a form and hands the problems on, while storedRules() drops them and
 * keeps whatever could be read. gather() then filters with admits(), sorts and cuts to the limit,
 * in that order. Scores are compared out of 10 throughout, by way of outOfTen().
 */
#include "sandbox/collections/collection_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "sandbox/server/fields.h"

namespace plovrin::sandbox {

namespace {

const Words kRatedChoices{"any", "rated", "unrated"};
const Words kRuleSorts{"score_desc", "recent", "random"};

constexpr int64_t kLimitMax = 1000;

std::string ruleKey(const std::string& key) { return "rules." + key; }

// A list of words; each must be one of `allowed` when that is given. Repeated words count once.
std::vector<std::string> ruleWords(const JSON& rules, const std::string& key, const Words* allowed,
                                   Problems& problems) {
  std::vector<std::string> words;
  if (!rules.contains(key) || rules.at(key).is_null()) return words;
  const JSON& value = rules.at(key);
  if (!value.is_array()) {
    problems.add(ruleKey(key), fmt::format("The {} rule must be a list.", labelOf(key)));
    return words;
  }
  for (size_t i = 0; i < value.size(); ++i) {
    const JSON& item = value[i];
    // The problem key carries the item's place in the list as sent, so a bad second status is
    // reported under "rules.statuses.1".
    std::string at = fmt::format("{}.{}", ruleKey(key), i);
    if (!item.is_string() || item.get<std::string>().empty()) {
      problems.add(at, fmt::format("Each of the {} must be a word.", labelOf(key)));
      continue;
    }
    std::string word = item.get<std::string>();
    if (allowed && !isOneOf(word, *allowed)) {
      problems.add(at, fmt::format("Each of the {} must be {}.", labelOf(key), listed(*allowed)));
      continue;
    }
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
  }
  return words;
}

// A score out of range is reported and then treated as not set, so the comparison of min and max
// in parseRules() only sees bounds from 0 to 10.
std::optional<double> ruleScore(Fields& fields, const std::string& key, Problems& problems) {
  auto score = fields.number(key);
  if (score && (*score < 0 || *score > 10)) {
    problems.add(ruleKey(key), fmt::format("The {} is out of 10: from 0 to 10.", labelOf(key)));
    return std::nullopt;
  }
  return score;
}

// Both ends are allowed: with 1 and 1000, a limit of 1000 passes and 1001 is reported and dropped.
std::optional<int64_t> ruleWhole(Fields& fields, const std::string& key, int64_t low, int64_t high,
                                 Problems& problems) {
  auto number = fields.integer(key);
  if (number && (*number < low || *number > high)) {
    problems.add(ruleKey(key), fmt::format("The {} must be from {} to {}.", labelOf(key), low, high));
    return std::nullopt;
  }
  return number;
}

// An empty word counts as not set and is no problem; parseRules() then falls back to its default.
std::optional<std::string> ruleChoice(Fields& fields, const std::string& key, const Words& allowed,
                                      Problems& problems) {
  auto word = fields.text(key);
  if (word && !word->empty() && !isOneOf(*word, allowed)) {
    problems.add(ruleKey(key), fmt::format("The {} rule must be {}.", labelOf(key), listed(allowed)));
    return std::nullopt;
  }
  if (word && word->empty()) return std::nullopt;
  return word;
}

// Reads every rule without asking the database.
CollectionRules parseRules(const JSON& value, Problems& problems) {
  CollectionRules rules;
  if (value.is_null()) return rules;
  if (!value.is_object()) {
    problems.add("rules", "The rules must be an object.");
    return rules;
  }
  // There are two collectors: what Fields itself refuses lands in `own` and is moved over at the
  // end, while the checks in this file write to `problems` directly with the full key.
  Problems own;
  Fields fields(value, own);
  rules.categoryIds = ruleWords(value, "category_ids", nullptr, problems);
  rules.statuses = ruleWords(value, "statuses", &kStatuses, problems);
  rules.kinds = ruleWords(value, "kinds", &kKinds, problems);
  rules.minScore = ruleScore(fields, "min_score", problems);
  rules.maxScore = ruleScore(fields, "max_score", problems);
  // Equal bounds are fine and pick one score. Crossed bounds both stay set, so where the problems
  // are ignored, as in storedRules(), a range of 8 to 5 admits no topic.
  if (rules.minScore && rules.maxScore && *rules.minScore > *rules.maxScore) {
    problems.add(ruleKey("max_score"), "The max score cannot be below the min score.");
  }
  rules.experiencedYear = ruleWhole(fields, "experienced_year", 1, 9999, problems);
  rules.finishedYear = ruleWhole(fields, "finished_year", 1, 9999, problems);
  rules.limit = ruleWhole(fields, "limit", 1, kLimitMax, problems);
  rules.rated = ruleChoice(fields, "rated", kRatedChoices, problems).value_or("any");
  rules.sort = ruleChoice(fields, "sort", kRuleSorts, problems).value_or("");
  if (own.any()) {
    // Fields names a problem by the bare key; in the form the field is "rules.<key>".
    Error error = own.error();
    if (const auto* refusal = errorAs<Refusal>(error)) {
      for (const auto& [field, messages] : refusal->fields) {
        for (const auto& message : messages) problems.add(ruleKey(field), message);
      }
    }
  }
  return rules;
}

// Compares the first four characters, so the day must begin with its year; the year is padded to
// match, 987 becoming "0987". An empty day, as of an unrated topic, lies in no year.
bool inYear(const std::string& day, int64_t year) {
  return day.size() >= 4 && day.substr(0, 4) == fmt::format("{:04}", year);
}

bool listHas(const std::vector<std::string>& list, const std::string& word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// splitmix64: spreads neighbouring ids far apart, so a shuffle by it looks random.
uint64_t shuffleKey(int64_t seed, int64_t id) {
  // The arithmetic is unsigned so that it wraps around, where signed overflow would be undefined.
  // Each step can be undone, so under one seed two different ids never share a key.
  uint64_t x = static_cast<uint64_t>(seed) * 0x9E3779B97F4A7C15ULL + static_cast<uint64_t>(id);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

}  // namespace

std::optional<double> LibraryTopic::outOfTen() const {
  if (!score) return std::nullopt;
  // Such a scale gives no proportion, and a top of 0 would divide by zero; the topic then counts
  // as unrated in admits() and gather(). The bottom of a usable scale is not moved to 0: 1 of 1-5
  // is 2.
  if (scale.max <= 0 || scale.max <= scale.min) return std::nullopt;
  // The top of the scale is 10 and the score keeps its proportion to it, so that 8 of 1-10 is
  // still 8: a rule of "8 or more" must not leave out the films rated 8.
  return *score / scale.max * 10;
}

// The rules come back even when problems were added, unknown ids included, so the caller must
// check `problems` before using them, as readCollectionForm() does.
CollectionRules readRules(const JSON& value, const std::vector<CategoryRow>& categories,
                          const std::vector<std::string>& kept, Problems& problems) {
  CollectionRules rules = parseRules(value, problems);
  for (size_t i = 0; i < rules.categoryIds.size(); ++i) {
    const std::string& pid = rules.categoryIds[i];
    bool known =
        listHas(kept, pid) || std::any_of(categories.begin(), categories.end(),
                                          [&](const CategoryRow& category) { return category.pid == pid; });
    if (!known) {
      problems.add(fmt::format("rules.category_ids.{}", i),
                   fmt::format("There is no category {} in this collection's library.", pid));
    }
  }
  return rules;
}

// The values left out are the ones parseRules() falls back to, "any" for rated and "" for sort, so
// reading the result again gives the same rules.
JSON rulesJSON(const CollectionRules& rules) {
  JSON json = JSON::object();
  if (!rules.categoryIds.empty()) json["category_ids"] = rules.categoryIds;
  if (!rules.statuses.empty()) json["statuses"] = rules.statuses;
  if (!rules.kinds.empty()) json["kinds"] = rules.kinds;
  if (rules.minScore) json["min_score"] = *rules.minScore;
  if (rules.maxScore) json["max_score"] = *rules.maxScore;
  if (rules.experiencedYear) json["experienced_year"] = *rules.experiencedYear;
  if (rules.finishedYear) json["finished_year"] = *rules.finishedYear;
  if (rules.limit) json["limit"] = *rules.limit;
  if (rules.rated != "any") json["rated"] = rules.rated;
  if (!rules.sort.empty()) json["sort"] = rules.sort;
  return json;
}

CollectionRules storedRules(const std::string& text) {
  if (text.empty()) return {};
  // With the last argument false, bad JSON gives a discarded value instead of an exception.
  JSON value = JSON::parse(text, nullptr, false);
  if (value.is_discarded()) return {};
  Problems ignored;
  // One bad rule does not take the others with it: {"limit": 0, "min_score": 7} still gives a min
  // score of 7, without a limit.
  return parseRules(value, ignored);
}

// Every rule that is set must hold, while within a list one match is enough. Rules with nothing
// set admit every topic.
bool admits(const CollectionRules& rules, const LibraryTopic& topic) {
  if (!rules.categoryIds.empty() && !listHas(rules.categoryIds, topic.categoryPid)) return false;
  // An untracked topic has the status "", which ruleWords() never lets into the list, so any
  // status rule leaves it out. The same goes for a missing kind below.
  if (!rules.statuses.empty() && !listHas(rules.statuses, topic.status)) return false;
  if (!rules.kinds.empty() && !listHas(rules.kinds, topic.kind.value_or(""))) return false;
  auto score = topic.outOfTen();
  if (rules.rated == "rated" && !score) return false;
  if (rules.rated == "unrated" && score) return false;
  // A score shown to one decimal as 8 must pass "at least 8", whatever the rounding of the scale.
  constexpr double kSlack = 1e-9;
  // Either bound also shuts out unrated topics, so a bound together with "unrated" admits nothing.
  if (rules.minScore && (!score || *score < *rules.minScore - kSlack)) return false;
  if (rules.maxScore && (!score || *score > *rules.maxScore + kSlack)) return false;
  if (rules.experiencedYear && !inYear(topic.ratedOn, *rules.experiencedYear)) return false;
  if (rules.finishedYear && !inYear(topic.finishedOn.value_or(""), *rules.finishedYear)) return false;
  return true;
}

std::vector<LibraryTopic> gather(const CollectionRules& rules, std::vector<LibraryTopic> topics,
                                 int64_t shuffleSeed) {
  std::erase_if(topics, [&](const LibraryTopic& topic) { return !admits(rules, topic); });
  auto before = [&](const LibraryTopic& a, const LibraryTopic& b) {
    if (rules.sort == "score_desc") {
      // Unrated topics last: -1 is below every score out of 10.
      double as = a.outOfTen().value_or(-1), bs = b.outOfTen().value_or(-1);
      // The scores are swapped between the sides to put the highest first, while the ids are not:
      // 9 goes before 7, and of two equal scores the lower id goes first.
      return std::tie(bs, a.id) < std::tie(as, b.id);
    }
    if (rules.sort == "recent") {
      // The latest day goes first, then the higher rating id within a day. Days compare as text,
      // so the unrated, with an empty day, come last.
      return std::tie(b.ratedOn, b.ratingID, a.id) < std::tie(a.ratedOn, a.ratingID, b.id);
    }
    // The key depends on the seed and the topic's own id alone, so adding or removing a topic does
    // not reorder the others.
    if (rules.sort == "random") {
      return std::tuple(shuffleKey(shuffleSeed, a.id), a.id) <
             std::tuple(shuffleKey(shuffleSeed, b.id), b.id);
    }
    return a.id < b.id;
  };
  std::stable_sort(topics.begin(), topics.end(), before);
  // Cutting comes after sorting, so a limit of 3 with score_desc keeps the three best. The limit
  // must not be negative, since the cast would make it huge; parseRules() ensures at least 1.
  if (rules.limit && topics.size() > static_cast<size_t>(*rules.limit)) {
    topics.resize(static_cast<size_t>(*rules.limit));
  }
  return topics;
}

}  // namespace plovrin::sandbox

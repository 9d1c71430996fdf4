/*
 * Settles where each kind of title goes, then takes an import's rows into those categories a few
 * at a time. Each call of takeDueImportRows picks one running import, acts as its owner and hands
 * the next rows to advanceImport, which takes them in order through takeEntry. There a row finds
 * or makes its topic, then adds its rating or review, then raises the topic's status. What a row
 * did and how far the run is are written to the database, and the next call goes on from the
 * stored `processed`. The rows and that progress must therefore be committed together, or rows
 * would be taken twice or passed over.
 */
#include "sandbox/imports/import_run.h"

#include <fmt/format.h>

#include <cmath>

#include "sandbox/library/private_category.h"
#include "sandbox/library/ratings.h"
#include "sandbox/library/tracking.h"
#include "sandbox/sign_in/accounts.h"
#include "sandbox/store/ids.h"
#include "sandbox/store/records.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// A source not listed here is shown by its stored name.
std::string sourceLabel(const std::string& source) {
  if (source == "imdb") return "IMDb";
  if (source == "letterboxd") return "Letterboxd";
  if (source == "goodreads") return "Goodreads";
  return source;
}

std::string pluralOfKind(const std::string& kind) {
  if (kind == "movie") return "Films";
  if (kind == "tv") return "TV shows";
  if (kind == "book") return "Books";
  if (kind == "game") return "Games";
  if (kind == "podcast") return "Podcasts";
  if (kind == "music") return "Music";
  return "Titles";
}

// The scale of a new category: the source's own, so that its ratings keep their steps
// (Letterboxd's half stars from 0.5 need a scale from 0).
Scale sourceScale(const std::string& source) {
  if (source == "letterboxd") return Scale{0, 5};
  if (source == "goodreads") return Scale{1, 5};
  return Scale{1, 10};
}

// How far along a title is; a row never moves a topic back (a film finished stays finished
// when the watchlist still has it).
int statusRank(const std::string& status) {
  if (status == "finished") return 4;
  if (status == "dropped") return 3;
  if (status == "in_progress" || status == "paused") return 2;
  if (status == "planned") return 1;
  return 0;
}

// Gives "creator, 1999", or whichever of the two is known; with neither it is empty, which
// makeTopic stores as null.
std::string entryDescription(const ExportEntry& entry) {
  std::string year = entry.year ? std::to_string(*entry.year) : "";
  if (entry.creator.empty()) return year;
  return year.empty() ? entry.creator : entry.creator + ", " + year;
}

// Rows taken in one transaction: the store's lock is let go between them, so that a large
// import does not keep other requests waiting.
constexpr int64_t kImportRowsPerTransaction = 5;

// Created and updated rows have no reason; skipped and failed ones say why.
struct RowOutcome {
  std::string outcome;  // created, updated, skipped, failed
  std::string reason;
};

// Keeps a file imported twice from doubling its ratings. The same score on another day is a rating
// of its own, while two ratings without a day count as the same day. Scores are compared with a
// small tolerance because they are computed doubles.
Result<bool> sameRatingExists(const Call& call, int64_t topicID, double score,
                              const std::optional<std::string>& day) {
  PLOVRIN_TRY(auto rows, call.db.query("SELECT score, experienced_at FROM ratings WHERE topic_id = ? AND "
                                       "user_id = ? AND deleted_at IS NULL",
                                       {topicID, call.me().id}));
  for (const auto& row : rows) {
    if (std::abs(row.real("score") - score) < 1e-9 && row.optText("experienced_at") == day) return true;
  }
  return false;
}

// True when a rating was added. False has two meanings, told apart by `problem`: filled when the
// category refuses the score, left empty when the rating is there already. The entry must have a
// score.
Result<bool> takeRating(const Call& call, const CategoryRow& category, const TopicRow& topic,
                        const ExportEntry& entry, bool withReview, std::string& problem) {
  double score = scoreOnScale(*entry.score, category.scale);
  if (auto wrong = scoreProblem(category.scale, score, "The rating")) {
    problem = *wrong;
    return false;
  }
  // The search uses the score on the category's scale, since that is how ratings are stored; the
  // file's share would not match them.
  PLOVRIN_TRY(auto known, sameRatingExists(call, topic.id, score, entry.day));
  if (known) return false;
  RatingValues values;
  values.score = score;
  values.experiencedAt = entry.day;
  if (withReview) values.notes = entry.review;
  PLOVRIN_TRY(auto dimensions, dimensionsOf(call.db, category.id));
  // Every dimension gets the one score the file has, so that their weighted average is it.
  for (const auto& dimension : dimensions) values.dimensionScores.emplace_back(dimension.id, score);
  PLOVRIN_CHECK(addRating(call, topic, values));
  return true;
}

// A review without a rating becomes a private note of the topic, once.
Result<bool> takeReviewNote(const Call& call, const TopicRow& topic, const std::string& review) {
  // Only the exact text in a note that is not deleted counts as known, so a review whose note was
  // deleted is added again by a later import.
  PLOVRIN_TRY(auto known,
              call.db.one("SELECT 1 FROM notes WHERE topic_id = ? AND user_id = ? AND kind = 'note' "
                          "AND body = ? AND deleted = 0",
                          {topic.id, call.me().id, review}));
  if (known) return false;
  PLOVRIN_TRY(auto pid, newBareID(call.db, "notes", "note-"));
  PLOVRIN_CHECK(
      call.db.exec("INSERT INTO notes (pid, topic_id, user_id, kind, body, visibility, created_at) "
                   "VALUES (?, ?, ?, 'note', ?, 'private', ?)",
                   {pid, topic.id, call.me().id, review, call.now}));
  return true;
}

// For a row that topicOfEntry found no topic for; it relies on that search having been made and
// does not look for a match itself.
Result<TopicRow> makeTopic(const Call& call, const CategoryRow& category, const ExportEntry& entry) {
  std::string name = entry.title;
  // Another title of this name that is known to be of another year (a remake) is kept apart.
  if (entry.year) {
    // A topic of this name that is still here was passed over by topicOfEntry, so its recorded
    // year differs. With "Dune" of 1984 in the category, a row "Dune" of 2021 becomes "Dune
    // (2021)". A row without a year needs no such check, as it would have matched any topic of its
    // name.
    PLOVRIN_TRY(auto namesakes, topicsWithFoldedName(call.db, category.id, {folded(name)}));
    if (!namesakes.empty()) name = fmt::format("{} ({})", entry.title, *entry.year);
  }
  std::string description = entryDescription(entry);
  std::optional<std::string> text =
      description.empty() ? std::nullopt : std::optional<std::string>(description);
  PLOVRIN_TRY(auto pid, newPublicID(call.db, "topics", name));
  PLOVRIN_TRY(auto id, call.db.insert("INSERT INTO topics (pid, category_id, owner_id, name, description, "
                                      "visibility, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                                      {pid, category.id, call.me().id, name, text, category.visibility,
                                       call.now, call.now}));
  // Recorded even when the year is unknown. Later rows are compared with this year, which the
  // topic's name alone often does not show.
  PLOVRIN_CHECK(call.db.exec("INSERT INTO imported_topics (topic_id, year) VALUES (?, ?)",
                             {id, entry.year ? std::optional<int64_t>(*entry.year) : std::nullopt}));
  return TopicRow{id, pid, category.id, call.me().id, name, text, category.visibility, call.now, call.now};
}

// What is wrong with a single row comes back as a "failed" outcome, and the run goes on to the
// next one. An error returned instead stops the run at this point and is left to the caller's
// transaction to undo.
Result<RowOutcome> takeEntry(const Call& call, const ImportRecord& record, const ExportEntry& entry) {
  if (!entry.problem.empty()) return RowOutcome{"failed", entry.problem};
  auto destination = record.destinations.find(entry.kind);
  if (destination == record.destinations.end()) {
    return RowOutcome{"failed", fmt::format("no category was chosen for {} titles", entry.kind)};
  }
  auto category = visibleCategory(call, destination->second);
  if (!category) {
    // Only a refusal, such as a category that can no longer be seen, is the row's own failure;
    // other errors, such as one of the database, are passed up.
    if (!errorAs<Refusal>(category.error())) return category.error();
    return RowOutcome{"failed", fmt::format("the category {} is gone", destination->second)};
  }
  // Only the topics of the names the row could have are read: a large import into a large
  // category reads a few rows per row, not the whole category.
  PLOVRIN_TRY(auto namesakes, topicsWithFoldedName(call.db, category->id, importEntryNames(entry)));
  PLOVRIN_TRY(auto existing, topicOfEntry(call.db, namesakes, entry));
  bool made = !existing;
  TopicRow topic;
  if (existing) {
    topic = *existing;
  } else {
    PLOVRIN_TRY(auto fresh, makeTopic(call, *category, entry));
    topic = fresh;
  }
  // A new topic is a change in itself, so a row with nothing but a title is never reported as
  // skipped.
  bool changed = made;
  // A review goes along with the rating when the row has one, and becomes a note only when it has
  // none, so it is not kept twice.
  if (entry.score) {
    std::string problem;
    PLOVRIN_TRY(auto rated, takeRating(call, *category, topic, entry, record.reviews, problem));
    if (!problem.empty()) return RowOutcome{"failed", problem};
    changed = changed || rated;
  } else if (entry.review && record.reviews) {
    PLOVRIN_TRY(auto noted, takeReviewNote(call, topic, *entry.review));
    changed = changed || noted;
  }
  PLOVRIN_TRY(auto status, statusOf(call.db, call.me().id, topic.id));
  // A planned row (1) leaves a finished topic (4) as it is; a finished row moves a planned topic
  // on.
  if (statusRank(entry.status) > statusRank(status)) {
    PLOVRIN_CHECK(applyStatus(call, topic, entry.status));
    changed = true;
  }
  // Checked first, so that a new topic that also got a rating or a status counts as created, and
  // each row adds to one counter only.
  if (made) return RowOutcome{"created", ""};
  if (changed) return RowOutcome{"updated", ""};
  return RowOutcome{"skipped", fmt::format("{} has it already", category->name)};
}

// The rows of the run that are due by `now`: as many as its pace gives the seconds since it
// started.
int64_t dueImportRows(const ImportRecord& record, int64_t now) {
  int64_t elapsed = std::max<int64_t>(0, now - record.startedAt.value_or(now));
  return std::min(record.total, elapsed * record.rowsPerSecond);
}

// Takes the rows after those processed up to `upTo`, and records how far the run is.
Status advanceImport(const Call& call, ImportRecord& record, int64_t upTo) {
  PLOVRIN_TRY(auto entries, importEntries(call.db, record.id, record.processed, upTo));
  for (const auto& entry : entries) {
    // Each row is taken at the moment the run reached it.
    Call at = call;
    // Positions start at 1: at 4 rows a second, rows 1 to 4 get the second of the start and row 5
    // the one after. The times depend on the position alone, not on when the worker got to the
    // row.
    at.now = *record.startedAt + (entry.position - 1) / record.rowsPerSecond;
    PLOVRIN_TRY(auto result, takeEntry(at, record, entry));
    PLOVRIN_CHECK(
        call.db.exec("UPDATE import_rows SET outcome = ?, reason = ? WHERE import_id = ? AND "
                     "position = ?",
                     {result.outcome, result.reason, record.id, entry.position}));
    if (result.outcome == "created") ++record.created;
    if (result.outcome == "updated") ++record.updated;
    if (result.outcome == "skipped") ++record.skipped;
    if (result.outcome == "failed") ++record.failed;
  }
  // A position and not a count of rows: the next call reads from just after it.
  record.processed = upTo;
  if (record.processed >= record.total) {
    record.status = "done";
    // Rounded up to the first second by which every row was due: 41 rows at 4 a second end 11
    // seconds after the start, even if the last was taken later.
    record.finishedAt = *record.startedAt + (record.total + record.rowsPerSecond - 1) / record.rowsPerSecond;
  } else {
    record.status = "running";
  }
  return call.db.exec(
      "UPDATE imports SET status = ?, processed = ?, created = ?, updated = ?, skipped = ?, failed = ?, "
      "finished_at = ? WHERE id = ?",
      {record.status, record.processed, record.created, record.updated, record.skipped, record.failed,
       record.finishedAt, record.id});
}

}  // namespace

// Problems are gathered instead of returned, so that one answer can name them all. A kind with a
// problem still gets its destination, without a category, which looks just like a new one; check
// `problems` before fixDestinations, or it would make a category for it.
Result<std::vector<ImportDestination>> importDestinations(const Call& call, const std::string& source,
                                                          const std::vector<std::string>& kinds,
                                                          const std::map<std::string, std::string>& given,
                                                          Problems& problems) {
  for (const auto& [kind, value] : given) {
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
      problems.add("destinations." + kind,
                   kinds.empty() ? fmt::format("The file has no titles to import, so none of kind {}.", kind)
                                 : fmt::format("The file has no titles of kind {}; it has {}.", kind,
                                               fmt::join(kinds, ", ")));
    }
  }
  std::vector<ImportDestination> destinations;
  for (const auto& kind : kinds) {
    ImportDestination destination{kind, std::nullopt,
                                  fmt::format("{} from {}", pluralOfKind(kind), sourceLabel(source)),
                                  sourceScale(source), ""};
    auto chosen = given.find(kind);
    // A kind that was not mentioned gets a new category, but one given as blank is a problem.
    std::string value = chosen == given.end() ? "new" : trimmed(chosen->second);
    if (value.empty()) {
      problems.add("destinations." + kind, "Name a category, or new for a new one.");
    } else if (value != "new") {
      auto category = visibleCategory(call, value);
      if (!category) {
        if (!errorAs<Refusal>(category.error())) return category.error();
        problems.add("destinations." + kind, fmt::format("There is no category {} that you can see.", value));
      } else {
        destination.category = *category;
      }
    }
    destinations.push_back(std::move(destination));
  }
  return destinations;
}

// The result has an entry for each destination, keyed by kind, as takeEntry looks them up.
Result<std::map<std::string, std::string>> fixDestinations(
    const Call& call, const std::vector<ImportDestination>& destinations) {
  std::map<std::string, std::string> fixed;
  for (const auto& destination : destinations) {
    if (destination.category) {
      fixed[destination.kind] = destination.category->pid;
      continue;
    }
    // A failure here returns at once, and the categories made before it go away only if the caller
    // rolls back.
    PLOVRIN_TRY(auto made,
                makePrivateCategory(
                    call, NewCategory{destination.newName, destination.kind, destination.newScale, {}}));
    fixed[destination.kind] = made.pid;
  }
  return fixed;
}

// On 1-10 with decimals, 0.74 gives 7.4; in whole steps it gives 7. The bounds come last, after
// rounding: 0.05 gives 0.5 with decimals, which is raised to the lowest score, 1.
double scoreOnScale(double share, const Scale& scale) {
  double score = share * scale.max;
  score = scale.takesDecimals() ? std::round(score * 10) / 10 : std::round(score);
  return std::clamp(score, static_cast<double>(scale.min), static_cast<double>(scale.max));
}

// Keep these the same as the names topicOfEntry compares: takeEntry reads only topics of these
// names, so a form missing here would never be found and its topic would be made again.
std::vector<std::string> importEntryNames(const ExportEntry& entry) {
  std::vector<std::string> names{folded(trimmed(entry.title))};
  if (entry.year) names.push_back(folded(fmt::format("{} ({})", entry.title, *entry.year)));
  return names;
}

Result<std::optional<TopicRow>> topicOfEntry(Database& db, const std::vector<TopicRow>& topics,
                                             const ExportEntry& entry) {
  std::string wanted = folded(trimmed(entry.title));
  std::string withYear = entry.year ? folded(fmt::format("{} ({})", entry.title, *entry.year)) : "";
  for (const auto& topic : topics) {
    std::string name = folded(trimmed(topic.name));
    // The name itself states the year, so the recorded one is not looked up.
    if (!withYear.empty() && name == withYear) return std::optional<TopicRow>(topic);
    if (name != wanted) continue;
    PLOVRIN_TRY(auto known, db.one("SELECT year FROM imported_topics WHERE topic_id = ?", {topic.id}));
    std::optional<int64_t> year = known ? known->optInteger("year") : std::nullopt;
    // An unknown year on either side matches. A row "Dune" of 2021 takes a "Dune" that no import
    // made, but passes over one recorded as 1984 and looks on.
    if (!year || !entry.year || *year == *entry.year) return std::optional<TopicRow>(topic);
  }
  return std::optional<TopicRow>();
}

Result<bool> takeDueImportRows(Database& db, const Settings& settings) {
  // A sandbox without imports runs none, not even those a run of it with imports started.
  if (settings.importsOff) return false;
  Call call(db, settings);
  PLOVRIN_TRY(auto records, runningImports(db));
  // At most one import moves on in a call. Those with nothing due are passed over, so a run that
  // is up to date does not hold up a newer one.
  for (auto& record : records) {
    int64_t due = dueImportRows(record, call.now);
    if (due <= record.processed) continue;
    // The rows are taken as their owner would take them: into the categories the owner can see.
    PLOVRIN_TRY(auto owner, userByID(db, record.userID));
    if (!owner) return errorf("the owner of the import {} is gone", record.pid);
    call.user = *owner;
    // With 35 rows due and 10 processed, this call takes rows 11 to 15 and gives true, so the
    // caller comes back for the rest.
    PLOVRIN_CHECK(advanceImport(call, record, std::min(due, record.processed + kImportRowsPerTransaction)));
    return true;
  }
  return false;
}

// Adding 19 rounds the twentieth up: 1000 rows give 50 a second and 1001 give 51, so neither needs
// more than 20 seconds. Up to 80 rows the minimum of 4 holds, and 10 rows take 3 seconds.
int64_t importPace(int64_t total) { return std::max<int64_t>(4, (total + 19) / 20); }

}  // namespace plovrin::sandbox

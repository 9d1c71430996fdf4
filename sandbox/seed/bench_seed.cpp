#include "sandbox/seed/bench_seed.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "sandbox/library/rules.h"
#include "sandbox/server/router.h"
#include "sandbox/sign_in/accounts.h"
#include "sandbox/social/notifications.h"
#include "sandbox/store/derived_schema.h"
#include "sandbox/store/ids.h"
#include "sandbox/store/schema.h"

namespace plovrin::sandbox {

namespace {

constexpr int64_t kBenchDay = 24 * 3600;
constexpr int kBenchCollections = 45;  // three pages of 20
constexpr int kTopicsPerCollection = 12;

constexpr std::array<const char*, 12> kFirstWords = {"Silent",  "Crimson",  "Northern", "Last",
                                                     "Paper",   "Golden",   "Hidden",   "Broken",
                                                     "Distant", "Electric", "Quiet",    "Wild"};
constexpr std::array<const char*, 11> kSecondWords = {"Harbour", "Garden",  "Signal", "Winter",
                                                      "Mirror",  "Orchard", "Engine", "Letters",
                                                      "River",   "Summit",  "Lantern"};

// Names that differ early and late, so that sorting and searching by name have work to do; the
// number keeps each one unique.
std::string benchTopicName(int index) {
  return fmt::format("{} {} {}", kFirstWords[static_cast<size_t>(index) % kFirstWords.size()],
                     kSecondWords[static_cast<size_t>(index / 12) % kSecondWords.size()], index + 1);
}

// Scores from 1 to 10 in halves, spread so that neighbours differ.
double benchScore(int topic, int rating) { return 1 + ((topic * 7 + rating * 3) % 19) / 2.0; }

class BenchWriter {
 public:
  BenchWriter(Database& db, const Settings& settings, const User& me)
      : db_(db), call_(db, settings), me_(me), now_(settings.clock()) {
    call_.user = me;
  }

  Status write(int topics) {
    PLOVRIN_TRY(auto films, category());
    std::vector<int64_t> topicIds;
    topicIds.reserve(static_cast<size_t>(topics));
    for (int i = 0; i < topics; ++i) {
      PLOVRIN_TRY(auto id, topic(films, i, topics));
      topicIds.push_back(id);
    }
    PLOVRIN_CHECK(collections(topicIds));
    return notifications(topics);
  }

 private:
  Result<int64_t> category() {
    PLOVRIN_TRY(auto pid, newPublicID(db_, "categories", "Films"));
    int64_t made = now_ - 800 * kBenchDay;
    return db_.insert(
        "INSERT INTO categories (pid, owner_id, name, description, icon, color, kind, scale_min, scale_max, "
        "visibility, created_at, updated_at) VALUES (?, ?, 'Films', 'A large library for benchmarks.', "
        "'ph-duotone ph-film', '#c2410c', 'movie', 1, 10, 'friends', ?, ?)",
        {pid, me_.id, made, made});
  }

  // The topic made `index` minutes after the first, the newest made a minute ago; rated one to
  // three times, every fifth one last without a date, and tracked with each status in turn.
  Result<int64_t> topic(int64_t categoryID, int index, int topics) {
    std::string name = benchTopicName(index);
    std::string slug = slugOf(name);
    int64_t made = now_ - int64_t{topics - index} * 60;
    PLOVRIN_TRY(
        auto id,
        insertWithID("INSERT OR IGNORE INTO topics (pid, category_id, owner_id, name, "
                     "visibility, created_at, updated_at) VALUES (?, ?, ?, ?, 'friends', ?, ?)",
                     [&] { return publicIDOf(slug); }, {nullptr, categoryID, me_.id, name, made, made}));
    int ratings = 1 + index % 3;
    for (int k = 0; k < ratings; ++k) {
      bool undated = index % 5 == 4 && k == ratings - 1;
      std::optional<std::string> day;
      if (!undated) day = dateOf(made - int64_t{(index % 400) + (ratings - k) * 30} * kBenchDay);
      PLOVRIN_CHECK(insertWithID(
          "INSERT OR IGNORE INTO ratings (pid, topic_id, user_id, score, experienced_at, created_at, "
          "updated_at) "
          "VALUES (?, ?, ?, ?, ?, ?, ?)",
          [] { return bareIDOf(); }, {nullptr, id, me_.id, benchScore(index, k), day, made + k, made + k}));
    }
    std::string status(kStatuses[static_cast<size_t>(index) % kStatuses.size()]);
    std::string today = dateOf(made);
    PLOVRIN_CHECK(db_.exec(
        "INSERT INTO tracking (user_id, topic_id, status, started_at, finished_at, updated_at, "
        "topic_category) VALUES (?, ?, ?, ?, ?, ?, ?)",
        {me_.id, id, status, status == "planned" ? std::nullopt : std::optional<std::string>(today),
         status == "finished" ? std::optional<std::string>(today) : std::nullopt, made, categoryID}));
    return id;
  }

  // Runs `sql`, an INSERT OR IGNORE whose first parameter is the row's public id, with an id from
  // `make`; in the rare case that the id is taken (nothing was inserted), again with another. The
  // table's unique index is the check: no lookup before each row.
  template <class Make>
  Result<int64_t> insertWithID(const std::string& sql, Make make, std::vector<Param> params) {
    constexpr int kTries = 20;
    for (int attempt = 0; attempt < kTries; ++attempt) {
      params.front() = Param(make());
      PLOVRIN_TRY(auto id, db_.insert(sql, params));
      if (db_.changes() > 0) return id;
    }
    return errorf("no free id for a row of the bench library");
  }

  // Hand-picked collections of topics from all over the library, and one smart collection.
  Status collections(const std::vector<int64_t>& topicIds) {
    for (int c = 0; c < kBenchCollections; ++c) {
      std::string name = fmt::format("Bench list {}", c + 1);
      PLOVRIN_TRY(auto id, collection(name, "", c));
      for (int k = 0; k < kTopicsPerCollection && !topicIds.empty(); ++k) {
        size_t at = (static_cast<size_t>(c) * 131 + static_cast<size_t>(k) * 977) % topicIds.size();
        PLOVRIN_CHECK(db_.exec(
            "INSERT OR IGNORE INTO collection_topics (collection_id, topic_id, position, topic_library) "
            "VALUES (?, ?, ?, ?)",
            {id, topicIds[at], k, me_.id}));
      }
    }
    PLOVRIN_CHECK(collection("Planned films", R"({"statuses":["planned"],"limit":100})", kBenchCollections));
    // The whole library in one collection: one reply as large as the library, for measuring
    // how a client takes a large reply.
    PLOVRIN_TRY(auto every, collection("Every film", "", kBenchCollections + 1));
    for (size_t k = 0; k < topicIds.size(); ++k) {
      PLOVRIN_CHECK(
          db_.exec("INSERT INTO collection_topics (collection_id, topic_id, position, topic_library) "
                   "VALUES (?, ?, ?, ?)",
                   {every, topicIds[k], static_cast<int64_t>(k), me_.id}));
    }
    return ok();
  }

  Result<int64_t> collection(const std::string& name, const std::string& rules, int index) {
    PLOVRIN_TRY(auto pid, newPublicID(db_, "collections", name));
    int64_t made = now_ - int64_t{kBenchCollections + 1 - index} * kBenchDay;
    std::optional<std::string> rulesText = rules.empty() ? std::nullopt : std::optional<std::string>(rules);
    return db_.insert(
        "INSERT INTO collections (pid, owner_id, name, visibility, is_smart, rules, created_at, updated_at) "
        "VALUES (?, ?, ?, 'private', ?, ?, ?, ?)",
        {pid, me_.id, name, rulesText.has_value(), rulesText, made, made});
  }

  // One notification for every hundred topics, at least three pages of them; the older half read.
  Status notifications(int topics) {
    int count = std::clamp(topics / 100, 45, 10000);
    for (int n = 0; n < count; ++n) {
      std::string name = benchTopicName(n % topics);
      call_.now = now_ - int64_t{count - n} * 3600;
      PLOVRIN_CHECK(notify(
          call_, me_.id,
          NewNotification{"reaction", "New reaction", fmt::format("Someone loved your rating of {}.", name),
                          profilePathOf(me_.username)}));
    }
    return db_.exec("UPDATE notifications SET read_at = created_at WHERE user_id = ? AND created_at < ?",
                    {me_.id, now_ - int64_t{count / 2} * 3600});
  }

  Database& db_;
  Call call_;
  User me_;
  int64_t now_;
};

}  // namespace

Status seedBench(Database& db, const Settings& settings, int topics) {
  if (topics < 1 || topics > kBenchTopicsMax)
    return errorf("a bench library has 1 to {} topics", kBenchTopicsMax);
  PLOVRIN_TRY(auto seeded, db.one("SELECT value FROM meta WHERE key = 'seeded'"));
  if (seeded) return ok();
  PLOVRIN_CHECK(db.begin());
  Status written = [&]() -> Status {
    PLOVRIN_TRY(auto me, primaryUser(db, settings.clock()));
    // What the triggers keep is filled once from all the rows at the end, and the indexes are made
    // then; the places and the tracking are written with the library and category that the
    // triggers would give them.
    PLOVRIN_CHECK(suspendDerivedTriggers(db));
    PLOVRIN_CHECK(dropListIndexes(db));
    PLOVRIN_CHECK(BenchWriter(db, settings, me).write(topics));
    PLOVRIN_CHECK(createListIndexes(db));
    PLOVRIN_CHECK(resumeDerivedTriggers(db));
    return db.exec("INSERT INTO meta (key, value) VALUES ('seeded', ?)", {fmt::format("bench:{}", topics)});
  }();
  if (written) written = db.commit();
  if (!written) db.rollback();
  return written;
}

}  // namespace plovrin::sandbox

/*
 * Fills an empty database with the demo library: the demo user's categories, ratings, notes and
 * collections, a shared space, and the people around them. seedDemo opens the transaction and
 * writes the marker that stops a second seeding; writeDemo lays out the story in between. The
 * records go through one DemoWriter, whose current user and time are set by as() and then used by
 * each step that follows. Later steps take the rows or ids that earlier ones return, so topics
 * come before their ratings, and ratings before the reactions to them.
 */
#include "sandbox/seed/seed.h"

#include <fmt/format.h>

#include "sandbox/library/notes.h"
#include "sandbox/library/ratings.h"
#include "sandbox/library/tracking.h"
#include "sandbox/seed/library_upkeep_seed.h"
#include "sandbox/seed/upkeep_seed.h"
#include "sandbox/server/router.h"
#include "sandbox/sign_in/accounts.h"
#include "sandbox/social/friends.h"
#include "sandbox/social/reactions.h"
#include "sandbox/social/recommendations.h"
#include "sandbox/store/ids.h"
#include "sandbox/store/records.h"

namespace plovrin::sandbox {

namespace {

constexpr int64_t kDay = 24 * 3600;

// One weighted part of a category's score. The weights are relative shares and need not add up to
// a round number: Games uses 3, 4 and 2.
struct DimensionSpec {
  const char* name;
  int weight;
  const char* description;
};

// Writes the demo records as their owners would have made them over the past months: each
// step runs as `user` at `when`, through the same code that the routes use where there is one.
class DemoWriter {
 public:
  // today_ is read once, so that all the steps count back from the same moment.
  DemoWriter(Database& db, const Settings& settings) : call_(db, settings), today_(settings.clock()) {}

  // Must come before the first step that writes, because the steps read the user through me(). The
  // days count back from today_ and not from the previous call, so the story can jump about:
  // writeDemo goes from 30 days ago back to 200.
  void as(const User& user, int daysAgo) {
    call_.user = user;
    call_.now = today_ - daysAgo * kDay;
  }

  // The current user becomes the creator but not a member; that takes a call to member() as well.
  Result<int64_t> space(const std::string& name, const std::string& description) {
    PLOVRIN_TRY(auto pid, newPublicID(call_.db, "spaces", name));
    return call_.db.insert(
        "INSERT INTO spaces (pid, name, description, visibility, created_by, created_at, updated_at) "
        "VALUES (?, ?, ?, 'space_members', ?, ?, ?)",
        {pid, name, description, call_.me().id, call_.now, call_.now});
  }

  // It is the current user who joins, so as() has to name the newcomer first.
  Status member(int64_t spaceID, const std::string& role) {
    return call_.db.exec("INSERT INTO space_members (space_id, user_id, role, joined_at) VALUES (?, ?, ?, ?)",
                         {spaceID, call_.me().id, role, call_.now});
  }

  // The current user owns the category even when `spaceID` puts it in a space; std::nullopt makes
  // it a personal one.
  Result<CategoryRow> category(const std::string& name, const std::string& description,
                               const std::string& icon, const std::string& kind, Scale scale,
                               const std::string& visibility, std::optional<int64_t> spaceID,
                               const std::vector<DimensionSpec>& dimensions = {}) {
    PLOVRIN_TRY(auto pid, newPublicID(call_.db, "categories", name));
    PLOVRIN_TRY(auto id, call_.db.insert("INSERT INTO categories (pid, owner_id, space_id, name, "
                                         "description, icon, color, kind, scale_min, "
                                         "scale_max, visibility, created_at, updated_at) VALUES (?, ?, ?, ?, "
                                         "?, ?, '#c2410c', ?, ?, ?, ?, ?, "
                                         "?)",
                                         {pid, call_.me().id, spaceID, name, description, icon, kind,
                                          scale.min, scale.max, visibility, call_.now, call_.now}));
    // Positions follow the order of the list: Story 0, Gameplay 1, Look 2. rateDimensions() is
    // given its scores in that same order.
    int position = 0;
    for (const auto& d : dimensions) {
      PLOVRIN_TRY(auto dimensionPid, newPublicID(call_.db, "dimensions", d.name));
      PLOVRIN_CHECK(
          call_.db.exec("INSERT INTO dimensions (pid, category_id, name, description, weight, position) "
                        "VALUES (?, ?, ?, ?, ?, ?)",
                        {dimensionPid, id, d.name, d.description, d.weight, position++}));
    }
    // Filled by hand with what the later steps need, not read back from the table; the other
    // fields keep their defaults.
    CategoryRow row;
    row.id = id;
    row.pid = pid;
    row.name = name;
    row.scale = scale;
    row.visibility = visibility;
    return row;
  }

  // The topic takes over its category's visibility, and an empty description is stored as NULL.
  Result<TopicRow> topic(const CategoryRow& category, const std::string& name,
                         const std::string& description = "") {
    PLOVRIN_TRY(auto pid, newPublicID(call_.db, "topics", name));
    std::optional<std::string> text =
        description.empty() ? std::nullopt : std::optional<std::string>(description);
    PLOVRIN_TRY(
        auto id,
        call_.db.insert(
            "INSERT INTO topics (pid, category_id, owner_id, name, description, visibility, created_at, "
            "updated_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {pid, category.id, call_.me().id, name, text, category.visibility, call_.now, call_.now}));
    // The values are matched to TopicRow's fields by position. If that struct is reordered, two
    // ids could trade places and still compile.
    return TopicRow{id,        pid,      category.id, call_.me().id, name, text, category.visibility,
                    call_.now, call_.now};
  }

  // The new rating's row id.
  Result<int64_t> rate(const TopicRow& topic, double score, const std::string& date,
                       const std::string& notes = "") {
    RatingValues values;
    values.score = score;
    // The day is the caller's own argument and is not taken from call_.now, so one as() can serve
    // ratings of different days.
    values.experiencedAt = date;
    if (!notes.empty()) values.notes = notes;
    return addRating(call_, topic, values);
  }

  // A topic rated on the day it was added, `daysAgo` as set by as().
  Result<int64_t> rated(const CategoryRow& category, const std::string& name, double score,
                        const std::string& notes = "") {
    // The topic's row is dropped here. Where a later step needs it, topic() and rate() are called
    // separately, as for Paterson.
    PLOVRIN_TRY(auto added, topic(category, name));
    return rate(added, score, dateOf(call_.now), notes);
  }

  // `asker` asks `answerer` to be friends `daysAgo`, and the answerer accepts the next day.
  Status friends(const User& asker, const User& answerer, int daysAgo) {
    // Changes the current user and leaves the writer acting as the answerer, so the caller needs a
    // new as() before its next step. `daysAgo` should be at least 1: with 0 the acceptance would
    // be dated tomorrow.
    as(asker, daysAgo);
    PLOVRIN_CHECK(requestFriendship(call_, answerer));
    as(answerer, daysAgo - 1);
    PLOVRIN_CHECK(acceptFriendship(call_, asker));
    return ok();
  }

  // Leaves the request open, unlike friends(), which also accepts it. The current user is the one
  // who asks.
  Status askToBeFriends(const User& other) {
    PLOVRIN_CHECK(requestFriendship(call_, other));
    return ok();
  }

  Status recommend(const TopicRow& topic, const User& recipient, const std::string& note) {
    return recommendTopic(call_, topic, recipient, note);
  }

  // `owner` is the person who gave the rating; the one who reacts is the current user.
  Status reactToRating(int64_t ratingID, const User& owner, const std::string& topicName,
                       const std::string& reaction) {
    return react(call_, ReactionSubject{"ratings", ratingID, owner.id, "rating of " + topicName}, reaction);
  }

  // Dimension scores in the order of the category's dimensions.
  Status rateDimensions(const CategoryRow& category, const TopicRow& topic, const std::vector<double>& scores,
                        const std::string& date) {
    PLOVRIN_TRY(auto dimensions, dimensionsOf(call_.db, category.id));
    RatingValues values;
    values.experiencedAt = date;
    std::vector<WeightedScore> weighted;
    // Scores and dimensions are paired by position up to the end of the shorter list, and anything
    // beyond that is ignored. For Outer Wilds, 95 goes with weight 3, 90 with 4 and 85 with 2.
    for (size_t i = 0; i < dimensions.size() && i < scores.size(); ++i) {
      values.dimensionScores.emplace_back((dimensions)[i].id, scores[i]);
      weighted.push_back(WeightedScore{scores[i], (dimensions)[i].weight});
    }
    // The overall score is worked out from the parts, so the two cannot disagree in the demo.
    values.score = weightedAverage(weighted);
    PLOVRIN_CHECK(addRating(call_, topic, values));
    return ok();
  }

  Status status(const TopicRow& topic, const std::string& status) {
    return applyStatus(call_, topic, status);
  }

  Status progress(const TopicRow& topic, double current, std::optional<double> total,
                  const std::string& unit) {
    // Needs the row in `tracking` to exist already: without one the UPDATE changes nothing and
    // reports no error. That is why writeDemo sets a status before it sets progress.
    PLOVRIN_CHECK(
        call_.db.exec("UPDATE tracking SET progress_current = ?, progress_total = ?, progress_unit = ? "
                      "WHERE user_id = ? AND topic_id = ?",
                      {current, total, unit, call_.me().id, topic.id}));
    // The event repeats the values for the history. An open-ended count, such as 62 hours of Elden
    // Ring, has a null total.
    return recordEvent(
        call_, topic.id, "progress",
        JSON{{"to", current}, {"total", total ? JSON(*total) : JSON(nullptr)}, {"unit", unit}});
  }

  // `parent` is the row id of the note being answered, as returned by an earlier call; without it
  // the note starts a thread of its own.
  Result<int64_t> note(const TopicRow& topic, const std::string& body,
                       std::optional<int64_t> parent = std::nullopt, const std::string& visibility = "topic",
                       bool spoiler = false) {
    PLOVRIN_TRY(auto pid, newBareID(call_.db, "notes"));
    return call_.db.insert(
        "INSERT INTO notes (pid, topic_id, user_id, parent_id, kind, body, spoiler, visibility, created_at) "
        "VALUES (?, ?, ?, ?, 'note', ?, ?, ?, ?)",
        {pid, topic.id, call_.me().id, parent, body, spoiler, visibility, call_.now});
  }

  Result<int64_t> collection(const std::string& name, const std::string& visibility,
                             std::optional<int64_t> spaceID, const std::vector<TopicRow>& topics,
                             const std::string& rules = "") {
    PLOVRIN_TRY(auto pid, newPublicID(call_.db, "collections", name));
    // is_smart and the rules both come from this one optional, so a collection with rules is
    // always marked smart and one without them never is.
    std::optional<std::string> rulesText = rules.empty() ? std::nullopt : std::optional<std::string>(rules);
    PLOVRIN_TRY(auto id, call_.db.insert("INSERT INTO collections (pid, owner_id, space_id, name, "
                                         "visibility, is_smart, rules, created_at, "
                                         "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                         {pid, call_.me().id, spaceID, name, visibility,
                                          rulesText.has_value(), rulesText, call_.now, call_.now}));
    int position = 0;
    for (const auto& topic : topics) {
      PLOVRIN_CHECK(
          call_.db.exec("INSERT INTO collection_topics (collection_id, topic_id, position) VALUES (?, ?, ?)",
                        {id, topic.id, position++}));
    }
    return id;
  }

  // The key ties the two tables together: it names the tier in collection_tiers and is copied to
  // each placed topic as its tier_key.
  struct TierSpec {
    const char* key;
    const char* label;
    const char* color;
    std::vector<TopicRow> topics;  // in their order within the tier
  };

  // Lays the collection out as tiers, top first, with the topics placed in them.
  Status tiers(int64_t collectionID, const std::vector<TierSpec>& tiers) {
    // The topics must already be in the collection, since they are updated here and not inserted;
    // one that is missing would be left out silently. Tiers are numbered through the whole list,
    // while places start again at 0 in each tier: Outer Wilds is 0 and Past Lives 1 in S, then
    // Piranesi is 0 in A.
    int position = 0;
    for (const auto& tier : tiers) {
      PLOVRIN_CHECK(call_.db.exec(
          "INSERT INTO collection_tiers (collection_id, key, label, color, position) VALUES (?, ?, ?, ?, ?)",
          {collectionID, tier.key, tier.label, tier.color, position++}));
      int inTier = 0;
      for (const auto& topic : tier.topics) {
        PLOVRIN_CHECK(
            call_.db.exec("UPDATE collection_topics SET tier_key = ?, tier_position = ? WHERE collection_id "
                          "= ? AND topic_id = ?",
                          {tier.key, inTier++, collectionID, topic.id}));
      }
    }
    return call_.db.exec("UPDATE collections SET layout = 'tiers' WHERE id = ?", {collectionID});
  }

 private:
  Call call_;
  int64_t today_;
};

// The account with this username, made (with a bio) when there is none.
Result<User> demoAccount(Database& db, const std::string& username, const std::string& name,
                         const std::string& bio, int64_t joined) {
  // An account that already exists is returned untouched, and the name, bio and joining time given
  // here are ignored.
  PLOVRIN_TRY(auto found, userNamed(db, username));
  if (found) return *found;
  PLOVRIN_TRY(auto added, addUser(db, username, name, username + "@example.com", joined));
  PLOVRIN_CHECK(db.exec("UPDATE users SET bio = ? WHERE id = ?", {bio, added.id}));
  return added;
}

// The people around the demo user: two friends with libraries to compare with, a request each
// way, and a friend of both friends to suggest. What they do makes the demo user's notifications.
Status writeDemoPeople(DemoWriter& w, Database& db, const User& me, const User& robin, int64_t now) {
  PLOVRIN_TRY(auto ash, demoAccount(db, "ash", "Ash Moreno",
                                    "Games first, films when the controller is charging.", now - 380 * kDay));
  PLOVRIN_TRY(auto jules, demoAccount(db, "jules", "Jules Park", "Reads on the train.", now - 90 * kDay));
  PLOVRIN_TRY(auto noor, demoAccount(db, "noor", "Noor Haddad", "", now - 60 * kDay));
  PLOVRIN_TRY(auto kit, demoAccount(db, "kit", "Kit Lindqvist", "Cinema every Tuesday.", now - 250 * kDay));

  // Friendships come first, so that the ratings, the recommendation and the reactions further on
  // happen between people who are already connected. Kit ends up a friend of Robin and of Ash but
  // not of the demo user.
  PLOVRIN_CHECK(w.friends(me, robin, 330));
  PLOVRIN_CHECK(w.friends(ash, me, 300));
  PLOVRIN_CHECK(w.friends(kit, robin, 240));
  PLOVRIN_CHECK(w.friends(kit, ash, 230));

  // Robin's films are seen by friends, so the demo user sees them; the diary stays Robin's own.
  w.as(robin, 320);
  PLOVRIN_TRY(auto robinFilms,
              w.category("Films", "", "ph-duotone ph-film", "movie", Scale{1, 10}, "friends", std::nullopt));
  PLOVRIN_TRY(auto robinBooks, w.category("Books", "", "ph-duotone ph-book-open", "book", Scale{1, 5},
                                          "everyone", std::nullopt));
  PLOVRIN_TRY(auto diary, w.category("Diary", "Not for anyone else.", "ph-duotone ph-lock", "other",
                                     Scale{1, 10}, "private", std::nullopt));
  // Robin rates titles that the demo user has too, sometimes close and sometimes far apart:
  // Arrival gets 8 against 9.5, Aftersun 4 against 8.
  PLOVRIN_CHECK(w.rated(robinFilms, "Arrival", 8, "Louise's choice is the whole film."));
  PLOVRIN_CHECK(w.rated(diary, "Moving house", 3));
  w.as(robin, 280);
  PLOVRIN_CHECK(w.rated(robinFilms, "Past Lives", 9));
  PLOVRIN_CHECK(w.rated(robinBooks, "Piranesi", 5));
  w.as(robin, 180);
  PLOVRIN_CHECK(w.rated(robinFilms, "Aftersun", 4, "Too slow for me."));
  // Kept in a variable because Robin recommends this topic to the demo user at the end.
  PLOVRIN_TRY(auto paterson, w.topic(robinFilms, "Paterson", "A bus driver writes poems."));
  PLOVRIN_CHECK(w.rate(paterson, 9, dateOf(now - 180 * kDay)));
  PLOVRIN_CHECK(w.note(paterson, "Every poem starts from something on the table. Watch for the matches."));
  w.as(robin, 40);
  PLOVRIN_CHECK(w.rated(robinFilms, "Dune: Part Two", 9));

  // Ash rates films out of 100: 90 of 0-100 and 9 of 1-10 are the same score.
  w.as(ash, 290);
  PLOVRIN_TRY(auto ashMovies, w.category("Movies", "", "ph-duotone ph-film-strip", "movie", Scale{0, 100},
                                         "everyone", std::nullopt));
  PLOVRIN_TRY(auto ashGames, w.category("Games", "", "ph-duotone ph-game-controller", "game", Scale{1, 10},
                                        "friends", std::nullopt));
  PLOVRIN_CHECK(w.rated(ashMovies, "Arrival", 90));
  PLOVRIN_CHECK(w.rated(ashMovies, "Past Lives", 70));
  w.as(ash, 100);
  PLOVRIN_CHECK(w.rated(ashMovies, "Aftersun", 80));
  PLOVRIN_CHECK(w.rated(ashGames, "Hades", 9));
  PLOVRIN_CHECK(w.rated(ashGames, "Outer Wilds", 10));

  w.as(kit, 200);
  PLOVRIN_TRY(auto kitFilms,
              w.category("Films", "", "ph-duotone ph-film", "movie", Scale{1, 10}, "everyone", std::nullopt));
  PLOVRIN_CHECK(w.rated(kitFilms, "Arrival", 9));
  PLOVRIN_CHECK(w.rated(kitFilms, "Past Lives", 8));
  PLOVRIN_CHECK(w.rated(kitFilms, "Perfect Days", 10));

  w.as(jules, 50);
  PLOVRIN_TRY(auto julesBooks, w.category("Books", "", "ph-duotone ph-book-open", "book", Scale{1, 5},
                                          "everyone", std::nullopt));
  PLOVRIN_CHECK(w.rated(julesBooks, "Piranesi", 4));

  w.as(me, 20);
  // The demo user asks Noor, and Jules then asks the demo user. Neither is answered, so one
  // request waits in each direction.
  PLOVRIN_CHECK(w.askToBeFriends(noor));
  w.as(jules, 12);
  PLOVRIN_CHECK(w.askToBeFriends(me));
  w.as(robin, 8);
  PLOVRIN_CHECK(w.recommend(paterson, me, "You liked Past Lives; this is as quiet and as good."));
  return ok();
}

// Expects the caller to have opened a transaction: the first step that fails returns at once and
// leaves the rows written so far for seedDemo to roll back.
Status writeDemo(Database& db, const Settings& settings) {
  int64_t now = settings.clock();
  PLOVRIN_TRY(auto me, primaryUser(db, now));
  PLOVRIN_TRY(auto friendUser, demoAccount(db, "robin", "Robin Vale", "Films, books, and the odd long walk.",
                                           now - 400 * kDay));

  DemoWriter w(db, settings);
  w.as(me, 420);
  PLOVRIN_TRY(auto films, w.category("Films", "Everything I watch, at the cinema or at home.",
                                     "ph-duotone ph-film", "movie", Scale{1, 10}, "friends", std::nullopt));
  PLOVRIN_TRY(auto games,
              w.category("Games", "Played to the end, or at least far enough to judge.",
                         "ph-duotone ph-game-controller", "game", Scale{0, 100}, "private", std::nullopt,
                         {{"Story", 3, "Writing, characters and the world"},
                          {"Gameplay", 4, "How it plays, minute to minute"},
                          {"Look", 2, "Art direction and sound"}}));
  PLOVRIN_TRY(auto books, w.category("Books", "", "ph-duotone ph-book-open", "book", Scale{1, 5}, "everyone",
                                     std::nullopt));

  w.as(me, 400);
  PLOVRIN_TRY(auto pastLives,
              w.topic(films, "Past Lives", "Two childhood friends meet again, decades later."));
  PLOVRIN_TRY(auto arrival, w.topic(films, "Arrival"));
  PLOVRIN_TRY(auto dune, w.topic(films, "Dune: Part Two"));
  PLOVRIN_TRY(auto aftersun, w.topic(films, "Aftersun"));
  PLOVRIN_TRY(auto outerWilds, w.topic(games, "Outer Wilds"));
  PLOVRIN_TRY(auto hades, w.topic(games, "Hades"));
  PLOVRIN_TRY(auto eldenRing, w.topic(games, "Elden Ring"));
  PLOVRIN_TRY(auto leftHand, w.topic(books, "The Left Hand of Darkness"));
  PLOVRIN_TRY(auto piranesi, w.topic(books, "Piranesi"));
  PLOVRIN_TRY(auto middlemarch, w.topic(books, "Middlemarch"));

  w.as(me, 390);
  PLOVRIN_TRY(auto arrivalRating,
              w.rate(arrival, 9.5, dateOf(now - 390 * kDay), "The heptapods' writing is the whole film."));
  PLOVRIN_CHECK(w.rate(leftHand, 5, dateOf(now - 388 * kDay)));
  PLOVRIN_CHECK(w.rateDimensions(games, outerWilds, {95, 90, 85}, dateOf(now - 380 * kDay)));
  w.as(me, 300);
  PLOVRIN_CHECK(w.rate(pastLives, 8.5, dateOf(now - 300 * kDay), "Quiet, and it stays with you."));
  PLOVRIN_CHECK(w.rateDimensions(games, hades, {80, 95, 90}, dateOf(now - 298 * kDay)));
  w.as(me, 200);
  PLOVRIN_CHECK(w.rate(piranesi, 4.5, dateOf(now - 200 * kDay)));
  PLOVRIN_CHECK(w.rate(aftersun, 8, dateOf(now - 190 * kDay)));
  w.as(me, 120);
  // A status without a rating; it is also what the rules of "Up next" below select.
  PLOVRIN_CHECK(w.status(dune, "planned"));
  PLOVRIN_CHECK(w.status(eldenRing, "in_progress"));
  PLOVRIN_CHECK(w.progress(eldenRing, 62, std::nullopt, "hour"));
  PLOVRIN_CHECK(w.status(middlemarch, "in_progress"));
  PLOVRIN_CHECK(w.progress(middlemarch, 120, 880, "page"));
  w.as(me, 30);
  // The second rating of the same topic, after the 8.5 of 300 days ago. Its id is kept for Ash's
  // reaction, which is meant for this one and not the first.
  PLOVRIN_TRY(auto pastLivesRating, w.rate(pastLives, 9, dateOf(now - 30 * kDay), "Better the second time."));
  PLOVRIN_CHECK(w.note(pastLives, "Seen twice now. The bar scene does all the work without a word."));
  PLOVRIN_CHECK(w.note(pastLives, "The last walk to the taxi: they both know.", std::nullopt, "topic", true));
  PLOVRIN_TRY(auto favourites,
              w.collection("Favourites", "friends", std::nullopt, {pastLives, outerWilds, piranesi}));
  // The three topics are the ones just put into the collection. B gets a tier row but no topics,
  // which shows an empty tier.
  PLOVRIN_CHECK(w.tiers(favourites, {{"S", "Superb", "#c2410c", {outerWilds, pastLives}},
                                     {"A", "Great", "#d97706", {piranesi}},
                                     {"B", "Good", "#65a30d", {}}}));
  // Filled by its rules alone: what is planned, as it changes.
  PLOVRIN_CHECK(w.collection("Up next", "private", std::nullopt, {}, R"({"statuses":["planned"]})"));

  w.as(me, 200);
  PLOVRIN_TRY(auto club, w.space("Film Club", "A film a month, rated by all of us."));
  PLOVRIN_CHECK(w.member(club, "admin"));
  w.as(friendUser, 199);
  PLOVRIN_CHECK(w.member(club, "member"));
  w.as(me, 198);
  // A category that belongs to the club, so its topics are shared: Robin gives Perfect Days 9 and
  // the demo user 8.5, each as a rating of their own on the same topic.
  PLOVRIN_TRY(auto picks, w.category("Club Picks", "What the club watched.", "ph-duotone ph-popcorn", "movie",
                                     Scale{1, 10}, "space_members", club));
  PLOVRIN_TRY(auto perfectDays, w.topic(picks, "Perfect Days"));
  PLOVRIN_TRY(auto driveMyCar, w.topic(picks, "Drive My Car"));
  w.as(friendUser, 150);
  PLOVRIN_CHECK(w.rate(perfectDays, 9, dateOf(now - 150 * kDay)));
  PLOVRIN_TRY(auto robinNote, w.note(perfectDays, "The cassette tapes! I want every one of them."));
  PLOVRIN_CHECK(w.rate(driveMyCar, 8, dateOf(now - 140 * kDay)));
  w.as(me, 149);
  PLOVRIN_CHECK(w.rate(perfectDays, 8.5, dateOf(now - 149 * kDay)));
  PLOVRIN_CHECK(w.note(perfectDays, "And the trees in the light, every morning.", robinNote));
  // Visible to its writer's side of the demo as a private note, next to the two above that use the
  // default visibility.
  PLOVRIN_CHECK(w.note(perfectDays, "Watch it again on a quiet Sunday.", std::nullopt, "private"));
  PLOVRIN_CHECK(w.status(driveMyCar, "planned"));
  PLOVRIN_CHECK(w.collection("Club canon", "space_members", club, {perfectDays}));

  PLOVRIN_CHECK(writeDemoPeople(w, db, me, friendUser, now));
  // writeDemoPeople returns just a status, so Ash is looked up again. The dereference below relies
  // on that call having made the account or found it.
  PLOVRIN_TRY(auto ash, userNamed(db, "ash"));
  w.as(friendUser, 25);
  PLOVRIN_CHECK(w.reactToRating(arrivalRating, me, "Arrival", "love"));
  w.as(*ash, 5);
  PLOVRIN_CHECK(w.reactToRating(pastLivesRating, me, "Past Lives", "agree"));
  PLOVRIN_CHECK(writeUpkeepDemo(db, settings));
  // Has to follow the library, because it finds the topics to link by their names.
  PLOVRIN_CHECK(writeLibraryUpkeepDemo(db, settings));
  // The oldest news has been seen; the rest waits.
  return db.exec(
      "UPDATE notifications SET read_at = created_at WHERE id = (SELECT MIN(id) FROM notifications WHERE "
      "user_id = ?)",
      {me.id});
}

}  // namespace

Status seedDemo(Database& db, const Settings& settings) {
  // The bench seed checks and writes the same key, so whichever library is filled first keeps the
  // other out. A database that was seeded before counts as success.
  PLOVRIN_TRY(auto seeded, db.one("SELECT value FROM meta WHERE key = 'seeded'"));
  if (seeded) return ok();
  PLOVRIN_CHECK(db.begin());
  Status written = writeDemo(db, settings);
  // The marker is written in the same transaction as the records: if anything fails, both
  // disappear and the seeding can be tried again.
  if (written) written = db.exec("INSERT INTO meta (key, value) VALUES ('seeded', 'demo')");
  if (written) written = db.commit();
  // Reached after a failure in any of the steps, a failed commit included; `written` still holds
  // the first error for the caller.
  if (!written) db.rollback();
  return written;
}

}  // namespace plovrin::sandbox

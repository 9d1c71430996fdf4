// The trash over HTTP: what deleting puts there, its list with the type filter and pages,
// restoring with what a thing needs to stand in, purging and emptying, and the 30 days after
// which items go by themselves. Deleting for good is also checked on the database itself, since
// rows marked deleted and rows removed look alike from outside.
#include <gtest/gtest.h>

#include "sandbox/library_upkeep/trash_erase.h"
#include "sandbox/store/database.h"
#include "sandbox/store/schema.h"
#include "sandbox/testing/test_sandbox.h"
#include "sandbox/testing/test_space_club.h"

namespace plovrin::sandbox {
namespace {

// A day in seconds, the unit in which the tests move the sandbox's clock.
constexpr int64_t kTrashTestDay = 24 * 3600;

// A library of one category, Films, with Arrival rated, noted and in a tiered collection, and
// Dune beside it.
class Trash : public ::testing::Test {
 public:
  // The steps build on each other: topics need the category's id, and a tier can be given only to
  // a topic already in the collection. The restore tests later look for exactly what is set up
  // here, so a change to the score, the status, the note or the tier has to be made there too.
  void SetUp() override {
    sandbox.signIn();
    films = createCategory(sandbox, {{"name", "Films"}, {"kind", "movie"}})["id"];
    arrival = addTopic(
        sandbox, films,
        {{"name", "Arrival"}, {"rate_now", true}, {"overall_score", 9}, {"status", "finished"}})["id"];
    dune = addTopic(sandbox, films, {{"name", "Dune"}})["id"];
    // The rating was made together with the topic by rate_now, so its id has to be read back from
    // the topic.
    rating = sandbox.get(topicPath(films, arrival)).body["data"]["ratings"][0]["id"];
    EXPECT_EQ(sandbox.post(topicPath(films, arrival, "/notes"), {{"body", "The writing!"}}).status, 201);
    Answer made = sandbox.post("/v1/collections", {{"name", "Favourites"}, {"visibility", "private"}});
    EXPECT_EQ(made.status, 201) << made.text;
    favourites = made.body["data"]["id"];
    EXPECT_EQ(sandbox.post("/v1/collections/" + favourites + "/topics", {{"topic_id", arrival}}).status, 201);
    // Defines the tier S, which the assignment after it names by its key.
    EXPECT_EQ(
        sandbox.put("/v1/collections/" + favourites + "/tiers", {{"tiers", JSON::array({{{"key", "S"}}})}})
            .status,
        200);
    EXPECT_EQ(sandbox
                  .put("/v1/collections/" + favourites + "/tiers/assignments",
                       {{"assignments", JSON::array({{{"topic_id", arrival}, {"tier_key", "S"}}})}})
                  .status,
              200);
  }

  // Deletes and gives the trash item the reply names.
  std::string trashed(const std::string& path) {
    Answer deleted = sandbox.del(path);
    // These are EXPECT and not ASSERT because gtest's fatal checks can only be used in functions
    // that return nothing, and this one returns the item's id.
    EXPECT_EQ(deleted.status, 200) << deleted.text;
    std::string item = deleted.header("Plovrin-Trash-Item");
    EXPECT_FALSE(item.empty()) << path;
    return item;
  }

  // Gives the names in the order of the list, so a test can compare order as well as content. The
  // query is appended as it is and has to bring its own question mark.
  std::vector<std::string> trashNames(const std::string& query = "") {
    Answer list = sandbox.get("/v1/trash" + query);
    EXPECT_EQ(list.status, 200) << list.text;
    std::vector<std::string> names;
    for (const auto& item : list.body["data"]) names.push_back(item["name"]);
    return names;
  }

  // Tokens outlast the trash's 30 days, so that the clock can move that far.
  TestSandbox sandbox{[](Settings& settings) { settings.tokenTtl = 60 * kTrashTestDay; }};
  // The public ids that SetUp fills in, used to build paths. Each test gets a fixture of its own,
  // so what one test deletes is there again for the next.
  std::string films, arrival, dune, rating, favourites;
};

// The clock moves a minute between the deletions, so the order of the list rests on the time of
// deletion and not on the tie-break by id.
TEST_F(Trash, TheListShowsWhatWasDeletedNewestFirstByTypeAndByPage) {
  trashed(topicPath(films, arrival, "/ratings/" + rating));
  sandbox.advance(60);
  trashed(topicPath(films, dune));
  sandbox.advance(60);
  trashed("/v1/collections/" + favourites);
  sandbox.advance(60);
  trashed("/v1/categories/" + films);

  Answer list = sandbox.get("/v1/trash");
  ASSERT_EQ(list.status, 200) << list.text;
  // Four deletions give four items. Arrival went with its category and has no item of its own,
  // while Dune, deleted before the category, keeps its own.
  ASSERT_EQ(list.body["data"].size(), 4u);
  const JSON& newest = list.body["data"][0];
  EXPECT_EQ(newest["type"], "category");
  EXPECT_EQ(newest["name"], "Films");
  // A minute after the deletion a little less than 30 days is left, and the part of a day counts
  // as a whole one.
  EXPECT_EQ(newest["daysLeft"], 30);
  EXPECT_EQ(newest["deletedAt"].get<std::string>().size(), 20u) << newest;  // 2026-01-01T00:03:00Z
  EXPECT_EQ(list.body["data"][3]["type"], "rating");
  EXPECT_EQ(list.body["meta"]["total"], 4);

  EXPECT_EQ(trashNames("?type=collection"), std::vector<std::string>({"Favourites"}));
  EXPECT_EQ(trashNames("?type=topic"), std::vector<std::string>({"Dune"}));
  // Four items at three to a page leave one for the second page.
  EXPECT_EQ(trashNames("?per_page=3&page=2").size(), 1u);
  // A space is not a kind the filter knows, so the answer is an error on the field and not an
  // empty list.
  Answer wrongType = sandbox.get("/v1/trash?type=space");
  EXPECT_EQ(wrongType.status, 422);
  EXPECT_TRUE(wrongType.body["errors"].contains("type")) << wrongType.text;
}

// Deletes the topic, checks that it is gone from its own path and from the collection, and then
// checks each thing that hung on it after the restore.
TEST_F(Trash, ARestoredTopicComesBackWithItsRatingsNotesAndPlaces) {
  std::string item = trashed(topicPath(films, arrival));
  EXPECT_EQ(sandbox.get(topicPath(films, arrival)).status, 404);
  EXPECT_EQ(sandbox.get("/v1/collections/" + favourites).body["topics"].size(), 0u);

  Answer restored = sandbox.post("/v1/trash/" + item + "/restore", JSON::object());
  ASSERT_EQ(restored.status, 200) << restored.text;
  EXPECT_EQ(restored.body["message"], "Restored Arrival.");
  JSON topic = sandbox.get(topicPath(films, arrival)).body["data"];
  ASSERT_EQ(topic["ratings"].size(), 1u);
  EXPECT_EQ(topic["ratings"][0]["score"], 9);
  EXPECT_EQ(topic["tracking"]["status"], "finished");
  JSON notes = sandbox.get(topicPath(films, arrival, "/notes")).body["data"];
  // The note is searched for and not expected at a set place, so other entries in the list do not
  // disturb the check.
  EXPECT_TRUE(
      std::any_of(notes.begin(), notes.end(), [](const JSON& n) { return n["body"] == "The writing!"; }));
  JSON placed = sandbox.get("/v1/collections/" + favourites).body["topics"];
  ASSERT_EQ(placed.size(), 1u);
  // The tier has to come back as well as the place in the collection, so deleting a topic must not
  // drop its assignment.
  EXPECT_EQ(placed[0]["tierKey"], "S");
  EXPECT_EQ(trashNames(), std::vector<std::string>{});
  // The item is used up.
  EXPECT_EQ(sandbox.post("/v1/trash/" + item + "/restore", JSON::object()).status, 404);
}

// Deletes from the inside out, so that rating, topic and category each have an item of their own.
// Restoring the innermost one then has to bring back all three.
TEST_F(Trash, ARestoreBringsBackWhatTheThingNeedsToStandIn) {
  std::string ratingItem = trashed(topicPath(films, arrival, "/ratings/" + rating));
  std::string topicItem = trashed(topicPath(films, arrival));
  std::string categoryItem = trashed("/v1/categories/" + films);

  Answer restored = sandbox.post("/v1/trash/" + ratingItem + "/restore", JSON::object());
  ASSERT_EQ(restored.status, 200) << restored.text;
  // The message names the rating itself first, with its id in brackets since it shares the topic's
  // name, and then what came along, the category before the topic.
  EXPECT_EQ(restored.body["message"], "Restored Arrival (" + rating +
                                          "), with the category Films and the topic Arrival that it needs.");
  EXPECT_EQ(sandbox.get("/v1/categories/" + films).status, 200);
  // Dune was never deleted by itself, so it is back with its category.
  EXPECT_EQ(sandbox.get(topicPath(films, dune)).status, 200);
  EXPECT_EQ(sandbox.get(topicPath(films, arrival)).body["data"]["ratings"].size(), 1u);
  EXPECT_EQ(trashNames(), std::vector<std::string>{});
  // The items of the topic and the category were used up by the same restore, so neither can be
  // restored a second time.
  for (const auto& used : {topicItem, categoryItem}) {
    EXPECT_EQ(sandbox.post("/v1/trash/" + used + "/restore", JSON::object()).status, 404) << used;
  }
}

TEST_F(Trash, RestoringSeveralIsAllOrNothing) {
  std::string topicItem = trashed(topicPath(films, arrival));
  std::string categoryItem = trashed("/v1/categories/" + films);

  // The first id is good and the second is not. Places count from 0, so the problem is reported
  // under items.1.
  Answer refused = sandbox.post("/v1/trash/restore", {{"items", {topicItem, "trash-nothing"}}});
  EXPECT_EQ(refused.status, 422) << refused.text;
  EXPECT_TRUE(refused.body["errors"].contains("items.1")) << refused.text;
  // Both items are still there, which shows that the good id was not restored before the bad one
  // was found.
  EXPECT_EQ(trashNames().size(), 2u);
  // In turn: no list at all, text in place of a list, an empty list, and a list holding a number.
  for (const JSON& malformed : {JSON::object(), JSON{{"items", "x"}}, JSON{{"items", JSON::array()}},
                                JSON{{"items", JSON::array({7})}}}) {
    EXPECT_EQ(sandbox.post("/v1/trash/restore", malformed).status, 422) << malformed;
  }

  // The category comes back with the topic, so its own item counts as restored.
  Answer restored = sandbox.post("/v1/trash/restore", {{"items", {topicItem, categoryItem, topicItem}}});
  ASSERT_EQ(restored.status, 200) << restored.text;
  // Three ids were sent but two things came back. The topic brings its category along, the
  // category's own id is then already done, and the repeated topic counts once.
  EXPECT_EQ(restored.body["message"], "Restored 2 things.");
  EXPECT_EQ(sandbox.get(topicPath(films, arrival)).status, 200);
  EXPECT_EQ(trashNames(), std::vector<std::string>{});
}

// The collection is deleted here while its topic stays. The topic's place and its tier S belong to
// the collection and have to survive its time in the trash.
TEST_F(Trash, ARestoredCollectionComesBackWithItsTopicsPlaces) {
  std::string item = trashed("/v1/collections/" + favourites);
  EXPECT_EQ(sandbox.get("/v1/collections/" + favourites).status, 404);
  ASSERT_EQ(sandbox.post("/v1/trash/" + item + "/restore", JSON::object()).status, 200);
  Answer view = sandbox.get("/v1/collections/" + favourites);
  ASSERT_EQ(view.status, 200);
  ASSERT_EQ(view.body["topics"].size(), 1u);
  EXPECT_EQ(view.body["topics"][0]["tierKey"], "S");
}

TEST_F(Trash, PurgingAndEmptyingDeleteForGood) {
  std::string ratingItem = trashed(topicPath(films, arrival, "/ratings/" + rating));
  // Purging removes the item itself, so a second purge and a restore both answer 404.
  Answer purged = sandbox.del("/v1/trash/" + ratingItem);
  ASSERT_EQ(purged.status, 200) << purged.text;
  EXPECT_EQ(sandbox.del("/v1/trash/" + ratingItem).status, 404);
  EXPECT_EQ(sandbox.post("/v1/trash/" + ratingItem + "/restore", JSON::object()).status, 404);
  // The topic still stands after its rating was purged, now with no ratings.
  EXPECT_EQ(sandbox.get(topicPath(films, arrival)).body["data"]["ratings"].size(), 0u);

  // Dune gets an item of its own before its category is deleted, so emptying meets a category
  // together with an item that belongs to one of its topics.
  trashed(topicPath(films, dune));
  trashed("/v1/categories/" + films);
  trashed("/v1/collections/" + favourites);
  Answer emptied = sandbox.del("/v1/trash");
  ASSERT_EQ(emptied.status, 200) << emptied.text;
  // The three items are Dune, Films and Favourites. Arrival went with Films and is not counted by
  // itself.
  EXPECT_EQ(emptied.body["purged"], 3);
  EXPECT_EQ(trashNames(), std::vector<std::string>{});
  EXPECT_EQ(sandbox.get("/v1/categories").body["data"].size(), 0u);
  Answer again = sandbox.del("/v1/trash");
  // Emptying a trash with nothing in it reports 0.
  EXPECT_EQ(again.body["purged"], 0);
}

// The steps add up to 0.5, 28.5, 29.5 and 30 days. What is left is rounded up to whole days, so
// 29.5 shows as 30, 1.5 as 2 and 0.5 as 1, and a listed item never shows 0. The half days keep the
// readings away from the edge between two days.
TEST_F(Trash, ItemsGoByThemselvesAfterThirtyDays) {
  std::string item = trashed(topicPath(films, dune));
  sandbox.advance(kTrashTestDay / 2);
  EXPECT_EQ(sandbox.get("/v1/trash").body["data"][0]["daysLeft"], 30);
  sandbox.advance(28 * kTrashTestDay);
  EXPECT_EQ(sandbox.get("/v1/trash").body["data"][0]["daysLeft"], 2);
  sandbox.advance(kTrashTestDay);
  EXPECT_EQ(sandbox.get("/v1/trash").body["data"][0]["daysLeft"], 1);
  sandbox.advance(kTrashTestDay / 2);
  // With the last half day the 30 days are full, and the item is gone at that point, not a day
  // later. Asking for the list is what lets it go.
  EXPECT_EQ(trashNames(), std::vector<std::string>{});
  EXPECT_EQ(sandbox.post("/v1/trash/" + item + "/restore", JSON::object()).status, 404);
}

// One member makes a category in the space, and another adds a topic to it and deletes that topic.
// The item lies in the trash of the one who deleted, although the category was made by someone
// else.
TEST(TrashInASpace, ARestoreIsRefusedWhenTheSpaceIsNoLongerTheCallers) {
  SpaceClub club;
  Answer form = club.get("sandbox", "/v1/categories/create?space=" + club.club);
  // The form the server hands out is sent back with only the name filled in, so the test need not
  // know the other fields.
  JSON filled = form.body["form"];
  filled["name"] = "Picks";
  Answer made = club.post("sandbox", club.path("/categories"), filled);
  ASSERT_EQ(made.status, 201) << made.text;
  std::string picks = made.body["data"]["id"];
  Answer added = club.post("robin", "/v1/categories/" + picks + "/topics", {{"name", "Tampopo"}});
  ASSERT_EQ(added.status, 201) << added.text;
  std::string item =
      club.del("robin", topicPath(picks, added.body["data"]["id"])).header("Plovrin-Trash-Item");
  ASSERT_FALSE(item.empty());

  // Leaving the space comes after the deletion, so the item was rightly theirs when it was made
  // and only the restore is refused.
  ASSERT_EQ(club.del("robin", club.path("/membership")).status, 200);
  Answer refused = club.post("robin", "/v1/trash/" + item + "/restore");
  EXPECT_EQ(refused.status, 409) << refused.text;
  EXPECT_NE(refused.body["message"].get<std::string>().find("no longer belong to the space Book Club"),
            std::string::npos)
      << refused.text;
  EXPECT_EQ(club.get("robin", "/v1/trash").body["data"].size(), 1u);  // still there to purge
}

// Fills every table that names a topic, then erases its category: nothing of it is left, and a
// table the trash knows nothing about is cleared through its reference.
TEST(TrashErasing, ACategoryGoesForGoodWithEverythingThatNamesItsTopics) {
  auto opened = Database::open(":memory:");
  ASSERT_TRUE(opened);
  Database& db = **opened;
  // SQLite leaves references unchecked unless the connection turns this on. Without it, a row left
  // pointing at an erased topic would go unnoticed.
  ASSERT_TRUE(db.exec("PRAGMA foreign_keys=ON"));
  ASSERT_TRUE(createSchema(db));
  // The two extra tables differ in one point: elsewhere must name a topic, so its rows can only be
  // removed, while pointing may hold null. Arrival is not marked deleted itself, and Dune is, with
  // its own trash item, so both ways a topic can lie under a deleted category are covered.
  // Reactions name their subject by a kind and an id, which no foreign key can express, so they
  // have to be cleared by name.
  ASSERT_TRUE(db.script(R"sql(
    CREATE TABLE elsewhere (topic_id INTEGER NOT NULL REFERENCES topics(id));
    CREATE TABLE pointing (id INTEGER PRIMARY KEY, category_id INTEGER REFERENCES categories(id));
    INSERT INTO users (id, username, name, email, created_at) VALUES (1, 'me', 'Me', 'me@x', 0),
      (2, 'you', 'You', 'you@x', 0);
    INSERT INTO categories (id, pid, owner_id, name, icon, scale_min, scale_max, visibility,
      created_at, updated_at, deleted_at)
      VALUES (1, 'films', 1, 'Films', 'ph-film', 1, 10, 'private', 0, 0, 5);
    INSERT INTO dimensions (id, pid, category_id, name, weight, position) VALUES (1, 'story', 1,
      'Story', 1, 0);
    INSERT INTO topics (id, pid, category_id, owner_id, name, visibility, created_at, updated_at, deleted_at)
      VALUES (1, 'arrival', 1, 1, 'Arrival', 'private', 0, 0, NULL), (2, 'dune', 1, 1, 'Dune',
        'private', 0, 0, 3);
    INSERT INTO ratings (id, pid, topic_id, user_id, score, created_at, updated_at) VALUES (1,
      'r1', 1, 1, 9, 0, 0);
    INSERT INTO rating_scores (rating_id, dimension_id, score) VALUES (1, 1, 9);
    INSERT INTO notes (id, pid, topic_id, user_id, kind, body, visibility, created_at) VALUES (1,
      'n1', 1, 1, 'note', 'x', 'topic', 0);
    INSERT INTO notes (id, pid, topic_id, user_id, parent_id, kind, body, visibility,
      created_at) VALUES (2, 'n2', 1, 2, 1, 'note', 'y', 'topic', 0);
    INSERT INTO notes (id, pid, topic_id, user_id, kind, visibility, rating_id,
      created_at) VALUES (3, 'n3', 1, 1, 'rating', 'topic', 1, 0);
    INSERT INTO reactions (subject_kind, subject_id, user_id, reaction,
      created_at) VALUES ('ratings', 1, 2, 'love', 0), ('notes', 1, 2, 'agree', 0);
    INSERT INTO tracking (user_id, topic_id, status, updated_at) VALUES (1, 1, 'finished', 0);
    INSERT INTO covers (topic_id, name, content_type, bytes, version) VALUES (1, 'a.png',
      'image/png', x'89', 1);
    INSERT INTO topic_works (topic_id, provider, external_id, kind, title, linked_at) VALUES (1,
      'tmdb', '329865', 'movie', 'Arrival', 0);
    INSERT INTO collections (id, pid, owner_id, name, visibility, created_at,
      updated_at) VALUES (1, 'favs', 1, 'Favs', 'private', 0, 0);
    INSERT INTO collection_topics (collection_id, topic_id, position) VALUES (1, 1, 0), (1, 2, 1);
    INSERT INTO collection_exclusions (collection_id, topic_id) VALUES (1, 2);
    INSERT INTO recommendations (id, pid, sender_id, recipient_id, topic_id, status,
      created_at) VALUES (1, 'rec', 1, 2, 1, 'pending', 0);
    INSERT INTO elsewhere (topic_id) VALUES (1), (2);
    INSERT INTO pointing (id, category_id) VALUES (1, 1);
    INSERT INTO trash (pid, user_id, kind, target_id, name, created_at) VALUES ('trash-c', 1,
      'category', 1, 'Films', 5),
      ('trash-t', 1, 'topic', 2, 'Dune', 3);
  )sql"));
  auto item = db.one("SELECT * FROM trash WHERE pid = 'trash-c'");
  // The first half tells that the query ran, the second that it found a row.
  ASSERT_TRUE(item && *item);
  auto erased = eraseTrashItem(db, trashItemRowOf(**item));
  ASSERT_TRUE(erased) << erased.error().message();

  // The collections table is left out on purpose, since only the rows that tie it to the topics
  // have to go. Trash is in the list because Dune's own item must go along with the category.
  for (const char* table : {"categories", "dimensions", "topics", "ratings", "rating_scores", "notes",
                            "reactions", "tracking", "covers", "topic_works", "collection_topics",
                            "collection_exclusions", "recommendations", "elsewhere", "trash"}) {
    auto count = db.one(std::string("SELECT COUNT(*) AS n FROM ") + table);
    ASSERT_TRUE(count && *count);
    EXPECT_EQ((*count)->integer("n"), 0) << table;
  }
  auto pointing = db.one("SELECT category_id FROM pointing WHERE id = 1");
  ASSERT_TRUE(pointing && *pointing);
  EXPECT_TRUE((*pointing)->isNull("category_id"));  // an optional reference is cleared, the row stays
  // The collection that held both topics is still there, though its places are gone.
  auto kept = db.one("SELECT COUNT(*) AS n FROM collections");
  EXPECT_EQ((*kept)->integer("n"), 1);
}

}  // namespace
}  // namespace plovrin::sandbox

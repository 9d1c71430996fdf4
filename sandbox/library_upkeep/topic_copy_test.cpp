// Copying a topic over HTTP: into a space as a new topic (with a category made like its own),
// into the caller's own library, joining an existing topic on another scale, and what the
// request is refused for.
#include <gtest/gtest.h>

#include "sandbox/testing/test_space_club.h"

namespace plovrin::sandbox {
namespace {

// The demo library (sandbox's Films 1-10 with Arrival rated 9.5 and linked to a work, Books
// 1-5 with Piranesi rated 4.5) beside Book Club, a space with no categories yet.
class TopicCopy : public ::testing::Test {
 public:
  // The demo library is already there, so the ids are looked up by name instead of being kept from
  // a create.
  void SetUp() override {
    films = categoryNamed("Films");
    books = categoryNamed("Books");
    arrival = topicNamed(films, "Arrival");
    piranesi = topicNamed(books, "Piranesi");
  }

  std::string categoryNamed(const std::string& name) {
    return idNamed(club.get("sandbox", "/v1/categories").body["data"], name);
  }
  // Asks for up to 100 topics in one page, so that a topic further down the list is still found by
  // its name.
  std::string topicNamed(const std::string& category, const std::string& name) {
    return idNamed(club.get("sandbox", "/v1/categories/" + category + "/topics?per_page=100").body["data"],
                   name);
  }
  // Copies as the user "sandbox", who owns the library; a request by someone else has to be posted
  // directly.
  Answer copy(const std::string& category, const std::string& topic, const JSON& body) {
    return club.post("sandbox", topicPath(category, topic, "/copy"), body);
  }

  SpaceClub club;
  std::string films, books, arrival, piranesi;
};

TEST_F(TopicCopy, IntoASpaceMakesACategoryLikeItsOwnAndCarriesTheRatingsAndTheWork) {
  // The space has no category to fit Arrival, so copyTopic makes one like Films before it adds the
  // topic.
  Answer copied = copy(films, arrival, {{"space_id", club.club}, {"copy_choice", "new"}});
  ASSERT_EQ(copied.status, 201) << copied.text;
  const JSON& topic = copied.body["data"];
  EXPECT_EQ(copied.body["message"], "Copied Arrival into Films, with your rating.");
  EXPECT_EQ(topic["name"], "Arrival");
  EXPECT_NE(topic["id"], arrival);
  EXPECT_NE(topic["categoryId"], films);
  // A copy keeps the source's visibility only where the new category allows it, and otherwise
  // takes the category's, which is space_members for one made in a space.
  EXPECT_EQ(topic["visibility"], "space_members");
  ASSERT_EQ(topic["ratings"].size(), 1u);
  // Both scales have the same ends, so scoreOnScale returns the score untouched, without rounding.
  EXPECT_EQ(topic["ratings"][0]["score"], 9.5);
  EXPECT_EQ(topic["ratings"][0]["notes"], "The heptapods' writing is the whole film.");
  EXPECT_EQ(topic["work"]["id"], "tmdb:329865");
  EXPECT_FALSE(topic["coverUrl"].is_null());

  // Asked as robin, another member, to show that the new category is not visible to its maker
  // alone.
  JSON spaceCategories = club.get("robin", club.path("/categories")).body["data"];
  ASSERT_EQ(spaceCategories.size(), 1u);
  EXPECT_EQ(spaceCategories[0]["kind"], "movie");
  EXPECT_EQ(spaceCategories[0]["scaleMax"], 10);
  // The members see it; the original stays where it was.
  EXPECT_EQ(club.get("robin", topicPath(topic["categoryId"], topic["id"])).status, 200);
  // Ratings are added to the copy, not moved, so the original still has its one.
  EXPECT_EQ(club.get("sandbox", topicPath(films, arrival)).body["data"]["ratings"].size(), 1u);

  // A second copy finds that category and uses it.
  Answer again = copy(films, arrival, {{"space_id", club.club}});
  ASSERT_EQ(again.status, 201) << again.text;
  EXPECT_EQ(again.body["data"]["categoryId"], topic["categoryId"]);
}

TEST_F(TopicCopy, IntoOwnLibraryNeedsAnotherCategoryOfTheSameKindAndScale) {
  // Films itself never counts as a destination, and a library that lacks another fitting category
  // is refused instead of being given a second Films.
  Answer refused = copy(films, arrival, {{"copy_choice", "new"}});
  EXPECT_EQ(refused.status, 422) << refused.text;
  // The form's default scale is left as it is, and it matches that of Films. The differing name
  // does not matter, as only kind and scale are compared.
  JSON form = club.get("sandbox", "/v1/categories/create").body["form"];
  form["name"] = "Cinema";
  form["kind"] = "movie";
  Answer made = club.post("sandbox", "/v1/categories", form);
  ASSERT_EQ(made.status, 201) << made.text;
  // An empty body is enough: it means a new topic in the caller's own library, which now has
  // Cinema to take it.
  Answer copied = copy(films, arrival, JSON::object());
  ASSERT_EQ(copied.status, 201) << copied.text;
  EXPECT_EQ(copied.body["data"]["categoryId"], made.body["data"]["id"]);
}

TEST_F(TopicCopy, JoiningATopicOnAnotherScaleMovesTheScores) {
  JSON form = club.get("sandbox", "/v1/categories/create").body["form"];
  form["name"] = "Reading";
  form["kind"] = "book";
  // Books goes up to 5, so a top of 10 here forces the score to be converted.
  form["rating_scale"] = 10;
  std::string reading = club.post("sandbox", "/v1/categories", form).body["data"]["id"];
  std::string mine =
      club.post("sandbox", "/v1/categories/" + reading + "/topics", {{"name", "Piranesi, again"}})
          .body["data"]["id"];
  // The topic to join is given by its id alone; readCopyTarget looks through each category of the
  // library for it. Kind and scale need not fit when joining.
  Answer joined = copy(books, piranesi, {{"copy_choice", "existing"}, {"existing_topic_id", mine}});
  // Joining answers 200, where a copy that makes a topic answers 201.
  ASSERT_EQ(joined.status, 200) << joined.text;
  EXPECT_EQ(joined.body["message"], "Piranesi joined Piranesi, again in Reading, with your rating.");
  EXPECT_EQ(joined.body["data"]["id"], mine);
  ASSERT_EQ(joined.body["data"]["ratings"].size(), 1u);
  // The sum is 4.5 * 10 / 5 = 9.0, which lies within the new scale and needs no rounding.
  EXPECT_EQ(joined.body["data"]["ratings"][0]["score"], 9);  // 4.5 of 5 is 9 of 10
}

TEST_F(TopicCopy, WhatIsRefused) {
  struct Case {
    JSON body;
    int status;
    // The key that must appear under "errors", so a case cannot pass by being refused for another
    // reason.
    std::string field;
  } cases[] = {
      {{{"copy_choice", "maybe"}}, 422, "copy_choice"},
      {{{"space_id", "no-such-space"}}, 422, "space_id"},
      {{{"copy_choice", "existing"}}, 422, "existing_topic_id"},
      {{{"copy_choice", "existing"}, {"existing_topic_id", "nope"}}, 422, "existing_topic_id"},
      {{{"copy_choice", "existing"}, {"existing_topic_id", "x"}, {"space_id", club.club}},
       422,
       "existing_topic_id"},
      {{{"space_id", JSON::array()}}, 422, "space_id"},
  };
  for (const auto& c : cases) {
    Answer refused = copy(films, arrival, c.body);
    EXPECT_EQ(refused.status, c.status) << c.body << refused.text;
    EXPECT_TRUE(refused.body["errors"].contains(c.field)) << c.body << refused.text;
  }
  // Arrival is found in the library like any other topic to join, and is refused only because its
  // id equals the source's.
  Answer itself = copy(films, arrival, {{"copy_choice", "existing"}, {"existing_topic_id", arrival}});
  EXPECT_EQ(itself.status, 422) << itself.text;
  // A stranger to the library sees nothing to copy.
  EXPECT_EQ(club.post("kit", topicPath(films, arrival, "/copy"), JSON::object()).status, 404);
  // The target is read and judged before a category is made, so the refused copies that named the
  // space have left it empty.
  EXPECT_EQ(club.get("sandbox", club.path("/categories")).body["data"].size(), 0u);
}

}  // namespace
}  // namespace plovrin::sandbox

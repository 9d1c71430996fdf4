// Name resolution: id patterns, matching names, lookups among one's own things and spaces (with
// the requests they cost), ratings of a topic and invite links.
#include "frame/resolve.h"

#include <gtest/gtest.h>

#include <sstream>

#include "api/service_error.h"
#include "fake_service/fake_service.h"
#include "frame/app.h"

namespace plovrin {
namespace {

// A list of named things served in pages, counting the requests and remembering their queries.
struct fakeList {
  // Page 1 of the list is pages[0]. With no pages set, the list answers with an empty page and no
  // error.
  std::vector<std::vector<named>> pages;
  std::vector<api::ListQuery> asked;
  // While this is set every search fails with it, after its query has been recorded, so failed
  // requests are counted too.
  std::optional<Error> failure;

  // The searcher holds a pointer to this list, so the list must outlive it and must not be moved.
  searcher search() {
    return [this](const Context&, const api::ListQuery& query) -> Result<api::List<named>> {
      asked.push_back(query);
      if (failure) return *failure;
      api::List<named> page;
      // Page 0 stands for a query without a page number and reads as page 1, so 0 and 1 both give
      // index 0 and 2 gives index 1.
      int index = query.Page < 1 ? 0 : query.Page - 1;
      if (index < static_cast<int>(pages.size())) page.Items = pages[index];
      // The reply states its own number and how many pages there are: the first of three says 1
      // and 3, so the caller can tell that two more follow.
      page.Page = {index + 1, static_cast<int>(pages.size()), 0};
      return page;
    };
  }
};

// The length of the last word decides between id and slug: "lives" has five letters, so
// "past-lives" is only a slug, while "movies" has six and is a bare id as well. Nothing is trimmed
// at this level, so a trailing newline is enough to fail all three forms.
TEST(IDPatterns, Table) {
  struct Case {
    const char* text;
    bool slugID, bareID, slug;
  } cases[] = {
      {"films-k7qm2x", true, false, true},     {"past-lives-k7qm2x", true, false, true},
      {"past-lives", false, false, true},      {"past-love", false, false, true},
      {"past-episode", true, false, true},  // a last word of seven letters reads as an id
      {"movies", false, true, true},           {"k7qm2", false, false, true},
      {"Movies", false, false, false},         {"past lives", false, false, false},
      {"past--lives", false, false, false},    {"-films", false, false, false},
      {"films-", false, false, false},         {"", false, false, false},
      {"films-k7qm2x\n", false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isSlugID(c.text), c.slugID) << cli::goQuote(c.text);
    EXPECT_EQ(isBareID(c.text), c.bareID) << cli::goQuote(c.text);
    EXPECT_EQ(isSlug(c.text), c.slug) << cli::goQuote(c.text);
  }
}

TEST(Named, AnswersToItsIDWholeNameIgnoringCaseOrSlug) {
  named pastLives{"past-lives-k7qm2x", "Past Lives"};
  EXPECT_EQ(pastLives.slug(), "past-lives");
  // One spelling for each way to answer: the exact id, the name in several cases, and the slug,
  // with blanks and a tab around some of them to show the trimming.
  for (const char* yes : {"past-lives-k7qm2x", "Past Lives", "past lives", "PAST LIVES", "  Past Lives \t",
                          "past-lives", " past-lives "}) {
    EXPECT_TRUE(pastLives.names(yes)) << yes;
  }
  // Only the whole name is compared without regard to case. "PAST-LIVES" fails because slugs are
  // compared exactly, "Past  Lives" because inner blanks are not collapsed, and "past" because a
  // prefix is not enough.
  for (const char* no : {"Past", "past-lives-k7qm2", "Past  Lives", "PAST-LIVES", "past"}) {
    EXPECT_FALSE(pastLives.names(no)) << no;
  }
  EXPECT_TRUE((named{"ete-a1b2c3", "été"}.names("ÉTÉ")));
  // Folding turns "ß" into "ss", so both sides become "strasse"; lowering letters one by one would
  // not make them equal. The id's slug is lower-case and compared exactly, so it cannot be what
  // answers here.
  EXPECT_TRUE((named{"strasse-a1b2c3", "Straße"}.names("STRASSE")));

  // An id with no "-" after its first character has no slug part besides itself.
  named bare{"k7qm2x9", "Films"};
  EXPECT_EQ(bare.slug(), "k7qm2x9");
  named leading{"-k7qm2x", "Films"};
  // Cutting at this "-" would leave an empty slug, and an empty name would then answer to the
  // record, which the next check rules out.
  EXPECT_EQ(leading.slug(), "-k7qm2x");
  EXPECT_FALSE(leading.names(""));
}

// A name like "Past Lives" contains "past" but not "past-lives", so only the first word of a slug
// is of use to the service. Capitals or a blank mean the text is not a slug, which is why
// "Spider-Man" is sent whole.
TEST(SearchTerm, TheFirstWordOfASlug) {
  EXPECT_EQ(searchTerm("past-lives"), "past");
  EXPECT_EQ(searchTerm("films"), "films");
  EXPECT_EQ(searchTerm("Past Lives"), "Past Lives");
  EXPECT_EQ(searchTerm("Spider-Man"), "Spider-Man");
}

TEST(Match, OneManyOrNone) {
  std::vector<named> found{{"films-k7qm2x", "Films"}, {"films-b3c4d5", "films"}, {"books-a1b2c3", "Books"}};
  auto one = match("category", "books", found);
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, "books-a1b2c3");

  // Both names equal "Films" once case is ignored. The message repeats the name as it was typed
  // and lists the ids in the order of the candidates.
  auto two = match("category", "Films", found);
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error().message(),
            "2 categories are named \"Films\"; name one by its id: films-k7qm2x, films-b3c4d5");
  EXPECT_EQ(exitCode(two.error()), 2);
  // orInSpaces goes on to the spaces only after a no-match error, so an ambiguity must not be
  // taken for one.
  EXPECT_FALSE(isNoMatch(two.error()));

  auto bareID = match("category", "movies", found);
  ASSERT_TRUE(bareID) << "a bare id names nothing, and is taken as an id";
  EXPECT_EQ(*bareID, "movies");

  // The capital M alone changes the outcome from the case above: "Movies" does not have the form
  // of a bare id, so there is nothing to fall back on.
  auto none = match("category", "Movies", found);
  ASSERT_FALSE(none);
  EXPECT_EQ(
      none.error().message(),
      "no category is named \"Movies\". Name it by its id (the ID column of the list) or its whole name: "
      "no match");
  EXPECT_EQ(exitCode(none.error()), 5);
  EXPECT_TRUE(isNoMatch(none.error()));
}

TEST(Lookup, AnIDWithASlugCostsNothing) {
  // The list is empty, so a search could not have found this id; it is accepted by its form,
  // without asking whether it exists.
  fakeList own;
  auto got = lookup(Context::background(), "category", "films-k7qm2x", own.search());
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, "films-k7qm2x");
  EXPECT_TRUE(own.asked.empty());

  // A blank name is empty once trimmed and is refused as a usage error before any search.
  auto missing = lookup(Context::background(), "category", "  ", own.search());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "the category is missing");
  EXPECT_EQ(exitCode(missing.error()), 2);
  EXPECT_TRUE(own.asked.empty());
}

TEST(Lookup, SearchesTheFirstWordOfASlugThroughEveryPage) {
  fakeList own;
  // The answer is on the second page. The first record's slug is just "past" and the third only
  // shares the first letters, so comparing the whole slug rejects both.
  own.pages = {
      {{"past-k1k1k1", "Past"}}, {{"past-lives-k7qm2x", "Past Lives"}}, {{"pastel-a1a1a1", "Pastel"}}};
  auto got = lookup(Context::background(), "topic", "past-lives", own.search());
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, "past-lives-k7qm2x");
  // The third page is read although the second held a match, since a later page could hold another
  // record of that name and make it ambiguous.
  ASSERT_EQ(own.asked.size(), 3u);
  EXPECT_EQ(own.asked[0].Search, "past");
  EXPECT_EQ(own.asked[0].Page, 0) << "the first page is asked for without a number";
  EXPECT_EQ(own.asked[1].Page, 2);
  EXPECT_EQ(own.asked[2].Page, 3);
}

TEST(OrInSpaces, OwnThingsFirstThenEverySpace) {
  const named ownFilms{"films-k7qm2x", "Films"};
  struct Setup {
    fakeList own, spaces;
    // Asking for a space that was not set up adds an empty list under its id. Entries of a
    // std::map stay where they are when others are added, so searchers already handed out keep
    // pointing at their lists.
    std::map<std::string, fakeList> inSpace;
    Result<std::string> resolve(std::string_view given) {
      return orInSpaces(Context::background(), "category", given, own.search(), spaces.search(),
                        [this](const std::string& id) { return inSpace[id].search(); });
    }
  };

  {
    // An own match wins; the spaces are never asked.
    Setup s;
    s.own.pages = {{ownFilms}};
    s.spaces.pages = {{{"club-a1b2c3", "Club"}}};
    auto got = s.resolve("Films");
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "films-k7qm2x");
    EXPECT_TRUE(s.spaces.asked.empty());
  }
  {
    // A bare id that no own name answers to is taken as an id, without asking the spaces.
    Setup s;
    // "movies" has six letters, so match returns it as a success, and without a no-match error
    // there is no reason to go on to the spaces.
    s.own.pages = {{ownFilms}};
    auto got = s.resolve("movies");
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "movies");
    EXPECT_TRUE(s.spaces.asked.empty());
  }
  {
    // A name in mixed case is searched in every space, each through all its pages.
    Setup s;
    // The two spaces are on separate pages, so "Home" is reached only if the list of spaces is
    // read to its end.
    s.spaces.pages = {{{"club-a1b2c3", "Club"}}, {{"home-d4e5f6", "Home"}}};
    // "Moviestar" contains the search term but is not the whole name; the record that answers is
    // on the second page.
    s.inSpace["home-d4e5f6"].pages = {{{"moviestar-m1m1m1", "Moviestar"}}, {{"movies-h0h0h0", "Movies"}}};
    auto got = s.resolve("Movies");
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "movies-h0h0h0");
    EXPECT_EQ(s.spaces.asked.size(), 2u);
    EXPECT_EQ(s.spaces.asked[0].Search, "") << "every space, not a search";
    // The club has no pages set and answers once with an empty page; the home needs one request
    // for each of its two.
    EXPECT_EQ(s.inSpace["club-a1b2c3"].asked.size(), 1u);
    EXPECT_EQ(s.inSpace["home-d4e5f6"].asked.size(), 2u);
  }
  {
    // One match in each of two spaces is ambiguous.
    Setup s;
    // The expected message lists the ids in the order of the spaces, club before home.
    s.spaces.pages = {{{"club-a1b2c3", "Club"}, {"home-d4e5f6", "Home"}}};
    s.inSpace["club-a1b2c3"].pages = {{{"movies-c1c1c1", "Movies"}}};
    s.inSpace["home-d4e5f6"].pages = {{{"movies-h0h0h0", "movies"}}};
    auto got = s.resolve("Movies");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(),
              "2 categories are named \"Movies\"; name one by its id: movies-c1c1c1, movies-h0h0h0");
    EXPECT_EQ(exitCode(got.error()), 2);
  }
  {
    // Nothing anywhere: the "no match" of the spaces' candidates.
    Setup s;
    s.spaces.pages = {{{"club-a1b2c3", "Club"}}};
    auto got = s.resolve("Movies");
    ASSERT_FALSE(got);
    EXPECT_EQ(exitCode(got.error()), 5);
    EXPECT_TRUE(isNoMatch(got.error()));
  }
  {
    // An ambiguity or a failed request among one's own is final.
    Setup s;
    // "films" has five letters and is no bare id; it answers to both records, by name and by slug
    // alike.
    s.own.pages = {{ownFilms, {"films-b3c4d5", "FILMS"}}};
    auto ambiguous = s.resolve("films");
    ASSERT_FALSE(ambiguous);
    EXPECT_EQ(exitCode(ambiguous.error()), 2);
    // The same list now fails, and the service's message must come through unchanged instead of
    // being taken for "nothing found". The last check covers both attempts.
    s.own.failure = api::serviceError(500, "down");
    auto failed = s.resolve("films");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), "down");
    EXPECT_TRUE(s.spaces.asked.empty());
  }
}

TEST(RatingID, LatestOrAnExactID) {
  api::TopicDetail topic;
  topic.Name = "Past Lives";
  auto none = ratingID(topic, "latest");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "Past Lives has no ratings of yours yet");
  EXPECT_EQ(exitCode(none.error()), 5);

  // "latest" goes by position, not by comparing ids or times: r3 is pushed first and is therefore
  // the one returned.
  for (const char* id : {"r3", "r2", "r1"}) {
    api::Rating rating;
    rating.ID = id;
    topic.Ratings.push_back(rating);
  }
  auto latest = ratingID(topic, "latest");
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest->ID, "r3");
  auto second = ratingID(topic, "r2");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->ID, "r2");
  // Rating ids are compared exactly, so "R2" does not find "r2".
  auto unknown = ratingID(topic, "R2");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(),
            "Past Lives has no rating \"R2\" of yours; `plovrin ratings list` shows their ids");
  EXPECT_EQ(exitCode(unknown.error()), 5);
}

// The token is the last part of the link's path; a trailing slash, the query and the fragment are
// dropped, and the scheme may be left out. "%zz" is not a valid escape and "port" is not a port
// number, so those links are refused with the text quoted back.
TEST(InviteToken, Table) {
  struct Case {
    const char* given;
    const char* token;  // nullptr: an error
    const char* message;
  } cases[] = {
      {"AbC123xyz", "AbC123xyz", nullptr},
      {"  AbC123xyz\n", "AbC123xyz", nullptr},
      {"https://plovrin.example/invite/AbC123xyz", "AbC123xyz", nullptr},
      {"https://plovrin.example/invite/AbC123xyz/?ref=mail#top", "AbC123xyz", nullptr},
      {"plovrin.example/invite/AbC123xyz", "AbC123xyz", nullptr},
      {"https://plovrin.example/", "", nullptr},
      {"", nullptr, "the invite link is missing"},
      {"   ", nullptr, "the invite link is missing"},
      {"https://plovrin.example/invite/%zz", nullptr,
       "that does not look like an invite link: "
       "\"https://plovrin.example/invite/%zz\""},
      {"https://plovrin.example:port/invite/x", nullptr,
       "that does not look like an invite link: "
       "\"https://plovrin.example:port/invite/x\""},
  };
  for (const auto& c : cases) {
    auto got = inviteToken(c.given);
    // The pointer is tested, not the text, so a row with an empty token still expects success.
    if (c.token) {
      ASSERT_TRUE(got) << c.given << ": " << got.error().message();
      EXPECT_EQ(*got, c.token) << c.given;
    } else {
      ASSERT_FALSE(got) << c.given;
      EXPECT_EQ(got.error().message(), c.message);
      EXPECT_EQ(exitCode(got.error()), 2);
    }
  }
}

// The App's resolvers against the service: the requests they make.
struct Signed {
  // The lookup given to the App keeps a reference to the service and its own copy of the token, so
  // the service must be declared before this and outlive it.
  explicit Signed(FakeService& service, std::string token = "t0k")
      : app(in, out, err, [&service, token](std::string_view name) -> std::string {
          if (name == "PLOVRIN_TOKEN") return token;
          if (name == "PLOVRIN_HOST") return service.url();
          // Signed out: no file to read either.
          if (name == "PLOVRIN_CONFIG") return "/nonexistent/plovrin-test/config.json";
          return "";
        }) {
    // Connecting has to succeed with an empty token as well, because the signed-out test relies on
    // getting past this point.
    EXPECT_TRUE(app.connect());
  }
  // Members are built in the order they are declared, so the streams have to come before the App
  // that is constructed with them.
  std::istringstream in;
  std::ostringstream out, err;
  App app;
  cli::Command command;
};

TEST(AppResolvers, TopicRefNamesTheCategoryThenTheTopicWithinIt) {
  FakeService service;
  service.on("GET", "/v1/categories",
             FakeService::json(200, R"({"data": [{"id": "films-k7qm2x", "name": "Films"}]})"));
  service.on("GET", "/v1/categories/films-k7qm2x/topics",
             FakeService::json(200, R"({"data": [{"id": "past-lives-a8b2c9", "name": "Past Lives"}]})"));
  Signed s(service);
  auto ids = s.app.Names.topicRef(Context::background(), "films", "past lives");
  ASSERT_TRUE(ids) << ids.error().message();
  EXPECT_EQ(ids->categoryID, "films-k7qm2x");
  EXPECT_EQ(ids->topicID, "past-lives-a8b2c9");
  // One request finds the category and one the topic. One's own category answered, so the spaces
  // were not listed.
  ASSERT_EQ(service.count(), 2u);
  EXPECT_EQ(service.requests()[0].queryValue("search"), "films");
  EXPECT_EQ(service.requests()[1].queryValue("search"), "past lives");

  service.clearRequests();
  auto byIDs = s.app.Names.topicRef(Context::background(), "films-k7qm2x", "past-lives-a8b2c9");
  ASSERT_TRUE(byIDs);
  EXPECT_EQ(service.count(), 0u) << "ids with a slug cost no request";
}

TEST(AppResolvers, ACategoryInANamedSpaceIsLookedUpThereOnly) {
  FakeService service;
  service.on("GET", "/v1/spaces",
             FakeService::json(200, R"({"data": [{"id": "club-a1b2c3", "name": "Club"}]})"));
  service.on("GET", "/v1/spaces/club-a1b2c3/categories",
             FakeService::json(200, R"({"data": [{"id": "films-c1c1c1", "name": "Films"}]})"));
  Signed s(service);
  // The space is itself given by name, so it is resolved first and its id forms the path of the
  // category search.
  auto id = s.app.Names.categoryID(Context::background(), "Films", "club");
  ASSERT_TRUE(id) << id.error().message();
  EXPECT_EQ(*id, "films-c1c1c1");
  EXPECT_EQ(service.count("GET", "/v1/categories"), 0u);
}

TEST(AppResolvers, OpenTopicChecksTheSignInBeforeAnyRequest) {
  FakeService service;
  Signed s(service, "");
  // Both ids carry a slug and would resolve without a request, so the one request that a late
  // sign-in check could let through is the read of the topic.
  auto opened = s.app.Names.openTopic(s.command, "films-k7qm2x", "past-lives-a8b2c9");
  ASSERT_FALSE(opened);
  EXPECT_EQ(exitCode(opened.error()), 4);
  EXPECT_EQ(service.count(), 0u);
}

TEST(AppResolvers, OpenTopicReadsTheTopicWithItsRatings) {
  FakeService service;
  service.on("GET", "/v1/categories/films-k7qm2x/topics/past-lives-a8b2c9",
             FakeService::json(200, R"({"category": {"id": "films-k7qm2x", "name": "Films"},
               "topic": {"id": "past-lives-a8b2c9", "name": "Past Lives", "scale": 10,
                         "ratings": [{"id": "r2", "score": 8}, {"id": "r1", "score": 7}]}})"));
  Signed s(service);
  auto opened = s.app.Names.openTopic(s.command, "films-k7qm2x", "past-lives-a8b2c9");
  ASSERT_TRUE(opened) << opened.error().message();
  // These two ids come from the resolution, not from the reply.
  EXPECT_EQ(opened->categoryID, "films-k7qm2x");
  EXPECT_EQ(opened->topicID, "past-lives-a8b2c9");
  EXPECT_EQ(opened->Topic.Name, "Past Lives");
  ASSERT_EQ(opened->Topic.Ratings.size(), 2u);
  EXPECT_EQ(service.count(), 1u);
}

TEST(AppResolvers, OpenCollectionFindsItInASpaceWhenNoOwnAnswers) {
  FakeService service;
  service.on("GET", "/v1/collections", FakeService::json(200, R"({"data": []})"));
  service.on("GET", "/v1/spaces",
             FakeService::json(200, R"({"data": [{"id": "club-a1b2c3", "name": "Club"}]})"));
  service.on("GET", "/v1/spaces/club-a1b2c3/collections",
             FakeService::json(200, R"({"data": [{"id": "best-2024-b1b1b1", "name": "Best of 2024"}]})"));
  service.on("GET", "/v1/collections/best-2024-b1b1b1",
             FakeService::json(200, R"({"collection": {"id": "best-2024-b1b1b1", "name": "Best of 2024"},
                                       "topics": [{"id": "dune-a1b2c3", "name": "Dune"}]})"));
  Signed s(service);
  auto opened = s.app.Names.openCollection(s.command, "best of 2024");
  ASSERT_TRUE(opened) << opened.error().message();
  EXPECT_EQ(opened->ID, "best-2024-b1b1b1");
  ASSERT_EQ(opened->Topics.size(), 1u);
  EXPECT_EQ(service.requests()[0].queryValue("search"), "best of 2024");
  // The four are one's own collections, the list of spaces, the club's collections and finally the
  // read of the one found.
  EXPECT_EQ(service.count(), 4u);
}

}  // namespace
}  // namespace plovrin

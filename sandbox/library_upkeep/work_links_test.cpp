// The catalogue of works over HTTP: cover search by words and kind, the covers it draws,
// linking a topic to a work and unlinking it, taking a cover away, and the demo's links.
#include <gtest/gtest.h>

#include "sandbox/testing/test_sandbox.h"

namespace plovrin::sandbox {
namespace {

// Flattens each suggestion to "title kind" in the order served, so that a test can compare ranking
// against a plain list. The kind tells works of one title apart: "Dune movie" and "Dune book" are
// two results. The status is checked with EXPECT because ASSERT cannot be used in a function that
// returns a value.
std::vector<std::string> coverTitles(TestSandbox& sandbox, const std::string& query) {
  Answer found = sandbox.get("/v1/covers/search?" + query);
  EXPECT_EQ(found.status, 200) << query << ": " << found.text;
  std::vector<std::string> titles;
  for (const auto& suggestion : found.body["data"]) {
    titles.push_back(suggestion["title"].get<std::string>() + " " + suggestion["kind"].get<std::string>());
  }
  return titles;
}

using Titles = std::vector<std::string>;

TEST(CoverSearch, FindsTitlesByEveryWordAndByKindClosestFirst) {
  TestSandbox sandbox;
  sandbox.signIn();
  // The order of titles is part of what is expected: for DUNE both works called just Dune come
  // before the two longer titles, whatever the case typed. Queries are written percent-encoded, so
  // %20 is a blank; "villeneuve 2016" finds Arrival by maker and year together.
  struct Case {
    std::string query;
    Titles titles;
  } cases[] = {
      {"q=arrival", {"Arrival movie"}},
      {"q=DUNE", {"Dune movie", "Dune book", "Dune: Part Two movie", "Dune: Prophecy tv"}},
      {"q=dune&kind=movie", {"Dune movie", "Dune: Part Two movie"}},
      {"q=dune&kind=book", {"Dune book"}},
      {"q=le%20guin",
       {"The Dispossessed book", "The Left Hand of Darkness book", "A Wizard of Earthsea book"}},
      {"q=villeneuve%202016", {"Arrival movie"}},
      {"q=%20%20piranesi%20", {"Piranesi book"}},
      {"q=arrival&kind=game", {}},
      {"q=nothing%20like%20this", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(coverTitles(sandbox, c.query), c.titles) << c.query;

  JSON arrival = sandbox.get("/v1/covers/search?q=arrival").body["data"][0];
  EXPECT_EQ(arrival["provider"], "tmdb");
  EXPECT_EQ(arrival["externalId"], "329865");
  EXPECT_EQ(arrival["year"], 2016);
  EXPECT_EQ(arrival["subtitle"], "Denis Villeneuve");
  // The image address is absolute and points back at the sandbox itself, built from the provider
  // and the id.
  EXPECT_EQ(arrival["imageUrl"], sandbox.baseURL() + "/work-covers/tmdb/329865");

  // The cover is a picture anyone may fetch, as a source's would be.
  Answer cover = sandbox.send("GET", "/work-covers/tmdb/329865", nullptr, "");
  ASSERT_EQ(cover.status, 200);
  // These are the first four bytes of the PNG signature. P is no hex digit, so the \x89 escape
  // ends before it.
  EXPECT_EQ(cover.text.substr(0, 4), "\x89PNG");
  EXPECT_EQ(sandbox.send("GET", "/work-covers/tmdb/1", nullptr, "").status, 404);

  // A query with no words, blanks included, a kind alone, an unknown kind and 201 characters are
  // refused with 422. The empty list is kept for a well-formed query that matches nothing, as in
  // the cases above.
  const std::vector<std::string> wrongQueries = {
      "", "q=", "q=%20", "kind=movie", "q=dune&kind=film", "q=" + std::string(201, 'a')};
  for (const auto& wrong : wrongQueries) {
    Answer refused = sandbox.get("/v1/covers/search?" + wrong);
    EXPECT_EQ(refused.status, 422) << wrong;
  }
  // Search needs a signed-in caller, though the cover it points to was served above to a request
  // sent the same way.
  EXPECT_EQ(sandbox.send("GET", "/v1/covers/search?q=dune", nullptr, "").status, 401);
}

// Starts each test signed in, with one movie category holding one topic, Arrival, that is not yet
// linked. The two strings hold ids, not names, and the tests build their paths from them.
class WorkLinks : public ::testing::Test {
 public:
  void SetUp() override {
    sandbox.signIn();
    films = createCategory(sandbox, {{"name", "Films"}, {"kind", "movie"}})["id"];
    arrival = addTopic(sandbox, films, {{"name", "Arrival"}})["id"];
  }

  // Posts a link that is valid as it stands with the changes laid over it, so a test names only
  // the fields it cares about. A null in changes sends the field as null rather than leaving it
  // out, and a key the body lacks, such as year, is added.
  Answer link(const JSON& changes = JSON::object()) {
    JSON body{{"provider", "tmdb"}, {"external_id", "329865"}, {"kind", "movie"}, {"title", "Arrival"}};
    for (const auto& [key, value] : changes.items()) body[key] = value;
    return sandbox.post(topicPath(films, arrival, "/work"), body);
  }

  TestSandbox sandbox;
  std::string films, arrival;
};

TEST_F(WorkLinks, ALinkNamesTheWorkAndGivesTheCatalogueCover) {
  Answer linked = link({{"year", 2016}, {"source_url", "https://example.org/arrival"}});
  ASSERT_EQ(linked.status, 200) << linked.text;
  // Provider and external id come back joined as one id. The comparison is of the whole object, so
  // a further field, such as the source_url sent above, would fail it.
  JSON work{{"id", "tmdb:329865"}, {"kind", "movie"}, {"title", "Arrival"}, {"year", 2016}};
  EXPECT_EQ(linked.body["data"]["work"], work);
  // The first Arrival is the topic's name, the second the work's title.
  EXPECT_EQ(linked.body["message"], "Linked Arrival to Arrival (movie, 2016).");
  JSON topic = sandbox.get(topicPath(films, arrival)).body["data"];
  EXPECT_EQ(topic["work"], work);
  std::string cover = topic["coverUrl"];
  // rfind with position 0 matches at the start only, which makes this a test for a prefix; what
  // follows the topic's id in the address is left open.
  ASSERT_EQ(cover.rfind(sandbox.baseURL() + "/covers/" + arrival, 0), 0u) << cover;
  // send takes a path, so the base address is cut off first. substr(1, 3) skips the signature's
  // first byte, which is not text.
  EXPECT_EQ(sandbox.send("GET", cover.substr(sandbox.baseURL().size()), nullptr, "").text.substr(1, 3),
            "PNG");

  // Another link replaces the work; the cover the topic has stays its own.
  Answer relinked = link({{"external_id", "335984"}, {"title", "Blade Runner 2049"}});
  ASSERT_EQ(relinked.status, 200) << relinked.text;
  EXPECT_EQ(relinked.body["data"]["work"]["title"], "Blade Runner 2049");
  EXPECT_EQ(relinked.body["data"]["coverUrl"], cover);

  Answer unlinked = sandbox.del(topicPath(films, arrival, "/work"));
  ASSERT_EQ(unlinked.status, 200) << unlinked.text;
  EXPECT_TRUE(unlinked.body["data"]["work"].is_null());
  // Unlinking takes away the work alone: the cover that came with the first link is still the
  // topic's.
  EXPECT_EQ(unlinked.body["data"]["coverUrl"], cover);
  // Unlinking a second time is answered with a message that there was nothing to unlink.
  EXPECT_EQ(sandbox.del(topicPath(films, arrival, "/work")).body["message"],
            "Arrival was not linked to a title.");
}

TEST_F(WorkLinks, ALinkIsJudgedAgainstTheSources) {
  // Each row spoils one field of the valid link, and field is the key that the answer's errors
  // must hold. The id "1" is well formed but unknown to the catalogue; "book" is a real kind but
  // not that of this movie, while "film" is no kind at all.
  struct Case {
    JSON changes;
    std::string field;
  } cases[] = {
      {{{"provider", nullptr}}, "provider"},
      {{{"provider", "imdb"}}, "provider"},
      {{{"external_id", "  "}}, "external_id"},
      {{{"external_id", "1"}}, "external_id"},
      {{{"kind", "book"}}, "kind"},
      {{{"kind", "film"}}, "kind"},
      {{{"title", ""}}, "title"},
      {{{"title", std::string(201, 'x')}}, "title"},
      {{{"year", 99}}, "year"},
      {{{"year", "soon"}}, "year"},
      {{{"source_url", "ftp://example.org"}}, "source_url"},
      {{{"provider", JSON::array()}}, "provider"},
  };
  for (const auto& c : cases) {
    Answer refused = link(c.changes);
    EXPECT_EQ(refused.status, 422) << c.changes;
    EXPECT_TRUE(refused.body["errors"].contains(c.field)) << c.changes << " " << refused.text;
  }
  // After all the refusals the topic still has no work, so a refused link leaves nothing behind.
  EXPECT_TRUE(sandbox.get(topicPath(films, arrival)).body["data"]["work"].is_null());
  // The empty body would fail the checks above, yet the answer is 404: an unknown topic is
  // reported ahead of any wrong field.
  EXPECT_EQ(sandbox.post(topicPath(films, "nope", "/work"), JSON::object()).status, 404);
}

TEST_F(WorkLinks, TakingTheCoverAwayLeavesNone) {
  // The link is what gives the topic a cover to take away.
  ASSERT_EQ(link().status, 200);
  Answer removed = sandbox.del(topicPath(films, arrival, "/cover"));
  ASSERT_EQ(removed.status, 200) << removed.text;
  EXPECT_EQ(removed.body["message"], "The cover of Arrival is gone.");
  JSON topic = sandbox.get(topicPath(films, arrival)).body["data"];
  EXPECT_TRUE(topic["coverUrl"].is_null());
  EXPECT_EQ(topic["work"]["title"], "Arrival");  // the link stays
  // The second removal finds no cover and says so, which also shows that the first one was stored.
  EXPECT_EQ(sandbox.del(topicPath(films, arrival, "/cover")).body["message"], "Arrival has no cover.");
}

// The test creates none of this itself: Films, Arrival with its link and cover, and Tenet in the
// trash are there from the start.
TEST(LibraryUpkeepDemo, LinksTopicsToWorksAndKeepsATopicInTheTrash) {
  TestSandbox sandbox{{}, true};
  sandbox.signIn();
  std::string films = idNamed(sandbox.get("/v1/categories").body["data"], "Films");
  std::string arrival = idNamed(sandbox.get("/v1/categories/" + films + "/topics").body["data"], "Arrival");
  JSON topic = sandbox.get(topicPath(films, arrival)).body["data"];
  EXPECT_EQ(topic["work"]["id"], "tmdb:329865");
  EXPECT_FALSE(topic["coverUrl"].is_null());
  JSON trash = sandbox.get("/v1/trash").body["data"];
  // This must stop the test on failure, since trash[0] is read next.
  ASSERT_EQ(trash.size(), 1u);
  EXPECT_EQ(trash[0]["name"], "Tenet");
  EXPECT_EQ(trash[0]["daysLeft"], 27);
  ASSERT_EQ(
      sandbox.post("/v1/trash/" + trash[0]["id"].get<std::string>() + "/restore", JSON::object()).status,
      200);
  // Leaving the trash is not enough: the restored topic has to be listed in its old category
  // again.
  EXPECT_FALSE(idNamed(sandbox.get("/v1/categories/" + films + "/topics").body["data"], "Tenet").empty());
  // Another person's trash is theirs.
  sandbox.token = sandbox.signIn("robin").access;
  EXPECT_EQ(sandbox.get("/v1/trash").body["data"].size(), 0u);
}

}  // namespace
}  // namespace plovrin::sandbox

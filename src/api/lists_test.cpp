// Numbered and cursor pages as the service sends them, lenient numbers and tallies, paths and
// list queries.
#include "api/lists.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "api/list_decode.h"
#include "support/client_testing.h"
#include "support/record_codec.h"

namespace plovrin::api {
namespace {

// Pairs a strict string id with the two lenient types: a number given as the id is refused, which
// the error tests below depend on, while score also takes texts and null.
struct Item {
  std::string id;
  Number score;
  Tally counts;
  bool operator==(const Item&) const = default;
};
PLOVRIN_DECLARE_RECORD(Item);
// With kOmitEmpty a score of 0 or a tally without entries is left out when written, so Item{"a",
// 8.5, {}} prints without "counts". The id carries no such flag.
PLOVRIN_RECORD(Item, field("id", &Item::id), field("score", &Item::score, kOmitEmpty),
               field("counts", &Item::counts, kOmitEmpty))

TEST(Number, ReadsNumbersAndTextsHoldingThem) {
  struct Case {
    const char* json;
    double value;
  } cases[] = {
      {R"("7.5")", 7.5}, {"7.5", 7.5},    {"null", 0},       {R"("")", 0},
      {"8", 8},          {R"("-2")", -2}, {R"("1e2")", 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Starts from 3, not 0, so that the null and "" cases prove that decoding stores a 0 instead
    // of leaving the earlier value in place.
    Number number = 3;
    ASSERT_TRUE(fromJSON(parsed(c.json), number));
    EXPECT_EQ(number.value, c.value);
  }
}

TEST(Number, RefusesWhatIsNoNumberAndWritesAPlainNumber) {
  const std::pair<const char*, const char*> cases[] = {
      {"true", "not a number: true"},
      {R"("abc")", R"(not a number: "abc")"},
      {R"("7.5x")", R"(not a number: "7.5x")"},
      {"[1]", "not a number: [1]"},
  };
  for (const auto& [json, message] : cases) {
    Number number;
    auto read = fromJSON(parsed(json), number);
    ASSERT_FALSE(read) << json;
    EXPECT_EQ(read.error().message(), message);
  }
  // Inside a record the same refusal comes back with the member's name in front, so the message
  // tells which field did not fit.
  auto wrong = fromJSON<Item>(parsed(R"({"id": "a", "score": {}})"));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message(), "score: not a number: {}");

  EXPECT_EQ(jsonForm(toJSON(Item{"a", 8.5, {}})), "{\n  \"id\": \"a\",\n  \"score\": 8.5\n}\n");
  // A score that came as the text "9" is held as a double and goes out as the bare number 9, so
  // reading and writing back does not preserve the quotes.
  EXPECT_EQ(jsonForm(toJSON(fromJSON<Item>(parsed(R"({"id": "a", "score": "9"})")).value())),
            "{\n  \"id\": \"a\",\n  \"score\": 9\n}\n");
}

TEST(Tally, ReadsAnEmptyArrayAsAnEmptyMap) {
  EXPECT_EQ(fromJSON<Tally>(parsed("[]")).value(), Tally{});
  EXPECT_EQ(fromJSON<Tally>(parsed(" [ ] ")).value(), Tally{});
  EXPECT_EQ(fromJSON<Tally>(parsed(R"({"imdb": 3, "goodreads": 1})")).value(),
            (Tally{{"goodreads", 1}, {"imdb", 3}}));
  // The array form stands for a map just when it is empty: one element is enough to have it
  // refused, as is a count that is not a number.
  EXPECT_FALSE(fromJSON<Tally>(parsed(R"(["imdb"])")));
  EXPECT_FALSE(fromJSON<Tally>(parsed(R"({"imdb": "many"})")));
  // The entries live in a std::map, so they print in key order whatever order they were given in.
  EXPECT_EQ(jsonForm(toJSON(Tally{{"z", 1}, {"a", 2}})), "{\n  \"a\": 2,\n  \"z\": 1\n}\n");
  EXPECT_EQ(jsonForm(toJSON(Tally{})), "{}\n");
}

TEST(PathOf, EscapesIdsAsOneSegmentAndKeepsFixedWords) {
  EXPECT_EQ(pathOf({"categories"}), "categories");
  EXPECT_EQ(pathOf({"categories", "films-k7qm2x", "topics"}), "categories/films-k7qm2x/topics");
  // Escaping goes by position: "a/b" and "c d" stand at places 1 and 3 and are escaped, while
  // places 0 and 2 pass through unchanged.
  EXPECT_EQ(pathOf({"categories", "a/b", "topics", "c d"}), "categories/a%2Fb/topics/c%20d");
  EXPECT_EQ(escapePathSegment("az-_.~$&+:=@09"), "az-_.~$&+:=@09");
  EXPECT_EQ(escapePathSegment("a;b,c?d#e%f"), "a%3Bb%2Cc%3Fd%23e%25f");
  // Dot segments would move the request up the path.
  EXPECT_EQ(pathOf({"topics", "..", "notes", "."}), "topics/%2E%2E/notes/%2E");
  // The dot rule compares the whole segment with "." and "..", so three dots or a leading dot are
  // ordinary kept characters.
  EXPECT_EQ(escapePathSegment("..."), "...");
  EXPECT_EQ(escapePathSegment(".hidden"), ".hidden");
  // Escaping works on bytes, not characters: each two-byte UTF-8 letter gives two "%XX" groups,
  // and the plain t between them stays.
  EXPECT_EQ(escapePathSegment("\xC3\xA9t\xC3\xA9"), "%C3%A9t%C3%A9");
}

TEST(ListQuery, SetsGivenFieldsOverFilters) {
  EXPECT_EQ(ListQuery{}.values(), Query{});
  ListQuery query;
  query.Filters = {{"sort", {"name"}}, {"page", {"9"}}, {"status", {"done", "planned"}}};
  query.Sort = "rating";
  // Sort replaces the filter's "name", but a Page still at 0 counts as not given, so the filter's
  // page 9 survives. A filter with two values keeps both.
  EXPECT_EQ(query.values(), (Query{{"page", {"9"}}, {"sort", {"rating"}}, {"status", {"done", "planned"}}}));
  query.Search = "past lives";
  query.Direction = "desc";
  query.Page = 3;
  EXPECT_EQ(query.values(), (Query{{"direction", {"desc"}},
                                   {"page", {"3"}},
                                   {"search", {"past lives"}},
                                   {"sort", {"rating"}},
                                   {"status", {"done", "planned"}}}));
  // With Page back at 0 and the filters gone, nothing is left to supply the key; it must be
  // missing, not sent as "0".
  query.Page = 0;
  query.Filters.clear();
  EXPECT_EQ(query.values().count("page"), 0u);
}

TEST(CursorQuery, SendsOnlyWhatIsGiven) {
  EXPECT_EQ(cursorQuery(0, ""), Query{});
  EXPECT_EQ(cursorQuery(50, ""), (Query{{"per_page", {"50"}}}));
  EXPECT_EQ(cursorQuery(0, "c2"), (Query{{"cursor", {"c2"}}}));
  // The size is tested with "above 0", so a negative one is dropped just like 0 and does not reach
  // the service.
  EXPECT_EQ(cursorQuery(-1, "c2"), (Query{{"cursor", {"c2"}}}));
}

// The client is built from the service, so the service has to be declared first: members are
// constructed in this order and destroyed in reverse.
class ListReading : public ::testing::Test {
 public:
  FakeService service;
  std::unique_ptr<Client> client = clientFor(service, "t");
};

TEST_F(ListReading, ReadsItemsAndEitherFormOfPageInformation) {
  // Each row pins one rule of choice: "pagination" beats "meta" when both are there, a null
  // "pagination" falls back to "meta", a null list lets the next name be taken, and numbers the
  // reply omits stay 0. The "meta" row also has its total as the text "41", which reads as 41.
  struct Case {
    const char* name;
    const char* body;
    std::vector<std::string> ids;
    Page page;
  } cases[] = {
      {"pagination",
       R"({"categories": [{"id": "a"}, {"id": "b"}], "pagination": {"currentPage": 2, "lastPage": 5,
        "total": 90}})",
       {"a", "b"},
       {2, 5, 90}},
      {"meta",
       R"({"data": [{"id": "a"}], "meta": {"current_page": 1, "last_page": 3, "total": "41",
        "nextCursor": null}})",
       {"a"},
       {1, 3, 41}},
      {"both",
       R"({"data": [], "pagination": {"currentPage": 4, "lastPage": 4, "total": 7},
        "meta": {"current_page": 1, "last_page": 9, "total": 99}})",
       {},
       {4, 4, 7}},
      {"neither", R"({"data": [{"id": "a"}]})", {"a"}, {0, 0, 0}},
      {"null pagination",
       R"({"data": [], "pagination": null, "meta": {"current_page": 2, "last_page": 2}})",
       {},
       {2, 2, 0}},
      {"first present name", R"({"categories": null, "data": [{"id": "d"}]})", {"d"}, {0, 0, 0}},
      {"no items", R"({"pagination": {"currentPage": 1, "lastPage": 1, "total": 0}})", {}, {1, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same route is registered again on every pass, and the expectations hold only if the
    // newest reply is the one served.
    service.on("GET", "/v1/categories", FakeService::json(200, c.body));
    auto got = list<Item>(*client, kCtx, "categories", {{"page", {"2"}}}, {"categories", "data"});
    ASSERT_TRUE(got) << got.error().message();
    std::vector<std::string> ids;
    for (const auto& item : got->Items) ids.push_back(item.id);
    EXPECT_EQ(ids, c.ids);
    // Page declares no operator==, so its fields are compared one at a time.
    EXPECT_EQ(got->Page.Current, c.page.Current);
    EXPECT_EQ(got->Page.Last, c.page.Last);
    EXPECT_EQ(got->Page.Total, c.page.Total);
    EXPECT_EQ(service.last().rawQuery, "page=2");
    EXPECT_EQ(service.last().header("Authorization"), "Bearer t");
  }
}

TEST_F(ListReading, AbsentItemsPrintAsAnEmptyList) {
  service.on("GET", "/v1/trash", FakeService::json(200, R"({"meta": {"current_page": 1, "last_page": 1}})"));
  auto got = list<Item>(*client, kCtx, "trash", {}, {"data"});
  ASSERT_TRUE(got);
  // A reply without the named member leaves the vector empty, and that must print as [] and not as
  // null.
  EXPECT_EQ(jsonForm(toJSON(got->Items)), "[]\n");
}

TEST_F(ListReading, ReportsRepliesThatDoNotFit) {
  service.on("GET", "/v1/a", FakeService::json(200, R"({"data": [{"id": "a"}, {"id": 5}]})"));
  service.on("GET", "/v1/b", FakeService::json(200, R"(["not", "an", "object"])"));
  service.on("GET", "/v1/c", FakeService::json(200, R"({"data": [], "pagination": {"currentPage": "x"}})"));
  service.on("GET", "/v1/d", FakeService::json(404, R"({"message": "No such category."})"));
  auto a = list<Item>(*client, kCtx, "a", {}, {"data"});
  ASSERT_FALSE(a);
  // The path is built from the inside out: the codec names id, then the index 1 of the second item
  // and the list's own name are put before it, giving data[1].id.
  EXPECT_EQ(
      a.error().message(),
      "unexpected response from the API (status 200, not the JSON expected): data[1].id: expected a string, "
      "got a number");
  // Route b fails because its body is an array. Route c has a good item list but still fails as a
  // whole, since page information that cannot be read is an error too.
  EXPECT_FALSE(list<Item>(*client, kCtx, "b", {}, {"data"}));
  EXPECT_FALSE(list<Item>(*client, kCtx, "c", {}, {"data"}));
  service.on("GET", "/v1/e",
             FakeService::json(200, R"({"data": [], "meta": {"current_page": 1, "last_page": "x"}})"));
  auto e = list<Item>(*client, kCtx, "e", {}, {"data"});
  ASSERT_FALSE(e);
  // The snake case form is read member by member, and its errors get the member's name and then
  // "meta" in front. The leading ": " in the searched text checks that the path starts there.
  EXPECT_NE(e.error().message().find(": meta.last_page: "), std::string::npos) << e.error().message();
  auto d = list<Item>(*client, kCtx, "d", {}, {"data"});
  ASSERT_FALSE(d);
  // An error status must surface as a ServiceError that callers can inspect, not as a reply that
  // does not fit.
  ASSERT_NE(errorAs<ServiceError>(d.error()), nullptr);
  EXPECT_EQ(errorAs<ServiceError>(d.error())->Status, 404);
}

TEST_F(ListReading, ReadsCursorPages) {
  // An empty next marks the last page, and three different replies lead to it: a null cursor, no
  // "meta" at all, and a "meta" without the member. Missing "data" gives no items and is no error.
  struct Case {
    const char* name;
    const char* body;
    size_t items;
    std::string next;
  } cases[] = {
      {"next", R"({"data": [{"id": "a"}, {"id": "b"}], "meta": {"nextCursor": "c2"}})", 2, "c2"},
      {"null next", R"({"data": [{"id": "a"}], "meta": {"nextCursor": null}})", 1, ""},
      {"no meta", R"({"data": [{"id": "a"}]})", 1, ""},
      {"no data", R"({"meta": {}})", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.on("GET", "/v1/feed", FakeService::json(200, c.body));
    auto got = cursorList<Item>(*client, kCtx, "feed", cursorQuery(50, "c1"));
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->Items.size(), c.items);
    EXPECT_EQ(got->Next, c.next);
    EXPECT_EQ(service.last().queryValue("per_page"), "50");
    EXPECT_EQ(service.last().queryValue("cursor"), "c1");
  }
  // The cursor is read as an optional string: null means none, but a number such as 7 is refused
  // instead of being turned into text.
  service.on("GET", "/v1/feed", FakeService::json(200, R"({"data": [], "meta": {"nextCursor": 7}})"));
  auto wrong = cursorList<Item>(*client, kCtx, "feed", {});
  ASSERT_FALSE(wrong);
  EXPECT_NE(wrong.error().message().find("meta.nextCursor: expected a string"), std::string::npos)
      << wrong.error().message();
}

}  // namespace
}  // namespace plovrin::api

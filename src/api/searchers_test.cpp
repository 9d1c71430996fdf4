// The searchers of name resolution: each bound list reaches its own route with the query.
#include "api/searchers.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/client_testing.h"

namespace plovrin::api {
namespace {

// Hides the record type behind a plain Status, so that searchers of categories, topics,
// collections and spaces fit in one table. Success means that the page held exactly one item and
// that its ID came through.
template <class T>
std::function<Status(const ListQuery&)> asked(Searcher<T> searcher) {
  return [searcher = std::move(searcher)](const ListQuery& query) -> Status {
    auto got = searcher(kCtx, query);
    if (!got) return got.error();
    if (got->Items.size() != 1 || got->Items[0].ID != "x-abcdef") return Error("not the item sent");
    return ok();
  };
}

// The IDs "our space" and "fi/lms" check the escaping: the slash must arrive as %2F, or it would
// split the ID into two path segments.
TEST(Searchers, EachReachesItsRouteWithTheQuery) {
  FakeService service;
  auto client = clientFor(service, "tok");
  struct Case {
    std::function<Status(const ListQuery&)> search;
    const char* path;
  } cases[] = {
      {asked(CategorySearcher(*client)), "/v1/categories"},
      {asked(SpaceCategorySearcher(*client, "our space")), "/v1/spaces/our%20space/categories"},
      {asked(TopicSearcher(*client, "fi/lms")), "/v1/categories/fi%2Flms/topics"},
      {asked(CollectionSearcher(*client)), "/v1/collections"},
      {asked(SpaceCollectionSearcher(*client, "club")), "/v1/spaces/club/collections"},
      {asked(SpaceSearcher(*client)), "/v1/spaces"},
  };
  // One reply serves the whole prefix, so a wrong route would still succeed here; the path
  // comparison below is what catches it.
  service.onPrefix("GET", "/v1/", FakeService::json(200, R"({"data": [{"id": "x-abcdef"}]})"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto status = c.search({.Search = "past", .Page = 2});
    ASSERT_TRUE(status) << status.error().message();
    EXPECT_EQ(service.last().path, c.path);
    EXPECT_EQ(service.last().rawQuery, "page=2&search=past");
  }
}

}  // namespace
}  // namespace plovrin::api

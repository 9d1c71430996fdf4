// Paged lists, through the Library screen against a scripted service: pages fetched as the
// cursor reaches the end, the count line, failed pages, reloads keeping the row, and a page
// that answers after a reload.
#include "tui/pager.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api/library_records.h"
#include "api/service_error.h"
#include "support/tui_testing.h"

namespace plovrin::tui {
namespace {

using testing::Session;

// `total` categories named "Category N", `pageSize` a page.
FakeService::Handler categoryPages(int total, int pageSize = 20) {
  return [=](const RecordedRequest& request) {
    const std::string asked = request.queryValue("page");
    const int page = asked.empty() ? 1 : std::stoi(asked);
    // Rounds up, and an empty list still has one page: 57 at 20 a page gives 76 / 20 = 3, while 0
    // gives 19 / 20 = 0, raised to 1.
    const int last = std::max((total + pageSize - 1) / pageSize, 1);
    std::string items;
    for (int i = (page - 1) * pageSize; i < std::min(page * pageSize, total); ++i) {
      items += fmt::format(R"({}{{"id": "c{}", "name": "Category {}", "topicsCount": {}}})",
                           items.empty() ? "" : ",", i, i, i);
    }
    return FakeService::json(
        200,
        fmt::format(R"({{"data": [{}], "pagination": {{"currentPage": {}, "lastPage": {}, "total": {}}}}})",
                    items, page, last, total));
  };
}

// A base of the fixture, not a member: bases are built before members, so the home answers are in
// place when PagerTest builds its session.
struct LibraryService {
  LibraryService() {
    service.on("GET", "/v1/me", FakeService::json(200, R"({"data": {"name": "Mara"}})"));
    service.on("GET", "/v1/notifications", FakeService::json(200, R"({"data": [], "unreadCount": 0})"));
  }
  FakeService service;
};

class PagerTest : public ::testing::Test, protected LibraryService {
 public:
  void openLibrary(int total) {
    service.on("GET", "/v1/categories", categoryPages(total));
    session.press("l");
  }
  void down(int times) {
    for (int i = 0; i < times; ++i) session.press("down");
  }
  std::size_t pageRequests() { return service.count("GET", "/v1/categories"); }

  Session session{testing::optionsFor(service), 80, 40};  // 31 rows in the window
};

// The cursor starts at index 0, so 18 moves reach index 18 and ask for nothing; the 19th reaches
// index 19, the last of 20, and brings page 2. Twenty more reach 39 and bring page 3, after which
// no page is left. The last 30 moves stop at index 56 instead of 69.
TEST_F(PagerTest, NextPagesArriveAsTheCursorReachesTheEnd) {
  openLibrary(57);
  EXPECT_EQ(session.body().substr(session.body().rfind('\n') + 1), "  20 of 57");
  EXPECT_EQ(service.last().rawQuery, "page=1") << "no search, sort, filter or page size";
  down(18);
  EXPECT_EQ(pageRequests(), 1u);
  down(1);  // onto row 20, the last loaded
  EXPECT_EQ(pageRequests(), 2u);
  EXPECT_EQ(service.last().queryValue("page"), "2");
  EXPECT_NE(session.body().find("› Category 19"), std::string::npos);
  EXPECT_EQ(session.body().substr(session.body().rfind('\n') + 1), "  40 of 57");
  down(20);
  EXPECT_EQ(pageRequests(), 3u);
  EXPECT_EQ(service.last().queryValue("page"), "3");
  EXPECT_EQ(session.body().find(" of 57"), std::string::npos) << "no count line after the last page";
  down(30);
  EXPECT_EQ(pageRequests(), 3u);
  EXPECT_NE(session.body().find("› Category 56"), std::string::npos);
}

TEST_F(PagerTest, ASinglePageNeverAsksForMore) {
  openLibrary(3);
  down(5);
  session.press("up");
  EXPECT_EQ(pageRequests(), 1u);
  EXPECT_EQ(session.body(),
            "  Category 0                      0 topics\n"
            "› Category 1                      1 topics\n"
            "  Category 2                      2 topics");
}

// Moving in an empty list keeps the cursor at 0: the last index would be -1 and is raised. Leaving
// the Library and opening it again asks afresh, which lets the second half meet a failing first
// page.
TEST_F(PagerTest, EmptyListAndFailedFirstPage) {
  openLibrary(0);
  session.press("down");
  EXPECT_EQ(session.body(), "No categories yet. Create one on the web.");
  session.press("esc");

  service.on("GET", "/v1/categories", FakeService::json(500, R"({"message": "Server Error"})"));
  session.press("l");
  EXPECT_EQ(session.body(), "Could not load this. Press esc and try again.");
  EXPECT_EQ(session.statusLine(), "! Server Error");
}

// The failure leaves the page number at 1 and ends the loading, so the next down, with the cursor
// still at index 19, asks for page 2 again.
TEST_F(PagerTest, AFailedLaterPageKeepsTheRowsAndIsAskedAgain) {
  openLibrary(57);
  service.on("GET", "/v1/categories", FakeService::json(503, R"({"message": "Busy"})"));
  down(19);
  EXPECT_EQ(pageRequests(), 2u);
  EXPECT_NE(session.body().find("› Category 19"), std::string::npos);
  EXPECT_EQ(session.body().substr(session.body().rfind('\n') + 1), "  20 of 57");
  service.on("GET", "/v1/categories", categoryPages(57));
  session.press("down");
  EXPECT_EQ(pageRequests(), 3u);
  EXPECT_EQ(service.last().queryValue("page"), "2");
  EXPECT_EQ(session.body().substr(session.body().rfind('\n') + 1), "  40 of 57");
}

// sendOnly gives back the command without running it, so the page stays on its way while more keys
// go in. Up and down reach the end again, yet navigate() reports no more pages while loading, and
// just the held command adds a request.
TEST_F(PagerTest, AMoveWhileAPageIsOnItsWayAsksForNothingMore) {
  openLibrary(57);
  down(18);
  const term::Cmd pending = session.sendOnly(testing::key("down"));
  EXPECT_EQ(session.body().substr(session.body().rfind('\n') + 1), "  Loading more…");
  session.sendOnly(testing::key("down"));
  session.sendOnly(testing::key("up"));
  EXPECT_EQ(session.sendOnly(testing::key("down")).kind(), term::Cmd::Kind::none);
  session.settle(pending);
  EXPECT_EQ(pageRequests(), 2u);
}

// The cursor keeps row 12 through the reload until the answer of 10 rows arrives, when take()
// pulls it back to index 9.
TEST_F(PagerTest, AReloadKeepsTheRowNumberWithinTheNewList) {
  openLibrary(15);
  down(12);
  service.on("GET", "/v1/categories/c12/topics", FakeService::json(200, R"({"data": []})"));
  session.press("enter");  // a category's topics, so that the Library can come back
  service.on("GET", "/v1/categories", categoryPages(10));
  session.send(ChangedMsg{});
  session.press("esc");
  EXPECT_NE(session.body().find("› Category 9"), std::string::npos) << session.body();
}

// The held page carries an older request number than the reload's, so take() refuses it. The three
// requests are the first page, the reload and the late page, which is still sent and answered.
TEST_F(PagerTest, APageAskedForBeforeAReloadIsDroppedWhenItAnswersAfter) {
  openLibrary(57);
  down(18);
  const term::Cmd latePage = session.sendOnly(testing::key("down"));
  service.on("GET", "/v1/categories/c19/topics", FakeService::json(200, R"({"data": []})"));
  session.press("enter");
  session.send(ChangedMsg{});
  session.press("esc");  // reloads: a fresh first page
  session.settle(latePage);
  EXPECT_EQ(pageRequests(), 3u);
  EXPECT_EQ(session.body().substr(session.body().rfind('\n') + 1), "  20 of 57");
  EXPECT_EQ(session.body().find("Category 20"), std::string::npos) << "the late page was appended";
}

// The first start() gives request 1 and the second 2; the failure carries 1, so take() returns
// before it touches loading or failed.
TEST(Pager, ALateFailureDoesNotMarkTheFreshListFailed) {
  Pager<api::Category> pager;
  pager.start();
  const auto overtaken = pager.request();
  pager.start();
  EXPECT_FALSE(pager.take(Done{1, {}, api::serviceError(500, "late"), overtaken}));
  EXPECT_FALSE(pager.failed);
  EXPECT_TRUE(pager.loading);
}

}  // namespace
}  // namespace plovrin::tui

// Paging: the page flags and their check, and how many pages pages() and cursorPages() fetch.
#include "frame/paging.h"

#include <gtest/gtest.h>

#include <sstream>

#include "frame/app.h"

namespace plovrin {
namespace {

const Context kCtx = Context::background();

// A command carrying only the page flags, whose run step is the check.
struct PagedCommand {
  // The flags are bound to this object's own fields and the run step holds `this`, so a
  // PagedCommand must not be copied or moved while its command is still to be executed.
  explicit PagedCommand(bool cursorMode) {
    command.use = "list";
    command.silenceErrors = true;
    command.silenceUsage = true;
    flags.registerFlags(command, cursorMode);
    command.run = [this](cli::Command& self, const cli::Args&) { return flags.check(self); };
  }
  Status execute(const std::vector<std::string>& args) { return command.execute(kCtx, args); }

  cli::Command command;
  paging flags;
};

// Writes a flag as "page/p", or as "all" when its shorthand is 0. The order of flags().all() is
// kept, so the expectations below also fix the order.
std::vector<std::string> flagNames(const cli::Command& command) {
  std::vector<std::string> names;
  for (const auto* flag : command.flags().all()) {
    names.push_back(flag->shorthand ? flag->name + "/" + flag->shorthand : flag->name);
  }
  return names;
}

TEST(PagingFlags, NumberedAndCursorModesAndListFlags) {
  EXPECT_EQ(flagNames(PagedCommand(false).command), (std::vector<std::string>{"page/p", "limit/n", "all"}));
  EXPECT_EQ(flagNames(PagedCommand(true).command), (std::vector<std::string>{"cursor", "limit/n", "all"}));

  cli::Command command;
  command.use = "list";
  api::ListQuery query;
  paging flags;
  listFlags(command, query, flags);
  EXPECT_EQ(flagNames(command), (std::vector<std::string>{"search/s", "page/p", "limit/n", "all"}));
  // The run step does nothing, so what is tested is that parsing alone writes through to the query
  // and the flags.
  command.run = [](cli::Command&, const cli::Args&) { return ok(); };
  ASSERT_TRUE(command.execute(kCtx, {"-s", "past", "-p", "3", "-n", "7"}));
  EXPECT_EQ(query.Search, "past");
  EXPECT_EQ(flags.page, 3);
  EXPECT_EQ(flags.limit, 7);
}

// Each case gets a fresh command, so no flag is left set from the case before. With both "--limit
// 0" and "--page -1" the limit is the one reported, because check() tests it first.
TEST(PagingFlags, CheckRefusesWhatCannotWork) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // "" when accepted
  } cases[] = {
      {{}, ""},
      {{"--page", "0"}, ""},
      {{"--page", "2", "--limit", "1"}, ""},
      {{"--all"}, ""},
      {{"--all", "--page", "3"}, ""},
      {{"--limit", "0"}, "--limit is at least 1"},
      {{"-n", "-4"}, "--limit is at least 1"},
      {{"--page", "-1"}, "--page is at least 1"},
      {{"--limit", "0", "--page", "-1"}, "--limit is at least 1"},
      {{"--all", "--limit", "5"}, "give --all or --limit, not both"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    PagedCommand paged(false);
    auto checked = paged.execute(c.args);
    if (c.error.empty()) {
      EXPECT_TRUE(checked) << checked.error().message();
    } else {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error().message(), c.error);
      EXPECT_EQ(exitCode(checked.error()), 2);
    }
  }
  // In cursor mode --page is not registered, so giving it fails, while --cursor goes together with
  // --all.
  PagedCommand cursor(true);
  EXPECT_TRUE(cursor.execute({"--cursor", "anything", "--all"}));
  EXPECT_FALSE(cursor.execute({"--page", "2"}));
}

TEST(PagingFlags, ReadyChecksTheFlagsBeforeTheSignIn) {
  std::istringstream in;
  std::ostringstream out, err;
  App app(in, out, err, [](std::string_view) { return std::string(); });
  PagedCommand paged(false);
  // Replaces the run step set by the constructor, so that execute() goes through ready() and not
  // through the flag check alone.
  paged.command.run = [&app, &paged](cli::Command& self, const cli::Args&) {
    return app.ready(self, paged.flags);
  };

  // These flags are wrong and nobody is signed in. Exit code 2, not 4, shows that the flags were
  // checked first.
  auto usage = paged.execute({"--all", "-n", "2"});
  ASSERT_FALSE(usage);
  EXPECT_EQ(exitCode(usage.error()), 2);

  // The same command runs again without flags. Code 4 also needs the earlier --all and -n 2 to be
  // gone, since they would give 2 again.
  auto signedOut = paged.execute({});
  ASSERT_FALSE(signedOut);
  EXPECT_EQ(exitCode(signedOut.error()), 4);

  // With a Client set, the same app lets valid flags through.
  app.Client = app.newClient("http://127.0.0.1:9", "t");
  EXPECT_TRUE(paged.execute({"-n", "5"}));
}

// A numbered list of `total` items on pages of `size`, counting what is asked of it.
struct NumberedList {
  int total = 0;
  int size = 20;
  std::vector<int> asked;
  int failAt = -1;  // the page whose request fails; -1 for none

  Result<api::List<int>> operator()(const Context&, int page) {
    // The page is noted before the failure is decided, so a failed request is counted as well.
    asked.push_back(page);
    if (page == failAt) return Error("the service is down");
    // Page 0 and page 1 are both answered as page 1, which is why a run that starts at 0 goes on
    // with 2.
    const int current = page < 1 ? 1 : page;
    // Rounds up: 50 items on pages of 20 give (50 + 19) / 20 = 3 pages, and an empty list gives 0.
    const int last = (total + size - 1) / size;
    api::List<int> reply;
    // A page past the end yields no items: page 3 of 40 items would start at item 40.
    for (int item = (current - 1) * size; item < current * size && item < total; ++item)
      reply.Items.push_back(item);
    reply.Page = {current, last, total};
    return reply;
  }
};

// Each case states which pages are asked for, how many items are kept and the page information of
// the last reply. With limit 30, pages 0 and 2 bring 40 items, which is enough, and the list is
// then cut to 30. With limit 500 on 50 items, the last page ends the run instead.
TEST(Pages, FetchesOnlyThePagesAskedFor) {
  struct Case {
    const char* name;
    paging flags;
    int total;
    std::vector<int> asked;
    size_t items;
    api::Page page;
  } cases[] = {
      {"one page by default", {}, 200, {0}, 20, {1, 10, 200}},
      {"limit over five pages", {.limit = 100}, 200, {0, 2, 3, 4, 5}, 100, {5, 10, 200}},
      {"limit cuts a page short", {.limit = 30}, 200, {0, 2}, 30, {2, 10, 200}},
      {"limit beyond the list", {.limit = 500}, 50, {0, 2, 3}, 50, {3, 3, 50}},
      {"all", {.all = true}, 50, {0, 2, 3}, 50, {3, 3, 50}},
      {"all from a page", {.page = 2, .all = true}, 50, {2, 3}, 30, {3, 3, 50}},
      {"a page past the end", {.page = 3}, 40, {3}, 0, {3, 2, 40}},
      {"an empty list", {.all = true}, 0, {0}, 0, {1, 0, 0}},
      {"page 1 then 2", {.page = 1, .limit = 25}, 200, {1, 2}, 25, {2, 10, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NumberedList list{.total = c.total};
    // The list is passed as an lvalue and called by reference, so its record of pages can be read
    // afterwards.
    auto got = pages(kCtx, c.flags, list);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(list.asked, c.asked);
    ASSERT_EQ(got->Items.size(), c.items);
    for (size_t i = 0; i < got->Items.size(); ++i) {
      // Items are numbered by position, so a run from page 2 has to begin with item 20. This also
      // shows that no item is lost or doubled where pages meet.
      EXPECT_EQ(got->Items[i], static_cast<int>(i) + (c.flags.page > 1 ? (c.flags.page - 1) * 20 : 0));
    }
    EXPECT_EQ(got->Page.Current, c.page.Current);
    EXPECT_EQ(got->Page.Last, c.page.Last);
    EXPECT_EQ(got->Page.Total, c.page.Total);
  }
}

TEST(Pages, StopsOnAnEmptyPageAndOnAFailure) {
  int calls = 0;
  // The reply claims to be page 1 of 9 but holds nothing. The page numbers alone would ask for
  // page 2; the empty page ends the run after one call, without an error.
  auto inconsistent = pages(kCtx, paging{.all = true}, [&](const Context&, int) -> Result<api::List<int>> {
    ++calls;
    return api::List<int>{{}, {1, 9, 180}};
  });
  ASSERT_TRUE(inconsistent);
  EXPECT_EQ(calls, 1);

  // Pages 0 and 2 succeed before page 3 fails. The caller gets only the error, not the 40 items
  // gathered by then, and no later page is asked for.
  NumberedList failing{.total = 200, .failAt = 3};
  auto failed = pages(kCtx, paging{.all = true}, failing);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "the service is down");
  EXPECT_EQ(failing.asked, (std::vector<int>{0, 2, 3}));
}

// A cursor list of `total` items whose cursors are item positions; the service's own page
// size is 20.
struct CursorFeed {
  int total = 0;
  std::vector<std::pair<int, std::string>> asked;
  bool repeatCursor = false;

  Result<api::CursorPage<int>> operator()(const Context&, int size, const std::string& cursor) {
    asked.emplace_back(size, cursor);
    const int from = cursor.empty() ? 0 : std::stoi(cursor);
    // Size 0 stands for the service's own page size, 20 here.
    const int count = size > 0 ? size : 20;
    api::CursorPage<int> reply;
    for (int item = from; item < from + count && item < total; ++item) reply.Items.push_back(item);
    // Next stays empty on the last page: of 50 items, the page from 40 would reach 60, so there is
    // nothing to continue with.
    if (from + count < total) reply.Next = std::to_string(from + count);
    // Overrides the cursor just worked out with the one that was sent, or with "0" when none was.
    if (repeatCursor) reply.Next = cursor.empty() ? "0" : cursor;
    return reply;
  }
};

// Checks the size and cursor of each request. Limit 120 asks for 50 three times, as the size is
// capped, and the 150 items are cut to 120. Limit 10 asks for just 10, while --all sends size 0
// and leaves the size to the service.
TEST(CursorPages, AsksForCappedSizesAndFollowsTheCursor) {
  using Asked = std::vector<std::pair<int, std::string>>;
  struct Case {
    const char* name;
    paging flags;
    int total;
    Asked asked;
    size_t items;
    std::string next;
  } cases[] = {
      {"one page by default", {}, 200, {{0, ""}}, 20, "20"},
      {"limit 120", {.limit = 120}, 200, {{50, ""}, {50, "50"}, {50, "100"}}, 120, "150"},
      {"small limit", {.limit = 10}, 200, {{10, ""}}, 10, "10"},
      {"limit 50", {.limit = 50}, 200, {{50, ""}}, 50, "50"},
      {"all", {.all = true}, 50, {{0, ""}, {0, "20"}, {0, "40"}}, 50, ""},
      {"from a cursor", {.cursor = "190"}, 200, {{0, "190"}}, 10, ""},
      {"empty", {.all = true}, 0, {{0, ""}}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CursorFeed feed{.total = c.total};
    auto got = cursorPages(kCtx, c.flags, feed);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(feed.asked, c.asked);
    ASSERT_EQ(got->Items.size(), c.items);
    // Cursors are item positions here, so the first item expected is the cursor's own number.
    const int from = c.flags.cursor.empty() ? 0 : std::stoi(c.flags.cursor);
    for (size_t i = 0; i < got->Items.size(); ++i) EXPECT_EQ(got->Items[i], from + static_cast<int>(i));
    EXPECT_EQ(got->Next, c.next);
  }
}

TEST(CursorPages, ARepeatedCursorEndsTheFollowing) {
  // The feed answers cursor "40" with "40" again. That counts as the end of the list, so the call
  // succeeds after one request and does not report a cycle.
  CursorFeed stuck{.total = 200, .repeatCursor = true};
  auto got = cursorPages(kCtx, paging{.all = true, .cursor = "40"}, stuck);
  ASSERT_TRUE(got);
  EXPECT_EQ(stuck.asked.size(), 1u);
  EXPECT_EQ(got->Next, "40");

  int calls = 0;
  auto failed = cursorPages(kCtx, paging{.all = true}, [&](const Context&, int, const std::string&) {
    // The condition is evaluated before either branch, so the first reply already carries
    // "next-1". That is a new cursor, so a second request follows, and its failure becomes the
    // result.
    return ++calls == 2
               ? Result<api::CursorPage<int>>(Error("the feed is down"))
               : Result<api::CursorPage<int>>(api::CursorPage<int>{{1, 2}, "next-" + std::to_string(calls)});
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "the feed is down");
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace plovrin

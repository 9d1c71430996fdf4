// Names completed from the service: `__complete` through the program against a fake service, with
// the kept sign-in, the cache in front of the service, the budget and the quiet failures.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "frame/name_completion.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "support/command_test.h"

namespace plovrin {
namespace {

#ifdef _WIN32
constexpr bool kPlatformIsWindows = true;
#else
constexpr bool kPlatformIsWindows = false;
#endif

struct NameCompletion : CommandTest {
  void SetUp() override {
    std::ofstream config(configPath());
    config << fmt::format(R"({{"host": "{}", "token": "kept-token", "refreshToken": "kept-refresh",
                               "username": "mara"}})",
                          service.url());
  }

  // A completion with the kept sign-in and a cache folder of the test's own, `later` after the
  // fixture's fixed clock. The fake service answers at once, but a machine busy with other tests
  // may take longer than the real budget over three requests: only the budget's own test has it.
  RunResult complete(std::vector<std::string> words, std::chrono::seconds later = std::chrono::seconds(0),
                     std::chrono::milliseconds budget = std::chrono::seconds(30)) {
    words.insert(words.begin(), "__complete");
    RunOptions options;
    cacheIn(options);
    options.setup = [later, budget](App& app) {
      app.Now = [later] { return localNoon(2026, 12, 3) + later; };
      app.completionTime = budget;
    };
    return runKept(words, std::move(options));
  }
  std::string cacheHome() const { return folder.path("cache"); }
  // The cache folder of either platform.
  void cacheIn(RunOptions& options) const {
    options.env.emplace("XDG_CACHE_HOME", cacheHome());
    options.env.emplace("LOCALAPPDATA", cacheHome());
  }
  std::vector<std::filesystem::path> cacheFiles() const {
    std::vector<std::filesystem::path> files;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(cacheHome() + "/plovrin", missing)) {
      files.push_back(entry.path());
    }
    return files;
  }

  void categories() {
    service.on("GET", "/v1/categories", [](const RecordedRequest& request) {
      if (request.queryValue("page") == "2") {
        return FakeService::json(200, R"({"data": [{"id": "my-books-b1b1b1", "name": "My \"Books\""}],
                                          "pagination": {"currentPage": 2, "lastPage": 2, "total": 3}})");
      }
      return FakeService::json(200, R"({"data": [{"id": "films-k7qm2x", "name": "Films"},
                                                {"id": "odd-o1o1o1", "name": "Odd\u001b]0;x\u0007"},
                                                {"id": "two-t1t1t1", "name": "Two\nlines"}],
                                        "pagination": {"currentPage": 1, "lastPage": 2, "total": 5}})");
    });
  }
};

TEST_F(NameCompletion, OffersTheNamesAndIdsEachArgumentPlaceNames) {
  struct Case {
    std::vector<std::string> words;
    std::string path;  // the one route asked, "" for none
    std::string reply;
    std::string candidates;
  } cases[] = {
      // Names the terminal could be told something by, or that span lines, are left out; ids stay.
      {{"rate", ""},
       "/v1/categories",
       "",
       "Films\nMy \"Books\"\nfilms-k7qm2x\nodd-o1o1o1\ntwo-t1t1t1\nmy-books-b1b1b1\n"},
      // Another host: the kept token is not for it.
      {{"--host", "http://elsewhere.invalid", "rate", "My"}, "", "", ""},
      {{"categories", "view", "f"}, "/v1/categories", "", "films-k7qm2x\n"},
      {{"topics", "move", "films-k7qm2x", "Past Lives", "M"}, "/v1/categories", "", "My \"Books\"\n"},
      {{"rate", "films-k7qm2x", ""},
       "/v1/categories/films-k7qm2x/topics",
       R"({"data": [{"id": "past-lives-p1p1p1", "name": "  Past Lives "},
                    {"id": "its-i1i1i1", "name": "It's fine"}]})",
       "Past Lives\nIt's fine\npast-lives-p1p1p1\nits-i1i1i1\n"},
      {{"rate", "films-k7qm2x", "Past Lives", ""}, "", "", ""},  // the score
      {{"collections", "add", "F"},
       "/v1/collections",
       R"({"data": [{"id": "favourites-f1f1f1", "name": "Favourites"},
                    {"id": "later-l1l1l1", "name": "Later"}]})",
       "Favourites\n"},
      {{"spaces", "view", ""},
       "/v1/spaces",
       R"({"data": [{"id": "film-club-c1c1c1", "name": "Film Club"}]})",
       "Film Club\nfilm-club-c1c1c1\n"},
      {{"profiles", "view", ""},
       "/v1/friends",
       R"({"friendsPage": {"friends": [{"name": "Mara Lind", "username": "mara"}, {"username": "jo"}]}})",
       "mara\njo\n"},
      {{"notifications", "read", "n1", ""},
       "/v1/notifications",
       R"({"data": [{"id": "n1", "title": "Hi"}, {"id": "n2", "title": "Yo"}], "unreadCount": 2})",
       "n1\nn2\n"},
      {{"notifications", "list", ""}, "", "", ""},
      {{"search", ""}, "", "", ""},
  };
  for (const auto& c : cases) {
    service.clearRoutes();
    service.clearRequests();
    std::filesystem::remove_all(cacheHome());
    if (c.path == "/v1/categories") {
      categories();
    } else if (!c.path.empty()) {
      service.on("GET", c.path, FakeService::json(200, c.reply));
    }
    auto result = complete(c.words);
    const std::string shown = fmt::format("{}", fmt::join(c.words, "|"));
    EXPECT_EQ(result.code, 0) << shown;
    EXPECT_EQ(result.out, c.candidates) << shown;
    EXPECT_EQ(result.err, "") << shown;
    for (const auto& request : service.requests()) {
      EXPECT_EQ(request.path, c.path) << shown;
      EXPECT_EQ(request.header("Authorization"), "Bearer kept-token") << shown;
    }
    if (c.path.empty()) {
      EXPECT_EQ(service.count(), 0u) << shown;
    }
  }
}

TEST_F(NameCompletion, TopicsOfACategoryNamedByItsName) {
  categories();
  service.on("GET", "/v1/categories/films-k7qm2x/topics",
             FakeService::json(200, R"({"data": [{"id": "past-lives-p1p1p1", "name": "Past Lives"}]})"));
  auto result = complete({"rate", "FILMS", "P"});
  EXPECT_EQ(result.out, "Past Lives\n");
  // The category list read to find the id serves the next completion of a category as well.
  auto again = complete({"rate", "m"});
  EXPECT_EQ(again.out, "my-books-b1b1b1\n");
  EXPECT_EQ(service.count("GET", "/v1/categories"), 2u) << "two pages, once";
}

TEST_F(NameCompletion, KeepsTheNamesAMinuteInAPrivateFile) {
  categories();
  auto first = complete({"rate", ""});
  ASSERT_EQ(service.count(), 2u);
  auto files = cacheFiles();
  ASSERT_EQ(files.size(), 1u);
  // Only its owner may read which names one has (Windows keeps the folder private by its access list).
  const auto permissions = std::filesystem::status(files[0]).permissions();
  if (!kPlatformIsWindows) {
    EXPECT_EQ(permissions & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }

  auto cached = complete({"rate", ""}, std::chrono::seconds(59));
  EXPECT_EQ(cached.out, first.out);
  EXPECT_EQ(service.count(), 2u) << "a fresh cache sends nothing";

  auto expired = complete({"rate", ""}, std::chrono::seconds(61));
  EXPECT_EQ(expired.out, first.out);
  EXPECT_EQ(service.count(), 4u) << "an old cache is fetched again";

  // A clock set back makes a cache look as if it came from the future: not trusted.
  auto earlier = complete({"rate", ""}, std::chrono::seconds(-3600));
  EXPECT_EQ(earlier.out, first.out);
  EXPECT_EQ(service.count(), 6u);
}

TEST_F(NameCompletion, SigningOutForgetsTheKeptNames) {
  categories();
  service.on("DELETE", "/v1/session", FakeService::empty(204));
  ASSERT_EQ(complete({"rate", ""}).code, 0);
  ASSERT_EQ(cacheFiles().size(), 1u);

  RunOptions options;
  cacheIn(options);
  auto logout = runKept({"auth", "logout"}, options);
  ASSERT_EQ(logout.code, 0) << logout.err;
  EXPECT_TRUE(cacheFiles().empty());

  // Signed out now: nothing is offered, nothing is asked, nothing is said.
  service.clearRequests();
  auto after = complete({"rate", ""});
  EXPECT_EQ(after.code, 0);
  EXPECT_EQ(after.out, "");
  EXPECT_EQ(after.err, "");
  EXPECT_EQ(service.count(), 0u);
}

TEST_F(NameCompletion, FailuresOfferNothingAndSayNothing) {
  // Not signed in.
  {
    RunOptions options;
    cacheIn(options);
    auto result = signedOut({"__complete", "rate", ""}, options);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(service.count(), 0u);
  }
  // The token refused: no renewal is tried, nothing is kept.
  service.on("GET", "/v1/categories", FakeService::json(401, R"({"message": "Unauthenticated."})"));
  auto refused = complete({"rate", ""});
  EXPECT_EQ(refused.code, 0);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "");
  EXPECT_EQ(service.count(), 1u) << "no renewal";
  EXPECT_TRUE(cacheFiles().empty());
}

TEST_F(NameCompletion, ASlowServiceIsGivenUpWithinTheBudget) {
  FakeReply slow = FakeService::json(200, R"({"data": [{"id": "films-k7qm2x", "name": "Films"}]})");
  slow.delay = std::chrono::seconds(5);
  service.on("GET", "/v1/categories", slow);
  const auto start = std::chrono::steady_clock::now();
  auto result = complete({"rate", ""}, std::chrono::seconds(0), kCompletionBudget);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  // The budget, with room for a busy machine; far from the reply's five seconds.
  EXPECT_LT(took, std::chrono::seconds(2));
  EXPECT_TRUE(cacheFiles().empty());
}

#ifndef _WIN32
// A FIFO planted under the cache's name would hold a reader that waits for a writer; so would a
// device. The cache is read only when it is a regular file of the user's, and is fetched anew.
TEST_F(NameCompletion, ACacheThatIsNoRegularFileIsPassedOverAtOnce) {
  categories();
  ASSERT_EQ(complete({"rate", ""}).code, 0);
  auto files = cacheFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::string cache = files[0].string();
  std::filesystem::remove(cache);
  ASSERT_EQ(::mkfifo(cache.c_str(), 0600), 0);
  // Were the FIFO waited on, this writer would end the wait after five seconds.
  std::thread writer([&cache] {
    std::this_thread::sleep_for(std::chrono::seconds(5));
    if (int fd = ::open(cache.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
  });
  const auto start = std::chrono::steady_clock::now();
  auto result = complete({"rate", ""}, std::chrono::seconds(0), kCompletionBudget);
  const auto took = std::chrono::steady_clock::now() - start;
  writer.join();
  EXPECT_EQ(result.code, 0);
  EXPECT_NE(result.out.find("Films"), std::string::npos) << result.out;
  EXPECT_EQ(service.count(), 4u) << "fetched anew";
  EXPECT_LT(took, std::chrono::seconds(2));
}
#endif

}  // namespace
}  // namespace plovrin

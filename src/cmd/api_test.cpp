// `plovrin api`: the request it sends and how it prints the reply.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_service/fake_service.h"
#include "support/command_test.h"
#include "support/runner.h"

namespace plovrin {
namespace {

// Runs the api command against a fake service and compares the exit code, both output streams and
// the requests that arrived. A test first registers replies with service.on, then calls api(),
// which puts "api" in front of the arguments and runs them. Refusals that need no reply are
// checked by their error text and a request count of zero. For --paginate, pagedList works out its
// reply from the query it receives, so the recorded queries show the route taken from page to
// page.
class APICommand : public CommandTest {
 protected:
  APICommand() { token = "t"; }
  RunResult api(std::vector<std::string> args) {
    args.insert(args.begin(), "api");
    return run(args);
  }
};

TEST_F(APICommand, SendsTheMethodPathAndFields) {
  // One reply serves the GET, POST and DELETE cases, and its empty object is valid JSON, so each
  // run gets through the printing step.
  service.on("*", "/v1/categories", FakeService::json(200, "{}"));
  struct Case {
    std::vector<std::string> args;
    std::string method;
    std::string query;
    std::string body;
  };
  // Fields pass through a map sorted by key: the second search replaces "old", and page comes out
  // before search. A field splits at its first "=", so note=a=b has the value "a=b". Values stay
  // texts, so 8 is sent as "8".
  const std::vector<Case> cases = {
      {{"categories"}, "GET", "", ""},
      {{"/categories", "-f", "search=old", "-f", "search=films", "-f", "page=2"},
       "GET",
       "page=2&search=films",
       ""},
      {{"categories", "-X", "post", "-f", "overall_score=8", "-f", "note=a=b"},
       "POST",
       "",
       R"({"note":"a=b","overall_score":"8"})"},
      {{"categories", "--method", "DELETE"}, "DELETE", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.method);
    auto result = api(c.args);
    EXPECT_EQ(result.code, 0) << result.err;
    auto request = service.last();
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.path, "/v1/categories");
    EXPECT_EQ(request.rawQuery, c.query);
    EXPECT_EQ(request.body, c.body);
    if (!c.body.empty()) {
      EXPECT_EQ(request.header("Content-Type"), "application/json");
    }
  }
}

TEST_F(APICommand, PrintsTheReplyAsSortedJSONWithExactIntegers) {
  // 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992, so it shows that
  // integers are not read through one.
  service.on("GET", "/v1/me",
             FakeService::json(200, R"({"zeta": 1, "alpha": {"b": 2.50, "a": "<&>"}, "big": 9007199254740993,
                                        "list": [], "whole": 8.0})"));
  auto result = api({"me", "--json"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out,
            "{\n"
            "  \"alpha\": {\n"
            "    \"a\": \"<&>\",\n"
            "    \"b\": 2.5\n"
            "  },\n"
            "  \"big\": 9007199254740993,\n"
            "  \"list\": [],\n"
            "  \"whole\": 8,\n"
            "  \"zeta\": 1\n"
            "}\n");
}

TEST_F(APICommand, RepliesWithoutJSON) {
  // An empty body prints the status code instead, and a body that does not parse is written as it
  // came, with no newline added. The HTML page would also be printed that way by runAPI, so its
  // exit code 1 comes from the client's request.
  service.on("DELETE", "/v1/notes/n1", FakeService::empty(204));
  service.on("GET", "/v1/odd", FakeService::json(200, "not json at all"));
  service.on("GET", "/v1/page", FakeService::text(200, "<html></html>", "text/html"));

  auto deleted = api({"notes/n1", "-X", "DELETE"});
  EXPECT_EQ(deleted.code, 0);
  EXPECT_EQ(deleted.out, "204\n");

  auto odd = api({"odd"});
  EXPECT_EQ(odd.code, 0);
  EXPECT_EQ(odd.out, "not json at all");

  auto page = api({"page"});
  EXPECT_EQ(page.code, 1);
  EXPECT_NE(page.err.find("is --host the API"), std::string::npos) << page.err;
}

TEST_F(APICommand, APathThatClimbsOutOfTheAPIIsRefusedBeforeAnyRequest) {
  // Each path takes the depth below zero at some segment. For a/b/../../../x it runs 1, 2, 1, 0,
  // -1; in ./../x the single dot counts for nothing, so the next segment already gives -1. %2E in
  // either case is read as a dot first.
  for (std::string path :
       {"../../oauth/token", "..", "/../oauth/token", "me/../../oauth/token", "%2E%2E/oauth/token", "%2e./x",
        ".%2e/x", "./../x", "a/b/../../../x", "../x?y=z"}) {
    auto result = api({path, "-X", "POST"});
    EXPECT_EQ(result.code, 2) << path;
    EXPECT_EQ(result.err,
              "Error: the path \"" + path + "\" leaves the API (/v1/); give a path under it\n" + kUsageHint)
        << path;
  }
  EXPECT_EQ(service.count(), 0u);

  // Names that only look like dot segments, and dots in the query, are sent as given.
  service.on("GET", "/v1/a/.../b", FakeService::json(200, "{}"));
  service.on("GET", "/v1/..a/b..", FakeService::json(200, "{}"));
  service.on("GET", "/v1/me", FakeService::json(200, "{}"));
  // Only a segment of exactly two dots climbs, so "..." and "..a" count as ordinary names. The
  // last path is cut at "?", leaving just "me" to be judged.
  for (std::string path : {"a/.../b", "..a/b..", "me?next=../../x"}) {
    auto result = api({path});
    EXPECT_EQ(result.code, 0) << path << ": " << result.err;
  }
}

TEST_F(APICommand, AFieldWithoutEqualsFailsBeforeAnyRequest) {
  auto result = api({"me", "-f", "oops"});
  // A malformed field is a plain error, so it exits 1 without the usage hint, unlike a refused
  // path, which exits 2.
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.err, "Error: fields look like key=value, got \"oops\"\n");
  EXPECT_EQ(service.count(), 0u);
}

// A list of `count` items ("t1", "t2", ...) served `size` at a time, by page number or by cursor.
struct pagedList {
  int count;
  int size;
  const char* form;  // "pagination", "meta" or "cursor"

  FakeReply operator()(const RecordedRequest& request) const {
    int at = 0;
    if (std::string(form) == "cursor") {
      std::string cursor = request.queryValue("cursor");
      // A cursor is a letter followed by the offset of its first item: "c4" starts at the fifth
      // item, and no cursor starts at 0.
      at = cursor.empty() ? 0 : std::stoi(cursor.substr(1));
    } else {
      std::string page = request.queryValue("page");
      at = (page.empty() ? 0 : std::stoi(page) - 1) * size;
    }
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (int i = at; i < std::min(at + size, count); ++i)
      items.push_back({{"id", "t" + std::to_string(i + 1)}});
    const int current = at / size + 1;
    // Rounded up so that a short last page counts: 5 items by 2 give (5 + 1) / 2 = 3 pages, the
    // third holding only t5.
    const int last = (count + size - 1) / size;
    nlohmann::ordered_json body;
    if (std::string(form) == "pagination") {
      // The list is called "topics" here, not "data", so it is found only as the sole array in the
      // reply.
      body = {{"topics", items},
              {"pagination", {{"currentPage", current}, {"lastPage", last}, {"total", count}}}};
    } else if (std::string(form) == "meta") {
      // Numbers as texts, as the service sometimes sends them.
      body = {{"data", items},
              {"meta", {{"current_page", std::to_string(current)}, {"last_page", std::to_string(last)}}}};
    } else {
      // With 5 items by 2, offset 2 hands out "c4", while offset 4 has nothing after it and sends
      // null. Only a text is taken as a next cursor, so null ends the paging.
      body = {{"data", items},
              {"meta",
               {{"nextCursor", at + size < count ? nlohmann::ordered_json("c" + std::to_string(at + size))
                                                 : nlohmann::ordered_json()}}}};
    }
    return FakeService::json(200, body.dump());
  }
};

// Both ends are included: 1 to 2 gives two objects joined by a comma. The caller adds the
// brackets.
std::string idsOf(int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i)
    out += std::string(i > from ? "," : "") + R"({"id": "t)" + std::to_string(i) + "\"}";
  return out;
}

TEST_F(APICommand, PaginateFollowsEveryPageIntoOneArray) {
  struct Case {
    pagedList list;
    std::vector<std::string> extra;
    std::vector<std::string> queries;  // of the requests sent, in order
    std::string out;
  } cases[] = {
      {{5, 2, "pagination"}, {}, {"", "page=2", "page=3"}, "[" + idsOf(1, 5) + "]"},
      {{5, 2, "meta"},
       {"-f", "search=t"},
       {"search=t", "page=2&search=t", "page=3&search=t"},
       "[" + idsOf(1, 5) + "]"},
      {{5, 2, "cursor"}, {}, {"", "cursor=c2", "cursor=c4"}, "[" + idsOf(1, 5) + "]"},
      // From the page asked for.
      {{5, 2, "pagination"}, {"-f", "page=2"}, {"page=2", "page=3"}, "[" + idsOf(3, 5) + "]"},
      {{2, 2, "pagination"}, {}, {""}, "[" + idsOf(1, 2) + "]"},
      {{0, 2, "cursor"}, {}, {""}, "[]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.list.form) + " " + std::to_string(c.list.count));
    // Requests pile up over the cases, so without this a case would also see the queries of those
    // before it.
    service.clearRequests();
    service.on("GET", "/v1/topics", c.list);
    auto args = c.extra;
    args.insert(args.begin(), {"topics", "--paginate"});
    auto result = api(args);
    ASSERT_EQ(result.code, 0) << result.err;
    // Compared as parsed values, so the layout of the printed array does not matter.
    EXPECT_EQ(nlohmann::json::parse(result.out), nlohmann::json::parse(c.out)) << result.out;
    EXPECT_EQ(result.err, "");
    std::vector<std::string> queries;
    for (const auto& request : service.requests()) queries.push_back(request.rawQuery);
    EXPECT_EQ(queries, c.queries);
  }
}

TEST_F(APICommand, PaginateStopsAServiceThatWouldLeadItOnForEver) {
  struct Case {
    const char* name;
    FakeService::Handler reply;
    std::string err;
  } cases[] = {
      {"the same page again",
       [](const RecordedRequest&) {
         // The first reply leads to page 2, and the second still says page 1, which is the
         // mismatch reported.
         return FakeService::json(200, R"({"data": [1], "pagination": {"currentPage": 1, "lastPage": 3}})");
       },
       "Error: the service sent page 1 when page 2 was asked for; stopped following pages\n"},
      {"cursors in a circle",
       [](const RecordedRequest& request) {
         // The replies hand out "a", "b" and "a" again. By the third, "a" is among the cursors
         // already asked with, so a circle longer than one step is caught too.
         std::string next = request.queryValue("cursor") == "a" ? "b" : "a";
         return FakeService::json(200, R"({"data": [1], "meta": {"nextCursor": ")" + next + R"("}})");
       },
       "Error: the service sent cursor \"a\" a second time; stopped following pages\n"},
      {"pages without end",
       [](const RecordedRequest& request) {
         // Echoing the page asked for makes every reply look like progress, so only the limit ends
         // the run, before a 1001st request.
         std::string page = request.queryValue("page");
         return FakeService::json(200, R"({"data": [1], "pagination": {"currentPage": )" +
                                           (page.empty() ? "1" : page) + R"(, "lastPage": 100000}})");
       },
       "Error: --paginate follows at most 1000 pages; narrow the list with -f\n"},
      {"no list", [](const RecordedRequest&) { return FakeService::json(200, R"({"data": {"id": 1}})"); },
       "Error: the reply to GET topics holds no list to follow pages of\n"},
      {"two lists",
       [](const RecordedRequest&) { return FakeService::json(200, R"({"topics": [], "tags": []})"); },
       "Error: the reply to GET topics holds several lists (topics, tags); --paginate cannot tell which to "
       "follow\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.on("GET", "/v1/topics", c.reply);
    auto result = api({"topics", "--paginate"});
    EXPECT_EQ(result.code, 1);
    // Items are printed only after the last page, so a failure midway leaves no partial array on
    // stdout.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

TEST_F(APICommand, PaginateIsForGETOnly) {
  // The method is put in upper case before the check, so "post" is refused like POST and named
  // that way in the message.
  auto result = api({"topics", "--paginate", "-X", "post", "-f", "name=x"});
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(
      result.err,
      "Error: --paginate follows the pages of a list, which only GET reads; drop --paginate or -X POST\n" +
          kUsageHint);
  EXPECT_EQ(service.count(), 0u);
}

}  // namespace
}  // namespace plovrin

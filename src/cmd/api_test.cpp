// `plovrin api`: the request it sends and how it prints the reply.
#include <gtest/gtest.h>

#include "fake_service/fake_service.h"
#include "support/command_test.h"
#include "support/runner.h"

namespace plovrin {
namespace {

class APICommand : public CommandTest {
 protected:
  APICommand() { token = "t"; }
  RunResult api(std::vector<std::string> args) {
    args.insert(args.begin(), "api");
    return run(args);
  }
};

TEST_F(APICommand, SendsTheMethodPathAndFields) {
  service.on("*", "/v1/categories", FakeService::json(200, "{}"));
  struct Case {
    std::vector<std::string> args;
    std::string method;
    std::string query;
    std::string body;
  };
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

TEST_F(APICommand, AFieldWithoutEqualsFailsBeforeAnyRequest) {
  auto result = api({"me", "-f", "oops"});
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.err, "Error: fields look like key=value, got \"oops\"\n");
  EXPECT_EQ(service.count(), 0u);
}

}  // namespace
}  // namespace plovrin

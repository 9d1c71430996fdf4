/*
 * Checks how a status and a reply body become the printed error message, and what the attached
 * detail keeps. Most cases feed newError a literal body and compare the whole message, so the
 * order of lines and the line breaks count as well. The rest cover lookup by status through a
 * wrapped error and the table of reason phrases.
 */
#include "api/service_error.h"

#include <gtest/gtest.h>

namespace plovrin::api {
namespace {

TEST(ServiceErrorText, MessageAloneWithoutFields) {
  Error err = newError(422, R"({"message": "That will not do."})");
  EXPECT_EQ(err.message(), "That will not do.");
  auto* detail = errorAs<ServiceError>(err);
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->Status, 422);
  EXPECT_TRUE(detail->Fields.empty());
}

// With the summary dropped, the text is shown once, and the field name in front of it is kept.
TEST(ServiceErrorText, SummaryRepeatingTheOnlyFieldMessageIsDropped) {
  Error err = newError(422, R"({"message": "The name field is required.",
                                "errors": {"name": ["The name field is required."]}})");
  EXPECT_EQ(err.message(), "name: The name field is required.");
}

TEST(ServiceErrorText, SummaryThatBeginsWithAFieldMessageIsDropped) {
  // The delimiter "json" is needed because the message ends in a parenthesis followed by a quote,
  // which would close a plain raw string early.
  Error err = newError(422, R"json({"message": "The name field is required. (and 1 more error)",
                                "errors": {"scale": ["The scale is wrong."],
                                           "name": ["The name field is required."]}})json");
  EXPECT_EQ(err.message(), "name: The name field is required.\nscale: The scale is wrong.");
}

// Fields are sorted by name, "a" before "b" although the reply has them the other way round, while
// the messages within a field keep the reply's order.
TEST(ServiceErrorText, TwoFieldsInNameOrderAfterTheMessage) {
  Error err = newError(422, R"({"message": "The given data was invalid.",
                                "errors": {"b": ["B one.", "B two."], "a": ["A one."]}})");
  EXPECT_EQ(err.message(), "The given data was invalid.\na: A one.\nb: B one.\nb: B two.");
  auto* detail = errorAs<ServiceError>(err);
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->Fields.at("b"), (std::vector<std::string>{"B one.", "B two."}));
}

// Members of the wrong type count as absent: a numeric message and an array for "errors" still
// give "Bad Request". A status without a known phrase, such as 599, falls back to its number.
TEST(ServiceErrorText, EmptyOrForeignBodiesGiveTheReasonPhrase) {
  EXPECT_EQ(newError(503, "").message(), "Service Unavailable");
  EXPECT_EQ(newError(404, "<html>nope</html>").message(), "Not Found");
  EXPECT_EQ(newError(429, R"({"message": ""})").message(), "Too Many Requests");
  EXPECT_EQ(newError(500, R"([1, 2])").message(), "Internal Server Error");
  EXPECT_EQ(newError(400, R"({"message": 5, "errors": []})").message(), "Bad Request");
  EXPECT_EQ(newError(599, "").message(), "status 599");
}

// Wrapping puts a prefix on the message but leaves the detail reachable, and the lookup must match
// the status, not just the type.
TEST(ServiceErrorText, FoundThroughWrapping) {
  Error err = wrap("save topic: ", newError(404, ""));
  EXPECT_EQ(err.message(), "save topic: Not Found");
  ASSERT_NE(serviceErrorWithStatus(err, 404), nullptr);
  EXPECT_EQ(serviceErrorWithStatus(err, 401), nullptr);
}

TEST(StatusText, StandardPhrases) {
  EXPECT_EQ(statusText(401), "Unauthorized");
  EXPECT_EQ(statusText(422), "Unprocessable Entity");
  EXPECT_EQ(statusText(299), "");
}

}  // namespace
}  // namespace plovrin::api

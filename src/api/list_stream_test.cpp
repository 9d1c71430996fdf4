// Lists read as they arrive (eachItem, EachCollectionTopic) against the same lists read whole
// (list<T>, CollectionTopics): the same items, pages and errors, whatever pieces the body comes in.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "api/collections.h"
#include "api/list_decode.h"
#include "api/lists.h"
#include "support/client_testing.h"
#include "support/record_codec.h"

namespace plovrin::api {
namespace {

// The item type of these tests. Its id must be a JSON string, so "id": 5 in a body makes an item
// that fails to decode.
struct Entry {
  std::string id;
  Number score;
  std::optional<std::string> status;
};
PLOVRIN_DECLARE_RECORD(Entry);
PLOVRIN_RECORD(Entry, field("id", &Entry::id), field("score", &Entry::score, kOmitEmpty),
               field("status", &Entry::status, kOmitEmpty))

// Answers every request with one reply, handing its body to the request's reader in pieces of the
// size given (0: whole), or keeping it whole when there is no reader or it does not want it.
class PiecesTransport : public Transport {
 public:
  PiecesTransport(int status, std::string body, std::size_t piece, std::string type = "application/json")
      : status_(status), body_(std::move(body)), piece_(piece), type_(std::move(type)) {}

  // The reader gets the body when there is one and it wants this status and header; bodyRead then
  // marks that the body went there, and reply.body stays empty. Otherwise the body is left whole
  // in the reply.
  Result<HTTPReply> send(const Context&, const HTTPRequest& request) override {
    ++sent;
    HTTPReply reply;
    reply.status = status_;
    reply.header.add("Content-Type", type_);
    if (request.reader && !body_.empty() && request.reader->wants(status_, reply.header)) {
      reply.bodyRead = true;
      // A step of 0 would keep the loop standing still, so 0 becomes the full length. The last
      // piece may be shorter: 5 bytes in pieces of 2 go out as 2, 2 and 1.
      const std::size_t piece = piece_ == 0 ? body_.size() : piece_;
      for (std::size_t at = 0; at < body_.size(); at += piece) {
        // A false from the reader ends the sending. "stopped" must not reach the caller in place
        // of the error that made the reader stop; the test of the caller's own error depends on
        // that.
        if (!request.reader->read(std::string_view(body_).substr(at, piece))) return Error("stopped");
      }
    } else {
      reply.body = body_;
    }
    return reply;
  }
  int sent = 0;

 private:
  int status_;
  std::string body_;
  std::size_t piece_;
  std::string type_;
};

std::unique_ptr<Client> clientOver(std::shared_ptr<Transport> transport) {
  ClientOptions options;
  options.BaseURL = "http://127.0.0.1:9";
  options.Token = "t";
  options.Transport = std::move(transport);
  return std::make_unique<Client>(std::move(options));
}

// The order is the precedence: where a reply holds both lists, a whole reading takes "topics".
const std::vector<std::string> kNames = {"topics", "data"};

// The items (in the JSON form) and page of a list read whole, or its error.
// A reply read item by item gives what the same reply read whole gives: the same items, or the
// same error.
void expectTheSame(const Result<std::string>& streamed, const Result<std::string>& whole) {
  // ASSERT leaves just this helper, so the calling loop goes on to its next piece size. It must
  // come first, because the lines below take both values or both errors.
  ASSERT_EQ(static_cast<bool>(streamed), static_cast<bool>(whole))
      << (streamed ? *streamed : streamed.error().message());
  if (whole) {
    EXPECT_EQ(*streamed, *whole);
  } else {
    EXPECT_EQ(streamed.error().message(), whole.error().message());
  }
}

// Flattens items and page information into one string, so that a single comparison covers both;
// for the first reply of the next test it ends in "page 1/3 of 41".
Result<std::string> readWhole(const std::string& body, int status = 200) {
  auto client = clientOver(std::make_shared<PiecesTransport>(status, body, 0));
  PLOVRIN_TRY(auto got, list<Entry>(*client, kCtx, "things", {}, kNames));
  return jsonForm(toJSON(got.Items)) +
         fmt::format("page {}/{} of {}", got.Page.Current, got.Page.Last, got.Page.Total);
}

Result<std::string> readStreamed(const std::string& body, std::size_t piece, int status = 200) {
  auto client = clientOver(std::make_shared<PiecesTransport>(status, body, piece));
  std::vector<Entry> items;
  PLOVRIN_TRY(auto page, eachItem<Entry>(*client, kCtx, "things", {}, kNames, [&](Entry& entry) -> Status {
                // Copied, because eachItem decodes into one record that it resets for each item; a
                // kept pointer would show a later item.
                items.push_back(entry);
                return ok();
              }));
  return jsonForm(toJSON(items)) + fmt::format("page {}/{} of {}", page.Current, page.Last, page.Total);
}

TEST(EachItem, GivesWhatListGivesInAnyPieces) {
  // Covers both wire forms of the page, null and absent lists, items and pages that do not fit,
  // and bodies that are empty or no object. A "data" list followed by a "topics" list is not among
  // them, since there the two readings differ; ItemsGivenTwiceAreRefusedOnceSomeWentOn holds that
  // case.
  const std::vector<std::string> replies = {
      R"({"data": [{"id": "a", "score": "7.5"}, {"id": "b", "status": ""}],
          "pagination": {"currentPage": 1, "lastPage": 3, "total": 41}})",
      R"({"meta": {"current_page": 2, "last_page": 2, "total": 3},
          "data": [{"id": "c", "extra": {"deep": [1, 2]}}]})",
      R"({"topics": [{"id": "t"}], "data": [{"id": "d"}]})",
      R"({"topics": null, "data": [{"id": "d"}]})",
      R"({"data": null, "topics": [{"id": "t"}]})",
      R"({"data": [], "pagination": null, "meta": {"current_page": "4", "last_page": 9}})",
      R"({"pagination": {"currentPage": 1, "lastPage": 1, "total": 0}})",
      R"({"data": {"not": "a list"}, "topics": [{"id": "t"}]})",
      R"({"topics": {"id": "t"}, "data": [{"id": "d"}]})",
      R"({"data": [{"id": "a"}, {"id": 5}]})",
      R"({"data": [{"id": "a"}], "pagination": {"currentPage": "x"}})",
      R"({"data": [{"id": "a"}], "meta": {"current_page": 1, "last_page": "x"}})",
      R"(["not", "an", "object"])",
      R"("text")",
      "",
  };
  for (const auto& body : replies) {
    SCOPED_TRACE(body);
    auto whole = readWhole(body);
    for (std::size_t piece : {0, 1, 2, 5, 16}) {
      SCOPED_TRACE(piece);
      auto streamed = readStreamed(body, piece);
      expectTheSame(streamed, whole);
    }
  }
}

TEST(EachItem, ARefusedReplyIsReadWholeAndTellsWhatTheServiceSaid) {
  for (std::size_t piece : {0, 3}) {
    auto streamed = readStreamed(R"({"message": "No such category."})", piece, 404);
    ASSERT_FALSE(streamed);
    EXPECT_EQ(streamed.error().message(), "No such category.");
    // The error keeps its type as well as its text, so a caller can tell a refusal by the service
    // from a reply that could not be read.
    ASSERT_NE(errorAs<ServiceError>(streamed.error()), nullptr);
  }
}

TEST(EachItem, TextThatIsNotJSONIsRefusedWithItsPlace) {
  const std::string cut = R"({"data": [{"id": "a"}, {"id": "b"})";
  // Places count from 0 over the whole body, not within a piece: 22 bytes come before the stray
  // '{' of the second body, and 18 before the ill-formed byte of the third. The first body ends
  // after 34 bytes, with its list and object still open.
  const std::pair<std::string, std::string> cases[] = {
      {cut, fmt::format("the JSON ends after {} bytes, before its end", cut.size())},
      {R"({"data": [{"id": "a"} {"id": "b"}]})", "invalid JSON at byte 22: unexpected '{'"},
      {"{\"data\": [{\"id\": \"\xff\"}]}", "invalid JSON at byte 18: invalid string: ill-formed UTF-8 byte"},
  };
  for (const auto& [body, problem] : cases) {
    for (std::size_t piece : {0, 1, 7}) {
      auto streamed = readStreamed(body, piece);
      ASSERT_FALSE(streamed) << body;
      EXPECT_EQ(streamed.error().message(),
                "unexpected response from the API (status 200, not the JSON expected): " + problem);
    }
    EXPECT_FALSE(readWhole(body)) << "read whole, it is refused too";
  }
  // Nested deeper than any reply may be.
  const std::string deep = "{\"data\": [" + std::string(1200, '[') + std::string(1200, ']') + "]}";
  // The brackets are balanced, so the text itself is well formed. An array is no Entry either, and
  // the expected message shows that the depth is found first.
  auto streamed = readStreamed(deep, 64);
  ASSERT_FALSE(streamed);
  EXPECT_EQ(streamed.error().message(),
            "unexpected response from the API (status 200, not the JSON expected): " +
                nestedTooDeepError().message());
}

TEST(EachItem, ItemsGoOnBeforeTheReplyEndsAndAFaultAfterThemStillFails) {
  // The tenth item does not fit: the nine before it were handed on, and the reading fails.
  std::string body = R"({"data": [)";
  // Doubled braces are fmt's escape for plain ones: i = 0 adds {"id": "i0"} and a comma. The loop
  // makes items 0 to 8, so the misfit after it is data[9].
  for (int i = 0; i < 9; ++i) body += fmt::format(R"({{"id": "i{}"}}, )", i);
  body += R"({"id": 10}]})";
  auto client = clientOver(std::make_shared<PiecesTransport>(200, body, 4));
  int handed = 0;
  auto got = eachItem<Entry>(*client, kCtx, "things", {}, kNames, [&](Entry&) -> Status {
    ++handed;
    return ok();
  });
  ASSERT_FALSE(got);
  EXPECT_EQ(handed, 9);
  EXPECT_EQ(
      got.error().message(),
      "unexpected response from the API (status 200, not the JSON expected): data[9].id: expected a string, "
      "got a number");
}

TEST(EachItem, AnErrorOfTheCallerStopsTheReadingAndComesBackAsItIs) {
  auto transport =
      std::make_shared<PiecesTransport>(200, R"({"data": [{"id": "a"}, {"id": "b"}, {"id": "c"}]})", 1);
  auto client = clientOver(transport);
  int handed = 0;
  auto got = eachItem<Entry>(*client, kCtx, "things", {}, kNames, [&](Entry&) -> Status {
    if (++handed == 2) return Error("write stdout: No space left on device");
    return ok();
  });
  ASSERT_FALSE(got);
  // No "unexpected response" text stands before the message, because the fault is the caller's own
  // and not the reply's.
  EXPECT_EQ(got.error().message(), "write stdout: No space left on device");
  EXPECT_EQ(handed, 2);
}

TEST(EachItem, ItemsGivenTwiceAreRefusedOnceSomeWentOn) {
  // Read whole, "topics" would win over the "data" already handed on; and a name given twice would
  // replace the items already handed on.
  for (const char* body :
       {R"({"data": [{"id": "d"}], "topics": [{"id": "t"}]})",
        R"({"data": [{"id": "d"}], "data": [{"id": "e"}]})", R"({"data": [{"id": "d"}], "data": null})"}) {
    // Even with the body in one piece, the second list is refused. A repeated name counts although
    // its value is null, as the third body shows.
    auto streamed = readStreamed(body, 0);
    ASSERT_FALSE(streamed) << body;
    EXPECT_NE(streamed.error().message().find("the reply holds its items twice"), std::string::npos)
        << streamed.error().message();
  }
}

TEST(EachItem, AReplyThatIsNoJSONIsRefusedAsBefore) {
  auto client = clientOver(std::make_shared<PiecesTransport>(200, "<html></html>", 1, "text/html"));
  auto got = eachItem<Entry>(*client, kCtx, "things", {}, kNames, [](Entry&) { return ok(); });
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().message().find("is --host the API"), std::string::npos) << got.error().message();
}

// ---- a collection ----

// The collection and its topics, read whole, in one line each.
Result<std::string> collectionWhole(const std::string& body) {
  auto client = clientOver(std::make_shared<PiecesTransport>(200, body, 0));
  PLOVRIN_TRY(auto detail, CollectionTopics(*client, kCtx, "best"));
  return compact(toJSON(detail));
}

// Rebuilds, from the head and the topics, the record that CollectionTopics returns at once, so
// that both can be compared as text. The checks inside are EXPECT, because gtest's ASSERT cannot
// be used in a function that returns a value.
Result<std::string> collectionStreamed(const std::string& body, std::size_t piece) {
  auto client = clientOver(std::make_shared<PiecesTransport>(200, body, piece));
  CollectionDetail whole;
  int heads = 0;
  PLOVRIN_CHECK(EachCollectionTopic(
      *client, kCtx, "best",
      [&](const CollectionDetail& head) -> Status {
        ++heads;
        EXPECT_TRUE(head.Topics.empty());
        // Replaces the whole record, so topics added earlier would be lost; the head has to come
        // first.
        whole = head;
        return ok();
      },
      [&](Topic& topic) -> Status {
        EXPECT_EQ(heads, 1) << "the collection comes before its topics";
        whole.Topics.push_back(topic);
        return ok();
      }));
  // Reached on success only: the head is told once even when no topic follows. A failed reading
  // has already returned its error above.
  EXPECT_EQ(heads, 1);
  return compact(toJSON(whole));
}

TEST(EachCollectionTopic, GivesWhatCollectionTopicsGivesInAnyPieces) {
  // Among them are topics that come before their collection, where the head must still be told
  // first, and topics inside "data", which must not come along in the head.
  const std::vector<std::string> replies = {
      R"({"collection": {"id": "best", "name": "Best", "tiers": [{"key": "S", "label": "Superb"}]},
          "topics": [{"id": "t1", "name": "Dune", "rating": "7.5", "tierKey": "S"}, {"id": "t2"}]})",
      R"({"data": {"id": "best", "name": "Best", "topics": [{"id": "inside"}]}})",
      R"({"collection": null, "data": {"id": "best", "topics": [{"id": "old"}]}, "topics": [{"id": "t2"}]})",
      R"({"topics": [{"id": "t1"}], "collection": {"id": "best", "name": "Best"}})",
      R"({"data": {"id": "best", "name": "Best"}, "topics": null})",
      R"({"collection": {"id": "best"}, "data": {"id": "other"}, "topics": []})",
      R"({"collection": {"id": "best"}, "topics": [{"id": "a"}], "data": {"id": "ignored"}})",
      R"({"topics": [{"id": 5}]})",
      R"({"collection": {"id": "best"}, "topics": [{"id": "a"}, {"id": 5}]})",
      R"({"collection": {"id": "best"}, "topics": {"id": "a"}})",
      R"({"collection": {"id": 7}, "topics": [{"id": "a"}]})",
      R"([])",
      "",
  };
  for (const auto& body : replies) {
    SCOPED_TRACE(body);
    auto whole = collectionWhole(body);
    for (std::size_t piece : {0, 1, 3, 10}) {
      SCOPED_TRACE(piece);
      auto streamed = collectionStreamed(body, piece);
      expectTheSame(streamed, whole);
    }
  }
}

TEST(EachCollectionTopic, TheCollectionOrItsTopicsGivenAgainAfterTheTopicsAreRefused) {
  for (const char* body : {R"({"data": {"id": "a"}, "topics": [{"id": "t"}], "collection": {"id": "b"}})",
                           R"({"collection": {"id": "a"}, "topics": [{"id": "t"}], "topics": []})",
                           R"({"collection": {"id": "a"}, "topics": [{"id": "t"}], "collection": null})"}) {
    // By then the head and topics have gone to the caller and cannot be taken back. In the first
    // body the head came from "data" before "collection" turned up; in the others an empty list or
    // a null is enough to be refused.
    auto streamed = collectionStreamed(body, 0);
    ASSERT_FALSE(streamed) << body;
    EXPECT_NE(streamed.error().message().find("again after the topics"), std::string::npos)
        << streamed.error().message();
  }
}

}  // namespace
}  // namespace plovrin::api

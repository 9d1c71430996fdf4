// `topics list` and `collections view` print as the replies arrive (frame/output_stream.h). Their
// output is compared with what the commands printed when they read each list whole (the forms of
// Output::emit over the whole list, made here from the same fixtures), and what a run leaves on stdout
// when the reply breaks off, does not fit or stdout fails.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "api/collections_records.h"
#include "api/library_records.h"
#include "fake_service/fake_service.h"
#include "frame/output_stream.h"
#include "support/command_test.h"
#include "support/record_codec.h"
#include "ui/score.h"
#include "ui/table.h"
#include "ui/text.h"

namespace plovrin {
namespace {

constexpr const char* kTopicsPath = "/v1/categories/films-k7qm2x/topics";
constexpr const char* kCollectionPath = "/v1/collections/every-film-e1e1e1";

// The topic of a fixture: names of a few lengths, scores and statuses of every kind.
JSON topicAt(int i, const std::string& name = "") {
  JSON topic = {{"id", fmt::format("topic-t{:05d}", i)},
                {"name", name.empty() ? fmt::format("Silent Harbour {}", i % 37 == 0 ? i * 1000 : i) : name},
                {"categoryId", "films-k7qm2x"},
                {"categoryName", "Films"},
                {"scaleMin", 1},
                {"scaleMax", 10}};
  if (i % 5 == 0) {
    topic["rating"] = nullptr;
  } else {
    topic["rating"] = (i % 19) / 2.0 + 1;
  }
  const char* statuses[] = {"planned", "in_progress", "finished", "", "dropped"};
  topic["status"] = statuses[i % 5];
  if (i % 3 == 0) topic["tierKey"] = i % 2 == 0 ? "s" : "gone";
  return topic;
}

// `count` topics from `first`, as a list reply's items.
JSON topicsFrom(int first, int count) {
  JSON items = JSON::array();
  for (int i = first; i < first + count; ++i) items.push_back(topicAt(i));
  return items;
}

// The forms Output::emit gives a whole list: JSON, ids, and the table with its page hint.
struct Printed {
  std::string json;
  std::string ids;
  std::string table;
};

std::vector<std::string> topicRow(const api::Topic& topic) {
  std::string score = topic.Rating ? ui::Score(topic.ScaleMin, topic.ScaleMax, *topic.Rating) : "not rated";
  return {topic.ID, topic.Name, std::move(score), ui::orNone(topic.Status)};
}

Printed wholeTopicsList(const JSON& items) {
  auto topics = fromJSON<std::vector<api::Topic>>(items).value();
  Printed printed;
  printed.json = jsonForm(toJSON(topics));
  std::vector<std::vector<std::string>> rows;
  for (const auto& topic : topics) {
    printed.ids += topic.ID + "\n";
    rows.push_back(topicRow(topic));
  }
  if (!rows.empty()) printed.table = ui::TableText({"ID", "NAME", "SCORE", "STATUS"}, rows);
  return printed;
}

JSON collectionHead() {
  return {{"id", "every-film-e1e1e1"},
          {"name", "Every film"},
          {"topicsCount", 3},
          {"isSmart", false},
          {"visibility", "private"},
          {"description", "All of them"},
          {"sortModeValue", "manual"},
          {"defaultView", "list"},
          {"tiers", {{{"key", "s"}, {"label", "Superb"}, {"color", "#c2410c"}}}}};
}

Printed wholeCollection(const JSON& reply) {
  auto collection = fromJSON<api::CollectionDetail>(reply["collection"]).value();
  collection.Topics = fromJSON<std::vector<api::Topic>>(reply["topics"]).value();
  Printed printed;
  printed.json = jsonForm(toJSON(collection));
  std::vector<std::vector<std::string>> rows;
  for (const auto& topic : collection.Topics) {
    printed.ids += topic.ID + "\n";
    std::string tier;
    if (topic.TierKey) {
      tier = *topic.TierKey;
      for (const auto& t : collection.Tiers) {
        if (t.Key == *topic.TierKey) {
          tier = t.Label;
          break;
        }
      }
    }
    rows.push_back({topic.CategoryID, topic.ID, topic.Name,
                    topic.Rating ? ui::Score(topic.ScaleMin, topic.ScaleMax, *topic.Rating) : "not rated",
                    tier});
  }
  printed.table = collection.Name + "\n" + collection.Description + "\n\n";
  if (!rows.empty()) printed.table += ui::TableText({"CATEGORY", "ID", "NAME", "SCORE", "TIER"}, rows);
  return printed;
}

struct StreamedLists : CommandTest {
  // Pages of `size` topics, `total` in all, answered by the page asked for.
  void topicPages(int total, int size) {
    service.on("GET", kTopicsPath, [total, size](const RecordedRequest& request) {
      std::string asked = request.queryValue("page");
      const int page = asked.empty() ? 1 : std::stoi(asked);
      const int last = (total + size - 1) / size;
      const int first = (page - 1) * size;
      JSON body = {{"data", topicsFrom(first, std::max(0, std::min(size, total - first)))},
                   {"pagination", {{"currentPage", page}, {"lastPage", last}, {"total", total}}}};
      return FakeService::json(200, body.dump());
    });
  }
  // Topics [first, first + count) of those pages, as the whole list once had them.
  static JSON topicsOfPages(int first, int count) { return topicsFrom(first, count); }
};

TEST_F(StreamedLists, TopicsListPrintsWhatTheWholeListPrinted) {
  topicPages(2345, 100);
  const struct {
    std::vector<std::string> flags;
    int first;
    int count;
    std::string hint;
  } cases[] = {
      {{}, 0, 100, "Page 1 of 24 (2345 in all). Next: --page 2\n"},
      {{"--page", "3"}, 200, 100, "Page 3 of 24 (2345 in all). Next: --page 4\n"},
      {{"--limit", "250"}, 0, 250, "Page 3 of 24 (2345 in all). Next: --page 4\n"},
      {{"--limit", "7", "--page", "24"}, 2300, 7, "Page 24 of 24 (2345 in all).\n"},
      {{"--all"}, 0, 2345, "Page 24 of 24 (2345 in all).\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(c.flags, " ")));
    Printed whole = wholeTopicsList(topicsOfPages(c.first, c.count));
    std::vector<std::string> args = {"topics", "list", "films-k7qm2x"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());

    auto json = run([&] {
      auto a = args;
      a.insert(a.begin(), "--json");
      return a;
    }());
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_EQ(json.out, whole.json);
    EXPECT_EQ(json.err, "");

    auto ids = run([&] {
      auto a = args;
      a.push_back("-q");
      return a;
    }());
    ASSERT_EQ(ids.code, 0) << ids.err;
    EXPECT_EQ(ids.out, whole.ids);

    if (c.count <= static_cast<int>(kTableWindow)) {
      auto table = run(args);
      ASSERT_EQ(table.code, 0) << table.err;
      EXPECT_EQ(table.out, whole.table);
      EXPECT_EQ(table.err, c.hint);
    }
  }
}

TEST_F(StreamedLists, AnEmptyListPrintsAsBefore) {
  service.on(
      "GET", kTopicsPath,
      FakeService::json(200, R"({"data": [], "pagination": {"currentPage": 1, "lastPage": 1, "total": 0}})"));
  auto json = run({"--json", "topics", "list", "films-k7qm2x", "--all"});
  EXPECT_EQ(json.out, "[]\n");
  auto table = run({"topics", "list", "films-k7qm2x"});
  EXPECT_EQ(table.out, "");
  EXPECT_EQ(table.err, "Nothing here.\n");
  auto ids = run({"topics", "list", "films-k7qm2x", "-q"});
  EXPECT_EQ(ids.out, "");
  EXPECT_EQ(ids.err, "");
}

TEST_F(StreamedLists, ALongTableKeepsTheColumnsOfItsFirstWindowAndWidensThemForWiderCellsOnly) {
  // Up to the window, the table is the whole table; past it, a window with a wider name widens the
  // name's column from its first row on, and rows before it keep theirs.
  JSON items = JSON::array();
  for (int i = 0; i < 2500; ++i)
    items.push_back(topicAt(i, i == 1700 ? "A much longer name than any before it" : "Same"));
  for (auto& item : items) item["status"] = "planned";
  service.on("GET", kTopicsPath, FakeService::json(200, JSON{{"data", items}}.dump()));
  auto table = run({"topics", "list", "films-k7qm2x"});
  ASSERT_EQ(table.code, 0) << table.err;
  Printed whole = wholeTopicsList(items);
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = table.out.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(table.out.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 2501u);
  // The header and the first window: the rows of the whole table over those rows alone.
  Printed firstWindow = wholeTopicsList(JSON(std::vector<JSON>(items.begin(), items.begin() + 1000)));
  EXPECT_EQ(table.out.substr(0, firstWindow.table.size()), firstWindow.table);
  // Where the third cell (SCORE) begins: after two runs of cells and their blanks.
  const auto scoreAt = [](const std::string& line) {
    std::size_t at = 0;
    for (int cell = 0; cell < 2; ++cell) {
      at = line.find("  ", at);
      at = line.find_first_not_of(' ', at);
    }
    return at;
  };
  const std::size_t narrow = scoreAt(lines[1]);
  EXPECT_EQ(scoreAt(lines[1000]), narrow);
  EXPECT_EQ(scoreAt(lines[1001]), narrow + std::string("A much longer name than any before it").size() - 4);
  EXPECT_EQ(scoreAt(lines[1701]), scoreAt(lines[1001]));
  EXPECT_EQ(scoreAt(lines[2500]), scoreAt(lines[1001]));
  EXPECT_NE(table.out, whole.table) << "a whole table would have widened every row";
}

TEST_F(StreamedLists, CollectionViewPrintsWhatTheWholeCollectionPrinted) {
  for (int count : {0, 1, 3, 999, 1000, 1001, 2600}) {
    SCOPED_TRACE(count);
    JSON reply = {{"collection", collectionHead()}, {"topics", topicsFrom(0, count)}};
    service.on("GET", kCollectionPath, FakeService::json(200, reply.dump()));
    Printed whole = wholeCollection(reply);
    auto json = run({"--json", "collections", "view", "every-film-e1e1e1"});
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_EQ(json.out, whole.json);
    auto ids = run({"collections", "view", "every-film-e1e1e1", "-q"});
    EXPECT_EQ(ids.out, whole.ids);
    auto table = run({"collections", "view", "every-film-e1e1e1"});
    EXPECT_EQ(table.err, count == 0 ? "Nothing here.\n" : "");
    if (count <= static_cast<int>(kTableWindow) + 1) {
      // The topic after the first window is no wider than those in it: the table is the whole one.
      EXPECT_EQ(table.out, whole.table);
    } else {
      // Later topics have longer names: the first window is the table of its own rows.
      Printed first = wholeCollection({{"collection", collectionHead()}, {"topics", topicsFrom(0, 1000)}});
      EXPECT_EQ(table.out.substr(0, first.table.size()), first.table);
    }
  }
}

TEST_F(StreamedLists, ACollectionWhoseTopicsComeFirstPrintsTheSame) {
  // Topics before the collection (or inside it) are gathered, then printed as before.
  JSON reply = {{"collection", collectionHead()}, {"topics", topicsFrom(0, 40)}};
  Printed whole = wholeCollection(reply);
  service.on("GET", kCollectionPath,
             FakeService::json(200, R"({"topics": )" + reply["topics"].dump() + R"(, "collection": )" +
                                        reply["collection"].dump() + "}"));
  auto json = run({"--json", "collections", "view", "every-film-e1e1e1"});
  ASSERT_EQ(json.code, 0) << json.err;
  EXPECT_EQ(json.out, whole.json);
  JSON inside = reply["collection"];
  inside["topics"] = reply["topics"];
  service.on("GET", kCollectionPath, FakeService::json(200, JSON{{"data", inside}}.dump()));
  auto nested = run({"collections", "view", "every-film-e1e1e1"});
  EXPECT_EQ(nested.out, whole.table);
}

// A body cut after `keep` bytes, sent as a whole reply: the JSON in it never ends.
std::string cutAfter(const JSON& reply, std::size_t keep) { return reply.dump().substr(0, keep); }

TEST_F(StreamedLists, AReplyThatBreaksOffLeavesAnUnclosedDocumentAndFails) {
  JSON reply = {{"collection", collectionHead()}, {"topics", topicsFrom(0, 3000)}};
  const std::string whole = reply.dump();
  const std::string body = cutAfter(reply, whole.size() / 2);
  service.on("GET", kCollectionPath, FakeService::json(200, body));
  auto json = run({"--json", "collections", "view", "every-film-e1e1e1"});
  EXPECT_EQ(json.code, 1);
  EXPECT_EQ(json.err,
            fmt::format("Error: unexpected response from the API (status 200, not the JSON expected): "
                        "the JSON ends after {} bytes, before its end\n",
                        body.size()));
  // What had come was written, whole items only, and the document is never closed.
  ASSERT_FALSE(json.out.empty());
  EXPECT_EQ(json.out.substr(0, 30), wholeCollection(reply).json.substr(0, 30));
  EXPECT_EQ(json.out.find("\n  ]\n}"), std::string::npos);
  EXPECT_EQ(json.out.back(), '}') << "the last item written is whole";
  EXPECT_FALSE(parseJSON(json.out)) << "what is on stdout is no JSON document";
  EXPECT_TRUE(wholeCollection(reply).json.starts_with(json.out));

  // -q: the ids that came, one whole line each, and the failure.
  auto ids = run({"collections", "view", "every-film-e1e1e1", "-q"});
  EXPECT_EQ(ids.code, 1);
  EXPECT_TRUE(wholeCollection(reply).ids.starts_with(ids.out));
  EXPECT_TRUE(ids.out.empty() || ids.out.back() == '\n');

  // A reply that breaks off within its first piece of output leaves nothing on stdout.
  JSON small = {{"collection", collectionHead()}, {"topics", topicsFrom(0, 20)}};
  service.on("GET", kCollectionPath, FakeService::json(200, cutAfter(small, small.dump().size() - 30)));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--json", "collections", "view", "every-film-e1e1e1"},
        std::vector<std::string>{"collections", "view", "every-film-e1e1e1"},
        std::vector<std::string>{"collections", "view", "every-film-e1e1e1", "-q"}}) {
    auto broken = run(args);
    EXPECT_EQ(broken.code, 1);
    EXPECT_EQ(broken.out, "");
    EXPECT_NE(broken.err.find("the JSON ends after"), std::string::npos) << broken.err;
  }
}

TEST_F(StreamedLists, AHostileReplyIsRefusedWithAClearMessage) {
  const std::string deep = std::string(1200, '[') + std::string(1200, ']');
  const struct {
    std::string body;
    std::string error;
  } cases[] = {
      {R"({"data": [{"id": "a"}, )" + deep + "]}", "JSON nested more than 1000 levels deep"},
      {R"({"data": [{"id": "a", "name": "A"}, {"id": "b", "name": 7}]})",
       "data[1].name: expected a string, got a number"},
      {R"({"data": {"id": "a"}})", "data: expected a list, got an object"},
      {R"(["a"])", "expected a JSON object, got array"},
      {R"({"data": [{"id": "a"}]} trailing)",
       "invalid JSON at byte 24: unexpected 't' after the end of the JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 60));
    service.on("GET", kTopicsPath, FakeService::json(200, c.body));
    auto result = run({"--json", "topics", "list", "films-k7qm2x"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: unexpected response from the API (status 200, not the JSON expected): " +
                              c.error + "\n");
  }
}

TEST_F(StreamedLists, APageThatDoesNotAdvanceIsNotPrinted) {
  // Every page claims to be the first: the first is printed as it came, the second never.
  service.on("GET", kTopicsPath,
             FakeService::json(200, JSON{{"data", topicsFrom(0, 3)},
                                         {"pagination", {{"currentPage", 1}, {"lastPage", 9}, {"total", 27}}}}
                                        .dump()));
  auto ids = run({"topics", "list", "films-k7qm2x", "--all", "-q"});
  EXPECT_EQ(ids.code, 1);
  EXPECT_EQ(ids.out, wholeTopicsList(topicsFrom(0, 3)).ids);
  EXPECT_EQ(ids.err, "Error: the service sent page 1 when page 2 was asked for; stopped following pages\n");
  auto json = run({"--json", "topics", "list", "films-k7qm2x", "--all"});
  EXPECT_EQ(json.code, 1);
  EXPECT_FALSE(parseJSON(json.out));
  auto table = run({"topics", "list", "films-k7qm2x", "--all"});
  EXPECT_EQ(table.code, 1);
  EXPECT_EQ(table.out, "") << "a table prints nothing of a window a failure cut short";
}

TEST_F(StreamedLists, AFailedWriteToStdoutFailsTheRun) {
  topicPages(3000, 1000);
  JSON reply = {{"collection", collectionHead()}, {"topics", topicsFrom(0, 3000)}};
  service.on("GET", kCollectionPath, FakeService::json(200, reply.dump()));
  for (const std::vector<std::string>& args : {
           std::vector<std::string>{"topics", "list", "films-k7qm2x"},
           std::vector<std::string>{"topics", "list", "films-k7qm2x", "--all", "-q"},
           std::vector<std::string>{"--json", "topics", "list", "films-k7qm2x", "--all"},
           std::vector<std::string>{"collections", "view", "every-film-e1e1e1"},
           std::vector<std::string>{"collections", "view", "every-film-e1e1e1", "-q"},
           std::vector<std::string>{"--json", "collections", "view", "every-film-e1e1e1"},
       }) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(args, " ")));
    auto result = run(args, {.stdoutIsFull = true});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err, "Error: write stdout: No space left on device\n");
  }
  // The first failed write ends the run: no page after it is asked for.
  EXPECT_LE(service.count("GET", kTopicsPath), 4u);
}

}  // namespace
}  // namespace plovrin

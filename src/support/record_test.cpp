/*
 * Exercises the record codec in both directions on records defined here, whose members between
 * them reach nearly every branch of encodeValue, decodeValue and isEmpty. Encoding tests compare
 * the exact printed text, so member order and omission count as much as values. Decoding tests run
 * tables of JSON snippets through parseJSON and fromJSON, then check either the filled record or
 * the full error message with its path. The last tests cover lists and maps without a record
 * around them, and a type whose codec functions are written by hand.
 */
#include "support/record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/record_codec.h"

namespace plovrin {
namespace {

// As a record header would declare them.
struct Work {
  std::string id;
  std::string title;
  // Described without a rule, so a missing year is written as null and never left out.
  std::optional<int> year;
  bool operator==(const Work&) const = default;
};
PLOVRIN_DECLARE_RECORD(Work);

struct Sample {
  std::string name;
  std::string note;
  std::string icon;
  bool done = false;
  // Starts at 1, not 0, so the tests can tell a member left alone (still 1) from one that an empty
  // text set to 0.
  int level = 1;
  std::int64_t big = 0;
  std::uint32_t small = 0;
  double score = 0;
  std::optional<double> rating;
  std::optional<std::string> color;
  std::vector<std::string> tags;
  std::vector<Work> works;
  std::map<std::string, int> tally;
  std::optional<Work> work;
  JSON extra;
  RawJSON event;
  std::vector<RawJSON> loved;
  bool operator==(const Sample&) const = default;
};
PLOVRIN_DECLARE_RECORD(Sample);

// As the record's .cpp would describe them.
PLOVRIN_RECORD(Work, field("id", &Work::id), field("title", &Work::title), field("year", &Work::year))

PLOVRIN_RECORD(Sample, field("name", &Sample::name), field("note", &Sample::note, kOmitEmpty),
               field("icon", &Sample::icon, kNullWhenEmpty), field("done", &Sample::done),
               field("level", &Sample::level), field("big", &Sample::big),
               field("small", &Sample::small, kOmitEmpty), field("score", &Sample::score),
               field("rating", &Sample::rating), field("color", &Sample::color, kOmitEmpty),
               field("tags", &Sample::tags), field("works", &Sample::works, kOmitEmpty),
               field("tally", &Sample::tally), field("work", &Sample::work, kOmitEmpty),
               field("extra", &Sample::extra, kOmitEmpty), field("event", &Sample::event, kOmitEmpty),
               field("loved", &Sample::loved))

JSON parsed(std::string_view text) {
  // EXPECT lets the function return a value, which ASSERT would not. Bad text thus marks the test
  // failed and yields a null JSON, which a record decodes without error and without change.
  auto value = parseJSON(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : JSON();
}

// Of the 17 members of a default Sample, the seven marked kOmitEmpty vanish, icon turns to null
// through kNullWhenEmpty, and the other nine are written whatever they hold.
TEST(RecordCodec, EncodesEmptyMembersByTheirRule) {
  EXPECT_EQ(jsonForm(toJSON(Sample{})), R"({
  "name": "",
  "icon": null,
  "done": false,
  "level": 1,
  "big": 0,
  "score": 0,
  "rating": null,
  "tags": [],
  "tally": {},
  "loved": []
}
)");

  // A held "" or a kept empty value is no value either; a held 0 is a value.
  Sample held;
  // The optional has a value, but isEmpty looks through it and asks the text itself.
  held.color = "";
  held.event = RawJSON(JSON::object());
  // The field has no rule, so isEmpty is not consulted: encodeValue writes null only for an
  // optional without a value, and 0 otherwise.
  held.rating = 0;
  const JSON printed = toJSON(held);
  EXPECT_FALSE(printed.contains("color"));
  EXPECT_FALSE(printed.contains("event"));
  EXPECT_EQ(printed.at("rating"), 0);
}

// Sets each member to something non-empty, so that no omission rule applies and a printed Sample
// shows all 17 members.
Sample full() {
  Sample s;
  s.name = "Past Lives";
  s.note = "seen twice";
  s.icon = "film";
  s.done = true;
  s.level = -3;
  // 2^53 + 1, which a double cannot hold: a detour through floating point would give
  // 9007199254740992 and break the tests.
  s.big = 9007199254740993;
  s.small = 7;
  s.score = 8.5;
  s.rating = 8;
  s.color = "#c2410c";
  s.tags = {"drama", "été"};
  s.works = {{"w1", "Past Lives", 2023}, {"w2", "Other", std::nullopt}};
  // Listed out of order on purpose: std::map sorts the keys, so alpha prints first.
  s.tally = {{"zeta", 1}, {"alpha", 2}};
  s.work = Work{"w1", "Past Lives", std::nullopt};
  // Here z comes before a and must stay so, because a JSON member keeps the order it arrived in,
  // unlike a std::map.
  s.extra = parsed(R"({"z": [1, 2.5], "a": null})");
  s.event = RawJSON(parsed(R"({"to": "in_progress", "total": 12})"));
  s.loved = {RawJSON(JSON(1)), RawJSON(JSON("x"))};
  return s;
}

TEST(RecordCodec, EncodesMembersInOrderAndMapsSorted) {
  EXPECT_EQ(jsonForm(toJSON(full())), R"({
  "name": "Past Lives",
  "note": "seen twice",
  "icon": "film",
  "done": true,
  "level": -3,
  "big": 9007199254740993,
  "small": 7,
  "score": 8.5,
  "rating": 8,
  "color": "#c2410c",
  "tags": [
    "drama",
    "été"
  ],
  "works": [
    {
      "id": "w1",
      "title": "Past Lives",
      "year": 2023
    },
    {
      "id": "w2",
      "title": "Other",
      "year": null
    }
  ],
  "tally": {
    "alpha": 2,
    "zeta": 1
  },
  "work": {
    "id": "w1",
    "title": "Past Lives",
    "year": null
  },
  "extra": {
    "z": [
      1,
      2.5
    ],
    "a": null
  },
  "event": {
    "to": "in_progress",
    "total": 12
  },
  "loved": [
    1,
    "x"
  ]
}
)");
}

TEST(RecordCodec, RoundTrips) {
  const Sample original = full();
  // Goes through text and back, so number printing and parsing are tested too: a rating of 8
  // prints without a fraction and must still return as the double 8.0.
  const auto decoded = fromJSON<Sample>(parsed(jsonForm(toJSON(original))));
  ASSERT_TRUE(decoded) << decoded.error().message();
  EXPECT_EQ(*decoded, original);

  const std::vector<Work> works = original.works;
  const auto list = fromJSON<std::vector<Work>>(toJSON(works));
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, works);
}

TEST(RecordCodec, DecodesLeniently) {
  const struct {
    const char* json;
    // A plain function pointer is enough, since the lambdas capture nothing.
    void (*check)(const Sample&);
  } cases[] = {
      {R"({"score": "8.5", "level": "12", "big": "9007199254740993", "small": "+4"})",
       [](const Sample& s) {
         EXPECT_EQ(s.score, 8.5);
         EXPECT_EQ(s.level, 12);
         EXPECT_EQ(s.big, 9007199254740993);
         EXPECT_EQ(s.small, 4u);
       }},
      {R"({"score": "", "level": "", "rating": "7"})",
       [](const Sample& s) {
         EXPECT_EQ(s.score, 0);
         // The empty text replaces the default of 1; compare the null level further down, which
         // leaves it.
         EXPECT_EQ(s.level, 0);
         EXPECT_EQ(s.rating, 7.0);
       }},
      {R"({"level": 12.0, "score": 3, "small": 4e0})",
       [](const Sample& s) {
         // A number written with a fraction point or an exponent still fits an integer member when
         // its value is whole.
         EXPECT_EQ(s.level, 12);
         EXPECT_EQ(s.score, 3.0);
         EXPECT_EQ(s.small, 4u);
       }},
      {R"({"tally": [], "tags": null, "rating": null, "work": null, "color": "x"})",
       [](const Sample& s) {
         EXPECT_TRUE(s.tally.empty());
         EXPECT_TRUE(s.tags.empty());
         EXPECT_FALSE(s.rating);
         EXPECT_FALSE(s.work);
         EXPECT_EQ(s.color, "x");
       }},
      // Absent and null members keep the record's defaults; unknown members are ignored.
      {R"({"level": null, "name": null, "unknown": {"deep": [1]}, "works": [{"id": "a", "other": 1}]})",
       [](const Sample& s) {
         // decodeValue loads the current level into its temporary before calling readSigned, so a
         // null that leaves the temporary untouched writes the same 1 back.
         EXPECT_EQ(s.level, 1);
         EXPECT_EQ(s.name, "");
         EXPECT_EQ(s.works, (std::vector<Work>{{"a", "", std::nullopt}}));
         EXPECT_TRUE(s.extra.is_null());
         // The member never came, which differs from a null that came and was kept.
         EXPECT_TRUE(s.event.absent());
       }},
      // A raw member keeps a null the service sent; kOmitEmpty counts it as empty, as it does "",
      // [] and {}.
      {R"({"event": null, "loved": [null, {"b": 1, "a": 2}]})",
       [](const Sample& s) {
         EXPECT_FALSE(s.event.absent());
         EXPECT_TRUE(s.event.value().is_null());
         EXPECT_FALSE(toJSON(s).contains("event"));
         ASSERT_EQ(s.loved.size(), 2u);
         EXPECT_EQ(jsonForm(s.loved[1].value()), "{\n  \"b\": 1,\n  \"a\": 2\n}\n");
       }},
      {R"({"extra": {"b": 1, "a": [true]}, "work": {"year": "1999"}})",
       [](const Sample& s) {
         EXPECT_EQ(jsonForm(s.extra), "{\n  \"b\": 1,\n  \"a\": [\n    true\n  ]\n}\n");
         // The optional gets a fresh Work before decoding, so id and title hold their defaults and
         // only year is filled, from a text.
         EXPECT_EQ(s.work, (Work{"", "", 1999}));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // A new Sample for each case: absent members are left as they were, so a shared one would
    // carry values from case to case.
    Sample sample;
    const Status status = fromJSON(parsed(c.json), sample);
    ASSERT_TRUE(status) << status.error().message();
    c.check(sample);
  }
}

// Paths grow from the inside out as the error returns. For works[1].title, readString reports the
// problem, decodeField adds title, the list adds [1], and the outer decodeField adds works. An
// error at the top has no path. An empty list passes for a map but not for a record, hence the
// error for work.
TEST(RecordCodec, NamesTheMemberPathOfAWrongValue) {
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"name": 5})", "name: expected a string, got a number"},
      {R"({"done": "true"})", "done: expected true or false, got a string"},
      {R"({"score": true})", "score: not a number: true"},
      {R"({"score": "8.5 "})", R"(score: not a number: "8.5 ")"},
      {R"({"score": "NaN"})", R"(score: not a number: "NaN")"},
      {R"({"rating": {"a": 1}})", R"(rating: not a number: {"a":1})"},
      {R"({"level": 8.5})", "level: not a whole number: 8.5"},
      {R"({"level": 3000000000})", "level: number out of range: 3000000000"},
      {R"({"small": -1})", "small: number out of range: -1"},
      {R"({"small": "-1"})", R"(small: number out of range: "-1")"},
      {R"({"big": "99999999999999999999"})", R"(big: number out of range: "99999999999999999999")"},
      {R"({"tags": "drama"})", "tags: expected a list, got a string"},
      {R"({"tags": ["a", false]})", "tags[1]: expected a string, got false"},
      {R"({"works": [{"id": "a"}, {"title": 3}]})", "works[1].title: expected a string, got a number"},
      {R"({"work": {"year": "1999.5"}})", R"(work.year: not a whole number: "1999.5")"},
      {R"({"work": []})", "work: expected an object, got a list"},
      {R"({"tally": {"imdb": "x"}})", R"(tally.imdb: not a number: "x")"},
      {R"({"tally": [1]})", "tally: expected an object, got a list"},
      {R"([])", "expected an object, got a list"},
  };
  for (const auto& c : cases) {
    Sample sample;
    const Status status = fromJSON(parsed(c.json), sample);
    // Must stop here on success, because error() dereferences an optional that is then empty.
    ASSERT_FALSE(status) << c.json;
    EXPECT_EQ(status.error().message(), c.message) << c.json;
  }

  Sample sample;
  const Status status = fromJSON(parsed(R"({"works": [{"year": "soon"}]})"), sample);
  ASSERT_FALSE(status);
  // Path and problem are also available separately, so callers need not take the message apart.
  const auto* detail = errorAs<JSONDecodeError>(status.error());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->path, "works[0].year");
  EXPECT_EQ(detail->problem, R"(not a number: "soon")");
}

TEST(RecordCodec, CodesListsAndMapsAtTheTop) {
  const std::map<std::string, std::vector<double>> scores = {{"story", {8, 7.5}}, {"acting", {}}};
  EXPECT_EQ(jsonForm(toJSON(scores)), "{\n  \"acting\": [],\n  \"story\": [\n    8,\n    7.5\n  ]\n}\n");

  const auto decoded = fromJSON<std::map<std::string, std::vector<double>>>(parsed(R"({"b": ["1", 2]})"));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, (std::map<std::string, std::vector<double>>{{"b", {1, 2}}}));

  // With no record around the list, the path begins with the index itself.
  const auto wrong = fromJSON<std::vector<Work>>(parsed(R"([{"id": 1}])"));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message(), "[0].id: expected a string, got a number");
}

// A type with a hand-written codec: a grade written as "A" to "F".
struct Grade {
  // Zero stands for no grade.
  char letter = 0;
  // isEmpty calls this for kOmitEmpty; without it, describing overall with that rule would stop at
  // a static_assert.
  bool empty() const { return letter == 0; }
  bool operator==(const Grade&) const = default;
};
void encodeJSON(JSON& out, const Grade& grade) { out = std::string(1, grade.letter); }
// The kind is checked before get_ref, which throws on a mismatch, and the length before reading
// the first character. Null is refused as well, unlike in the built-in readers, which leave the
// member as it was.
Status decodeJSON(const JSON& in, Grade& grade) {
  if (!in.is_string() || in.get_ref<const std::string&>().size() != 1) return Error("not a grade");
  grade.letter = in.get_ref<const std::string&>()[0];
  return ok();
}

// Holds a Grade both directly, where kOmitEmpty applies, and in a list, where each item is written
// through its own encodeJSON.
struct Report {
  Grade overall;
  std::vector<Grade> grades;
  bool operator==(const Report&) const = default;
};
PLOVRIN_RECORD(Report, field("overall", &Report::overall, kOmitEmpty), field("grades", &Report::grades))

TEST(RecordCodec, UsesHandWrittenCodecs) {
  EXPECT_EQ(jsonForm(toJSON(Report{})), "{\n  \"grades\": []\n}\n");
  const Report report{{'B'}, {{'A'}, {'C'}}};
  EXPECT_EQ(jsonForm(toJSON(report)),
            "{\n  \"overall\": \"B\",\n  \"grades\": [\n    \"A\",\n    \"C\"\n  ]\n}\n");
  // value() on a failed Result throws from std::get, so a decoding error fails the test here.
  EXPECT_EQ(fromJSON<Report>(toJSON(report)).value(), report);

  const auto wrong = fromJSON<Report>(parsed(R"({"grades": ["A", "BB"]})"));
  ASSERT_FALSE(wrong);
  // The hand-written codec returns a bare Error and knows nothing of its position; the list and
  // the field add the path.
  EXPECT_EQ(wrong.error().message(), "grades[1]: not a grade");
}

}  // namespace
}  // namespace plovrin

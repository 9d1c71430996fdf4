// The record codec on every record of the program. The first byte picks the record, the rest is
// a reply's JSON. Decoding either succeeds or fails with an error that names where; what decodes
// is written back, and that JSON decodes again to a record written the same way, also after a trip
// through the printed JSON form. The service's raw topic shapes are folded the way the client does
// before their result is checked in turn.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api/client.h"
#include "api/collections_records.h"
#include "api/library_records.h"
#include "api/library_wire.h"
#include "api/lists.h"
#include "api/notes_records.h"
#include "api/person.h"
#include "api/spaces_records.h"
#include "api/tracking_records.h"
#include "fuzz_check.h"
#include "support/json.h"
#include "support/record_codec.h"

namespace plovrin::fuzz {

// A record with a member of every kind the codec knows, under each rule for empty members.
struct Part {
  std::string name;
  std::optional<int> count;
};
PLOVRIN_DECLARE_RECORD(Part);
PLOVRIN_RECORD(Part, field("name", &Part::name), field("count", &Part::count, kOmitEmpty))

struct Sample {
  std::string text;
  bool flag = false;
  int number = 0;
  short narrow = 0;
  unsigned char byte = 0;
  std::int64_t wide = 0;
  std::uint64_t wideUnsigned = 0;
  double ratio = 0;
  std::optional<std::string> maybe;
  std::optional<double> score;
  std::vector<Part> parts;
  std::map<std::string, int> counts;
  std::map<std::string, std::vector<std::string>> groups;
  RawJSON raw;
  JSON any;
  std::optional<Part> nested;
  Part plain;
  api::Number lenient;
  api::Tally tally;
};
PLOVRIN_DECLARE_RECORD(Sample);
PLOVRIN_RECORD(Sample, field("text", &Sample::text, kNullWhenEmpty), field("flag", &Sample::flag, kOmitEmpty),
               field("number", &Sample::number), field("narrow", &Sample::narrow, kOmitEmpty),
               field("byte", &Sample::byte), field("wide", &Sample::wide),
               field("wideUnsigned", &Sample::wideUnsigned, kNullWhenEmpty), field("ratio", &Sample::ratio),
               field("maybe", &Sample::maybe, kOmitEmpty), field("score", &Sample::score, kNullWhenEmpty),
               field("parts", &Sample::parts), field("counts", &Sample::counts, kOmitEmpty),
               field("groups", &Sample::groups), field("raw", &Sample::raw, kOmitEmpty),
               field("any", &Sample::any), field("nested", &Sample::nested, kNullWhenEmpty),
               field("plain", &Sample::plain), field("lenient", &Sample::lenient, kOmitEmpty),
               field("tally", &Sample::tally))

namespace {

void checkDecodeError(const Error& error) {
  const auto* detail = errorAs<JSONDecodeError>(error);
  FUZZ_CHECK(detail != nullptr);
  FUZZ_CHECK(!detail->problem.empty());
  FUZZ_CHECK(error.message() ==
             (detail->path.empty() ? detail->problem : detail->path + ": " + detail->problem));
}

// A decoded record written back decodes again to the same JSON, and its printed form reads back.
template <class T>
void checkWritten(const T& value) {
  const JSON written = toJSON(value);
  auto again = fromJSON<T>(written);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(toJSON(*again) == written);

  auto printed = parseJSON(jsonForm(written));
  FUZZ_CHECK(printed.ok());
  FUZZ_CHECK(fromJSON<T>(*printed).ok());
}

template <class T>
void checkRecord(const JSON& reply) {
  auto decoded = fromJSON<T>(reply);
  if (!decoded) return checkDecodeError(decoded.error());
  checkWritten(*decoded);
}

// The raw shapes stay inside the client: what users see is the folded topic.
template <class Wire>
void checkFolded(const JSON& reply) {
  auto decoded = fromJSON<Wire>(reply);
  if (!decoded) return checkDecodeError(decoded.error());
  checkWritten(std::move(*decoded).detail());
}

using Check = void (*)(const JSON&);

constexpr Check kChecks[] = {
    checkRecord<Sample>,
    checkRecord<JSON>,
    checkRecord<RawJSON>,
    checkRecord<std::map<std::string, JSON>>,
    checkRecord<api::Page>,
    checkRecord<api::Number>,
    checkRecord<api::Tally>,
    checkRecord<api::Tokens>,
    checkRecord<api::Account>,
    checkRecord<api::Outcome>,
    checkRecord<api::Person>,
    checkRecord<api::Dimension>,
    checkRecord<api::Category>,
    checkRecord<api::CategoryDetail>,
    checkRecord<std::vector<api::Topic>>,
    checkRecord<api::Work>,
    checkRecord<api::Tracking>,
    checkRecord<api::Rating>,
    checkRecord<api::TopicDetail>,
    checkRecord<std::vector<api::DuplicateGroup>>,
    checkRecord<api::Collection>,
    checkRecord<api::CollectionDetail>,
    checkRecord<std::vector<api::TierAssignment>>,
    checkRecord<std::vector<api::Note>>,
    checkRecord<api::NoteInput>,
    checkRecord<api::Space>,
    checkRecord<api::Members>,
    checkRecord<api::InviteLink>,
    checkRecord<api::InvitePreview>,
    checkRecord<std::vector<api::TrackedTopic>>,
    checkRecord<api::ProgressInput>,
    checkFolded<api::wireTopic>,
    checkFolded<api::topicReply>,
};

}  // namespace
}  // namespace plovrin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plovrin::fuzz;
  if (size == 0) return 0;
  const Check check = kChecks[data[0] % std::size(kChecks)];
  auto reply = plovrin::parseJSON(textOf(data + 1, size - 1));
  if (!reply) return 0;
  check(*reply);
  return 0;
}

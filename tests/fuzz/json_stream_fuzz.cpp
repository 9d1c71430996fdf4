// The JSON read as it arrives (support/json_stream.h) against the JSON read whole (parseJSON): fed in
// pieces of the size the input's first byte gives, the stream takes exactly the texts parseJSON
// takes as objects, hands over the same members (the arrays of "data" and "topics" item by item),
// and refuses the rest with a message.
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "fuzz_check.h"
#include "support/json.h"
#include "support/json_stream.h"

namespace {

using plovrin::JSON;
using plovrin::Status;

struct Rebuilt : plovrin::JSONMemberHandler {
  JSON object = JSON::object();
  std::string open;
  bool itemsOf(std::string_view name) override { return name == "data" || name == "topics"; }
  Status member(const std::string& name, JSON&& value) override {
    object[name] = std::move(value);
    return plovrin::ok();
  }
  Status itemsStart(const std::string& name) override {
    open = name;
    object[name] = JSON::array();
    return plovrin::ok();
  }
  Status item(JSON&& value) override {
    object[open].push_back(std::move(value));
    return plovrin::ok();
  }
  Status itemsEnd() override { return plovrin::ok(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 17;
  const std::string_view text = plovrin::fuzz::textOf(data + 1, size - 1);
  auto whole = plovrin::parseJSON(text);
  Rebuilt rebuilt;
  plovrin::JSONObjectStream stream(rebuilt);
  Status read = plovrin::ok();
  for (std::size_t at = 0; at < text.size() && read.ok(); at += piece)
    read = stream.feed(text.substr(at, piece));
  if (read.ok()) read = stream.finish();
  if (text.empty()) {
    FUZZ_CHECK(read.ok());
    return 0;
  }
  const bool object = whole.ok() && whole->is_object();
  if (!object) {
    FUZZ_CHECK(!read.ok());
    FUZZ_CHECK(!read.error().message().empty());
    plovrin::fuzz::show(read.error().message());
    return 0;
  }
  FUZZ_CHECK(read.ok());
  FUZZ_CHECK(rebuilt.object.dump() == whole->dump());
  // The stream's parser on its own reads the same.
  auto alone = plovrin::parseJSONText(text);
  FUZZ_CHECK(alone.ok() && alone->dump() == whole->dump());
  return 0;
}

// List pages read the way every list command reads them: a client whose transport answers with
// the input as a JSON reply, then the numbered reader (items under one of several names, the page
// information in either wire form), the cursor reader, or the reading of one record picked from
// the reply. The first byte picks the list, the rest
// is the reply body. A reply that does not fit is an error naming the service's JSON, never a
// crash; a page that reads has a cursor or page numbers that end the paging.
#include <memory>
#include <string>
#include <vector>

#include "api/client.h"
#include "api/collections_records.h"
#include "api/library_records.h"
#include "api/list_decode.h"
#include "api/lists.h"
#include "api/notes_records.h"
#include "api/record_reply.h"
#include "api/spaces_records.h"
#include "api/tracking_records.h"
#include "fuzz_check.h"

namespace plovrin::fuzz {
namespace {

class ReplyTransport : public api::Transport {
 public:
  explicit ReplyTransport(std::string body) : body_(std::move(body)) {}

  Result<api::HTTPReply> send(const Context&, const api::HTTPRequest&) override {
    api::HTTPReply reply;
    reply.status = 200;
    reply.header.add("Content-Type", "application/json");
    reply.body = body_;
    return reply;
  }

 private:
  std::string body_;
};

void checkFailure(const Error& error) {
  show(error.message());
  FUZZ_CHECK(error.message().starts_with("unexpected response from the API (status 200"));
}

template <class T>
void readNumbered(api::Client& client, std::vector<std::string> names) {
  auto page = api::list<T>(client, Context::background(), "things", {}, names);
  if (!page) return checkFailure(page.error());
  FUZZ_CHECK(page->Page.HasMore() == (page->Page.Current < page->Page.Last));
  FUZZ_CHECK(toJSON(page->Items).is_array());
}

template <class T>
void readCursor(api::Client& client) {
  auto page = api::cursorList<T>(client, Context::background(), "things", {});
  if (!page) return checkFailure(page.error());
  FUZZ_CHECK(toJSON(page->Items).is_array());
}

// One record under the first present of two names, as reading a single topic does.
void readPicked(api::Client& client) {
  api::Topic topic;
  auto read = client.get(Context::background(), "things/1", {}, api::into(topic), {"topic", "data"});
  if (!read) checkFailure(read.error());
}

}  // namespace
}  // namespace plovrin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plovrin;
  using namespace plovrin::fuzz;
  if (size == 0) return 0;
  api::Client client(api::ClientOptions{
      .BaseURL = "https://api.example.test",
      .Token = "token",
      .Transport = std::make_shared<ReplyTransport>(std::string(textOf(data + 1, size - 1))),
  });
  switch (data[0] % 7) {
    case 0:
      readNumbered<api::Category>(client, {"categories", "data"});
      break;
    case 1:
      readNumbered<api::Topic>(client, {"topics", "data"});
      break;
    case 2:
      readNumbered<api::Collection>(client, {"collections", "data"});
      break;
    case 3:
      readNumbered<api::Space>(client, {"data"});
      break;
    case 4:
      readCursor<api::Note>(client);
      break;
    case 5:
      readCursor<api::TrackedTopic>(client);
      break;
    default:
      readPicked(client);
      break;
  }
  return 0;
}

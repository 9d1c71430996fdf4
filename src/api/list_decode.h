// The typed list readers declared in lists.h: list<T> and cursorList<T> read the items with the
// record codec. Include this from the .cpp that calls them (it brings in <nlohmann/json.hpp>).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "api/client.h"
#include "api/lists.h"
#include "support/record_codec.h"

namespace plovrin::api {

// GET path with the query; the first present member of names goes to items, the page
// information (either wire form) to page. An absent item list leaves items uncalled.
Status readListReply(Client& client, const Context& ctx, std::string_view path, const Query& query,
                     const std::vector<std::string>& names, const Decoder& items, Page& page);

// GET path with the query; "data" goes to items, "meta"."nextCursor" to next ("" when absent or null).
Status readCursorReply(Client& client, const Context& ctx, std::string_view path, const Query& query,
                       const Decoder& items, std::string& next);

// What readListItems does with each item: decode reads it into the caller's record (an error is
// the reply's: it is told as a reply that does not fit), hand passes that record on (an error is the
// caller's, returned as it is).
struct ItemTaker {
  std::function<Status(const JSON& item)> decode;
  std::function<Status()> hand;
};

// eachItem without the record type.
Result<Page> readListItems(Client& client, const Context& ctx, std::string_view path, const Query& query,
                           const std::vector<std::string>& names, const ItemTaker& taker);

template <class T>
Result<Page> eachItem(Client& client, const Context& ctx, std::string_view path, const Query& query,
                      const std::vector<std::string>& names, const EachItem<T>& each) {
  T item{};
  return readListItems(client, ctx, path, query, names,
                       ItemTaker{[&item](const JSON& value) {
                                   // A fresh record each time: decoding leaves absent members as they are.
                                   item = T{};
                                   return json_codec::decodeValue(value, item);
                                 },
                                 [&item, &each] { return each(item); }});
}

template <class T>
Result<List<T>> list(Client& client, const Context& ctx, std::string_view path, const Query& query,
                     const std::vector<std::string>& names) {
  List<T> out;
  PLOVRIN_CHECK(readListReply(
      client, ctx, path, query, names, [&out](const JSON& items) { return fromJSON(items, out.Items); },
      out.Page));
  return out;
}

template <class T>
Result<CursorPage<T>> cursorList(Client& client, const Context& ctx, std::string_view path,
                                 const Query& query) {
  CursorPage<T> out;
  PLOVRIN_CHECK(readCursorReply(
      client, ctx, path, query, [&out](const JSON& items) { return fromJSON(items, out.Items); }, out.Next));
  return out;
}

}  // namespace plovrin::api

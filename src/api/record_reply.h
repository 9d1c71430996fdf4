// Reading replies into records with the record codec, for the endpoint files:
//   client.get(ctx, path, {}, into(space), {"data", "space"});
//   return changeInto<Space>(client, ctx, "PUT", path, body, {"data", "space"});
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/changed.h"
#include "api/client.h"
#include "support/record_codec.h"

namespace plovrin::api {

// A decoder into anything the record codec reads (support/record_codec.h): records, lists, maps
// such as Form, plain values and JSON itself.
template <class T>
Decoder into(T& destination) {
  return [&destination](const JSON& value) { return plovrin::fromJSON(value, destination); };
}

// A change (Client::change) whose reply carries a record under the first present of names; a
// reply without one gives a fresh record.
template <class T>
Result<Changed<T>> changeInto(Client& client, const Context& ctx, std::string_view method,
                              std::string_view path, const JSONBody& body,
                              const std::vector<std::string>& names) {
  Changed<T> changed{};
  PLOVRIN_TRY(auto outcome, client.change(ctx, method, path, body, into(changed.Value), names));
  changed.Outcome = std::move(outcome);
  return changed;
}

}  // namespace plovrin::api

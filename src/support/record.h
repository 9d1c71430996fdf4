// Records: plain structs that the generic JSON codec (support/record_codec.h) reads and writes.
// A record's header includes only this file and declares the codec beside the struct, in the
// struct's own namespace:
//
//   struct Dimension {
//     std::string id;
//     std::string name;
//     std::optional<std::string> description;
//     int weight = 0;
//   };
//   PLOVRIN_DECLARE_RECORD(Dimension);
//
// One .cpp (in the same namespace) describes it once with PLOVRIN_RECORD; every .cpp that
// includes record_codec.h can then call toJSON and fromJSON on it, on lists of it, and on
// records that hold it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"
#include "support/json.h"
#include "support/result.h"

namespace plovrin {

// The detail of a decoding error: where in the value it happened ("ratings[2].score"; empty at
// the top) and what was wrong ("expected a string, got a number"). The error's message is
// "<path>: <problem>", or the problem alone at the top.
struct JSONDecodeError : ErrorDetail {
  JSONDecodeError(std::string path, std::string problem)
      : path(std::move(path)), problem(std::move(problem)) {}
  std::string path;
  std::string problem;
};

// A JSON value kept as the service sent it, for members the program passes through without
// decoding. It holds the value behind a shared pointer so that record headers need only the
// forward declaration of JSON, and copies are cheap. Absent (the default) differs from a
// present null: an absent one is what kOmitEmpty leaves out; written without that rule it is null.
class RawJSON {
 public:
  RawJSON() = default;
  explicit RawJSON(JSON value);

  bool absent() const { return value_ == nullptr; }
  // The value; null when absent.
  const JSON& value() const;

  friend bool operator==(const RawJSON& a, const RawJSON& b);

 private:
  std::shared_ptr<const JSON> value_;
};

}  // namespace plovrin

// Declares the codec functions of a record (found by argument-dependent lookup): the two that code
// it, and the names of its members in order (jsonMemberNames((const Type*)nullptr)), which lets a
// check look at every member of every record. A type with a hand-written pair of the first two is
// coded by them the same way.
#define PLOVRIN_DECLARE_RECORD(Type)                                    \
  void encodeJSON(::plovrin::JSON& out, const Type& value);             \
  ::plovrin::Status decodeJSON(const ::plovrin::JSON& in, Type& value); \
  std::vector<std::string_view> jsonMemberNames(const Type*)

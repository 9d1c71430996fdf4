// The generic JSON codec of records, lists, maps and plain values. Include it only from .cpp
// files: it brings in <nlohmann/json.hpp>.
//
// Describing a record (in the record's namespace, once, in a .cpp):
//
//   PLOVRIN_RECORD(Category,
//                  field("id", &Category::id),
//                  field("description", &Category::description, kOmitEmpty),
//                  field("coverUrl", &Category::coverURL, kNullWhenEmpty),
//                  field("dimensions", &Category::dimensions))
//
// Members are written in the order described. What an empty member (empty text, false, zero,
// an optional without a value, an empty list or map, an absent RawJSON or one holding null, "", [] or {}, a
// null JSON) becomes; an optional that holds a number or a bool is not empty, whatever the value:
//   field(...)                 written as it is: an absent optional as null, a list as [] (never
//                              null), a map as {}
//   field(..., kOmitEmpty)      left out (so is an optional text or list holding "" or []: the
//                              service sends "status": "" for no status)
//   field(..., kNullWhenEmpty)  written as null
//   field(..., kOmitAbsent)     for request bodies: an optional left out only when it has no value,
//                              so that "" can be sent to clear a text
// A plain nested record is never empty; make it std::optional to leave it out or write null. A
// hand-coded type may say when it is empty with a member empty().
//
// Member types: std::string, bool, integers, double, std::optional<T>, std::vector<T>,
// std::map<std::string, T> (written in ascending key order), records, and RawJSON or JSON (kept
// as it came, undecoded; RawJSON keeps the record's header free of the JSON library).
//
// Decoding is lenient where the service is and strict elsewhere:
//   - a number may come as a text holding one ("8.5"); an empty text reads as 0;
//   - an empty list [] reads as an empty map;
//   - null makes an optional, list, map or JSON member empty (a RawJSON keeps the null) and
//     leaves any other member as it was (its default, in a fresh record); absent members are
//     left as they were;
//   - unknown members are ignored;
//   - anything else of the wrong kind is an error naming the member's path
//     ("ratings[2].score: not a number: true").
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "support/record.h"

namespace plovrin {

namespace record_fields {

struct Always {};
struct OmitEmpty {};
struct NullWhenEmpty {};
struct OmitAbsent {};
inline constexpr OmitEmpty kOmitEmpty{};
inline constexpr OmitAbsent kOmitAbsent{};
inline constexpr NullWhenEmpty kNullWhenEmpty{};

template <class R, class M, class Rule>
struct Field {
  std::string_view name;
  M R::*member;
};

template <class R, class M, class Rule = Always>
constexpr Field<R, M, Rule> field(std::string_view name, M R::*member, Rule = {}) {
  return {name, member};
}

}  // namespace record_fields

namespace json_codec {

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

template <class T>
inline constexpr bool kIsVector = false;
template <class T, class A>
inline constexpr bool kIsVector<std::vector<T, A>> = true;

template <class T>
inline constexpr bool kIsStringMap = false;
template <class T, class C, class A>
inline constexpr bool kIsStringMap<std::map<std::string, T, C, A>> = true;

template <class>
inline constexpr bool kUnsupported = false;

// A record described with PLOVRIN_RECORD, or a type with hand-written codec functions.
template <class T>
concept Coded = requires(JSON& out, const T& value, const JSON& in, T& target) {
  encodeJSON(out, value);
  { decodeJSON(in, target) } -> std::same_as<Status>;
};

// Helpers that need no template (record_codec.cpp).
Error problem(std::string what);
Error atMember(const Error& err, std::string_view name);
Error atIndex(const Error& err, std::size_t index);
std::string kindOf(const JSON& value);
const JSON* findMember(const JSON::object_t& object, std::string_view name);
Status readString(const JSON& in, std::string& out);
Status readBool(const JSON& in, bool& out);
Status readDouble(const JSON& in, double& out);
Status readSigned(const JSON& in, std::int64_t& out, std::int64_t min, std::int64_t max);
Status readUnsigned(const JSON& in, std::uint64_t& out, std::uint64_t max);

template <class T>
void encodeValue(JSON& out, const T& value) {
  if constexpr (std::is_same_v<T, JSON>) {
    out = value;
  } else if constexpr (std::is_same_v<T, RawJSON>) {
    out = value.value();
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool>) {
    out = value;
  } else if constexpr (std::is_integral_v<T>) {
    out = value;
  } else if constexpr (std::is_floating_point_v<T>) {
    out = static_cast<double>(value);
  } else if constexpr (kIsOptional<T>) {
    if (value) {
      encodeValue(out, *value);
    } else {
      out = nullptr;
    }
  } else if constexpr (kIsVector<T>) {
    out = JSON::array();
    auto& items = out.get_ref<JSON::array_t&>();
    items.reserve(value.size());
    for (const auto& item : value) encodeValue(items.emplace_back(), item);
  } else if constexpr (kIsStringMap<T>) {
    out = JSON::object();
    auto& members = out.get_ref<JSON::object_t&>();
    // Keys of a std::map are unique and already sorted: append without searching.
    for (const auto& [key, item] : value) encodeValue(members.emplace_back(key, nullptr).second, item);
  } else if constexpr (Coded<T>) {
    encodeJSON(out, value);
  } else {
    static_assert(kUnsupported<T>, "no JSON coding for this type: describe it with PLOVRIN_RECORD");
  }
}

template <class T>
Status decodeValue(const JSON& in, T& out) {
  if constexpr (std::is_same_v<T, JSON>) {
    out = in;
    return ok();
  } else if constexpr (std::is_same_v<T, RawJSON>) {
    out = RawJSON(in);
    return ok();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return readString(in, out);
  } else if constexpr (std::is_same_v<T, bool>) {
    return readBool(in, out);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    std::int64_t number = out;
    PLOVRIN_CHECK(readSigned(in, number, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    out = static_cast<T>(number);
    return ok();
  } else if constexpr (std::is_integral_v<T>) {
    std::uint64_t number = out;
    PLOVRIN_CHECK(readUnsigned(in, number, std::numeric_limits<T>::max()));
    out = static_cast<T>(number);
    return ok();
  } else if constexpr (std::is_floating_point_v<T>) {
    double number = out;
    PLOVRIN_CHECK(readDouble(in, number));
    out = static_cast<T>(number);
    return ok();
  } else if constexpr (kIsOptional<T>) {
    if (in.is_null()) {
      out.reset();
      return ok();
    }
    out.emplace();
    return decodeValue(in, *out);
  } else if constexpr (kIsVector<T>) {
    out.clear();
    if (in.is_null()) return ok();
    if (!in.is_array()) return problem("expected a list, got " + kindOf(in));
    const auto& items = in.get_ref<const JSON::array_t&>();
    out.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (auto status = decodeValue(items[i], out[i]); !status) return atIndex(status.error(), i);
    }
    return ok();
  } else if constexpr (kIsStringMap<T>) {
    out.clear();
    // The service sends an empty map as [].
    if (in.is_null() || (in.is_array() && in.empty())) return ok();
    if (!in.is_object()) return problem("expected an object, got " + kindOf(in));
    for (const auto& [key, item] : in.get_ref<const JSON::object_t&>()) {
      if (auto status = decodeValue(item, out[key]); !status) return atMember(status.error(), key);
    }
    return ok();
  } else if constexpr (Coded<T>) {
    return decodeJSON(in, out);
  } else {
    static_assert(kUnsupported<T>, "no JSON coding for this type: describe it with PLOVRIN_RECORD");
  }
}

template <class T>
bool isEmpty(const T& value) {
  if constexpr (std::is_same_v<T, JSON>) {
    return value.is_null();
  } else if constexpr (std::is_same_v<T, RawJSON>) {
    // Kept as sent, so an empty value may come in any of its forms.
    const JSON& kept = value.value();
    if (kept.is_string()) return kept.get_ref<const std::string&>().empty();
    return kept.is_null() || ((kept.is_array() || kept.is_object()) && kept.empty());
  } else if constexpr (std::is_same_v<T, bool>) {
    return !value;
  } else if constexpr (std::is_arithmetic_v<T>) {
    return value == 0;
  } else if constexpr (kIsOptional<T>) {
    if (!value.has_value()) return true;
    if constexpr (requires {
                    { value->empty() } -> std::convertible_to<bool>;
                  }) {
      return value->empty();
    }
    return false;
  } else if constexpr (requires {
                         { value.empty() } -> std::convertible_to<bool>;
                       }) {
    return value.empty();  // texts, lists, maps, and hand-coded types that say when they are empty
  } else {
    static_assert(kUnsupported<T>, "a plain record is never empty: make the member std::optional");
    return false;
  }
}

template <class R, class M, class Rule>
void encodeField(JSON::object_t& members, const R& record, const record_fields::Field<R, M, Rule>& field) {
  const M& value = record.*field.member;
  if constexpr (std::is_same_v<Rule, record_fields::OmitAbsent>) {
    static_assert(kIsOptional<M>, "omitAbsent is for optional members");
    if (!value.has_value()) return;
  } else if constexpr (!std::is_same_v<Rule, record_fields::Always>) {
    if (isEmpty(value)) {
      if constexpr (std::is_same_v<Rule, record_fields::NullWhenEmpty>) {
        members.emplace_back(std::string(field.name), nullptr);
      }
      return;
    }
  }
  encodeValue(members.emplace_back(std::string(field.name), nullptr).second, value);
}

template <class R, class M, class Rule>
Status decodeField(const JSON::object_t& members, R& record, const record_fields::Field<R, M, Rule>& field) {
  const JSON* member = findMember(members, field.name);
  if (member == nullptr) return ok();
  if (auto status = decodeValue(*member, record.*field.member); !status)
    return atMember(status.error(), field.name);
  return ok();
}

template <class... F>
std::vector<std::string_view> namesOf(const F&... fields) {
  return {fields.name...};
}

template <class R, class... F>
void encodeFields(JSON& out, const R& record, const F&... fields) {
  out = JSON::object();
  auto& members = out.get_ref<JSON::object_t&>();
  members.reserve(sizeof...(F));
  // Member names of a description are unique: append without searching.
  (encodeField(members, record, fields), ...);
}

template <class R, class... F>
Status decodeFields(const JSON& in, R& record, const F&... fields) {
  if (in.is_null()) return ok();
  if (!in.is_object()) return problem("expected an object, got " + kindOf(in));
  const auto& members = in.get_ref<const JSON::object_t&>();
  Status status;
  (void)((status = decodeField(members, record, fields), status.ok()) && ...);
  return status;
}

}  // namespace json_codec

// The JSON of a record, list, map or plain value.
template <class T>
JSON toJSON(const T& value) {
  JSON out;
  json_codec::encodeValue(out, value);
  return out;
}

// Decodes `in` into `out` (see the rules above). On an error, `out` may be partly filled. A value
// nested deeper than kMaxJSONDepth is refused before anything is decoded: a reply need not come
// through parseJSON, and copying or quoting such a value would recurse as deep.
template <class T>
Status fromJSON(const JSON& in, T& out) {
  if (nestedTooDeep(in)) return json_codec::problem(nestedTooDeepError().message());
  return json_codec::decodeValue(in, out);
}

// Decodes `in` into a fresh T.
template <class T>
Result<T> fromJSON(const JSON& in) {
  T out{};
  if (auto status = fromJSON(in, out); !status) return status.error();
  return out;
}

}  // namespace plovrin

// Describes a record: its type and its fields in member order (see above). Use it in the
// record's namespace, after the descriptions of the records it holds.
#define PLOVRIN_RECORD(Type, ...)                                               \
  void encodeJSON(::plovrin::JSON& out, const Type& value) {                    \
    using namespace ::plovrin::record_fields;                                   \
    ::plovrin::json_codec::encodeFields(out, value, __VA_ARGS__);               \
  }                                                                             \
  ::plovrin::Status decodeJSON(const ::plovrin::JSON& in, Type& value) {        \
    using namespace ::plovrin::record_fields;                                   \
    return ::plovrin::json_codec::decodeFields(in, value, __VA_ARGS__);         \
  }                                                                             \
  [[maybe_unused]] std::vector<std::string_view> jsonMemberNames(const Type*) { \
    using namespace ::plovrin::record_fields;                                   \
    return ::plovrin::json_codec::namesOf(__VA_ARGS__);                         \
  }

// Lists as the service sends them: numbered pages with page information (List) and cursor
// pages (CursorPage); the lenient values found in its records (Number, Tally); and the building
// of request paths and list queries.
//
// The typed readers list<T> and cursorList<T> are declared here and defined in list_decode.h,
// which a .cpp that calls them includes (it brings in the record codec):
//   auto got = list<Category>(client, ctx, "categories", query.values(), {"categories", "data"});
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "api/url.h"
#include "support/context.h"
#include "support/json.h"
#include "support/record.h"
#include "support/result.h"

namespace plovrin::api {

class Client;

// Where a numbered list stands (JSON "currentPage", "lastPage", "total").
struct Page {
  int Current = 0;
  int Last = 0;
  int Total = 0;  // items in all pages

  bool HasMore() const { return Current < Last; }
};
PLOVRIN_DECLARE_RECORD(Page);

// One numbered page of records. Items is never absent: a reply without items gives [].
template <class T>
struct List {
  std::vector<T> Items;
  api::Page Page;
};

// One cursor page of records; Next is empty on the last page.
template <class T>
struct CursorPage {
  std::vector<T> Items;
  std::string Next;
};

// What a list request asks for.
struct ListQuery {
  std::string Search;
  std::string Sort;
  std::string Direction;
  int Page = 0;  // 0: the service's first page (not sent)
  Query Filters;

  // Filters, with "direction", "search", "sort" and "page" set from the fields that are given
  // (each replaces a filter of the same key).
  Query values() const;
};

// A number that the service sends either as a JSON number or as a text holding one; null and ""
// read as 0. Written back as a plain JSON number.
struct Number {
  double value = 0;

  Number() = default;
  Number(double v) : value(v) {}  // NOLINT: a Number is used as a double
  operator double() const { return value; }
  bool empty() const { return value == 0; }  // for members left out when empty
  bool operator==(const Number&) const = default;
};
void encodeJSON(JSON& out, const Number& value);
Status decodeJSON(const JSON& in, Number& value);

// Counts by kind. The service sends an empty one as [], which reads as an empty map.
struct Tally : std::map<std::string, int> {
  using std::map<std::string, int>::map;
};
void encodeJSON(JSON& out, const Tally& value);
Status decodeJSON(const JSON& in, Tally& value);

// The parts joined by "/"; parts at odd places (the second, fourth, ...) are ids and are escaped
// as one path segment each: pathOf({"categories", id, "topics"}).
std::string pathOf(std::initializer_list<std::string_view> parts);

// One path segment: letters, digits and "-_.~$&+:=@" stay, every other byte becomes "%XX"; a
// segment of "." or ".." is escaped whole ("%2E", "%2E%2E") so that it stays a segment.
std::string escapePathSegment(std::string_view segment);

// "per_page" when size is above 0 and "cursor" when cursor is non-empty.
Query cursorQuery(int size, const std::string& cursor);

// GET path with the query; the items are the first present of the member names, the page
// information is read from the same reply (either wire form).
template <class T>
Result<List<T>> list(Client& client, const Context& ctx, std::string_view path, const Query& query,
                     const std::vector<std::string>& names);

// An item of a list read as it arrives (eachItem), handed on at once: what it returns stops the
// reading when it is an error, and is then returned as it is.
template <class T>
using EachItem = std::function<Status(T& item)>;

// GET path with the query, read as it arrives (Client::read): each item of the first present of
// names is decoded and handed to `each` before the next is read, and none is kept; the page
// information of the reply is given at the end. The items and the page are those list<T> reads,
// with errors that can come after items were handed on: a reply that breaks off, or whose item does
// not fit, fails after the items before it; and one that holds its items twice (under two of the
// names, or one name twice) fails where list<T> takes the one it prefers.
template <class T>
Result<Page> eachItem(Client& client, const Context& ctx, std::string_view path, const Query& query,
                      const std::vector<std::string>& names, const EachItem<T>& each);

// GET path with the query, read as {"data": [...], "meta": {"nextCursor": ...}}.
template <class T>
Result<CursorPage<T>> cursorList(Client& client, const Context& ctx, std::string_view path,
                                 const Query& query);

}  // namespace plovrin::api

#include "api/lists.h"

#include <string>

#include "api/client.h"
#include "api/list_decode.h"
#include "support/json_stream.h"
#include "support/record_codec.h"

namespace plovrin::api {

PLOVRIN_RECORD(Page, field("currentPage", &Page::Current), field("lastPage", &Page::Last),
               field("total", &Page::Total))

namespace {

const JSON* presentMember(const JSON& object, std::string_view name) {
  auto found = object.find(name);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

Error notAnObject(const JSON& value) {
  return json_codec::problem("expected an object, got " + json_codec::kindOf(value));
}

// A member of the "meta" object, named by its path in errors.
Status readWholeNumber(const JSON& meta, std::string_view name, int& into) {
  const JSON* member = presentMember(meta, name);
  if (member == nullptr) return ok();
  if (auto read = fromJSON(*member, into); !read) {
    return json_codec::atMember(json_codec::atMember(read.error(), name), "meta");
  }
  return ok();
}

Status requireListObject(const JSON& body) {
  if (!body.is_object()) return errorf("expected a JSON object, got {}", body.type_name());
  return ok();
}

// "pagination" wins over "meta"; with neither the page stays all zeros.
Status readPageInfo(const JSON& body, Page& page) {
  if (const JSON* pagination = presentMember(body, "pagination")) {
    if (auto read = fromJSON(*pagination, page); !read)
      return json_codec::atMember(read.error(), "pagination");
    return ok();
  }
  if (const JSON* meta = presentMember(body, "meta")) {
    // The "meta" form spells the same page information in snake case.
    if (!meta->is_object()) return json_codec::atMember(notAnObject(*meta), "meta");
    Page read;
    PLOVRIN_CHECK(readWholeNumber(*meta, "current_page", read.Current));
    PLOVRIN_CHECK(readWholeNumber(*meta, "last_page", read.Last));
    PLOVRIN_CHECK(readWholeNumber(*meta, "total", read.Total));
    page = read;
  }
  return ok();
}

bool keptInPathSegment(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-':
    case '_':
    case '.':
    case '~':
    case '$':
    case '&':
    case '+':
    case ':':
    case '=':
    case '@':
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- Lenient values ----

void encodeJSON(JSON& out, const Number& value) { out = value.value; }

Status decodeJSON(const JSON& in, Number& value) {
  // null, and a text "null" as a quoted null, read as 0; the codec's reading of plain numbers
  // does the rest (texts holding a number, "" as 0, "not a number: ..." otherwise).
  if (in.is_null() || (in.is_string() && in.get_ref<const std::string&>() == "null")) {
    value = 0;
    return ok();
  }
  value = 0;
  return json_codec::readDouble(in, value.value);
}

void encodeJSON(JSON& out, const Tally& value) {
  out = toJSON(static_cast<const std::map<std::string, int>&>(value));
}

Status decodeJSON(const JSON& in, Tally& value) {
  // The codec of maps already reads [] as an empty map.
  return fromJSON(in, static_cast<std::map<std::string, int>&>(value));
}

// ---- Paths and queries ----

std::string escapePathSegment(std::string_view segment) {
  // "." and ".." are kept in any other segment, but alone they would name this folder or its
  // parent, and an id of ".." would turn "notes/.." into the topic itself.
  if (segment == ".") return "%2E";
  if (segment == "..") return "%2E%2E";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(segment.size());
  for (unsigned char c : segment) {
    if (keptInPathSegment(c)) {
      escaped += static_cast<char>(c);
    } else {
      escaped += '%';
      escaped += kHex[c >> 4];
      escaped += kHex[c & 0x0F];
    }
  }
  return escaped;
}

std::string pathOf(std::initializer_list<std::string_view> parts) {
  std::string path;
  std::size_t place = 0;
  for (std::string_view part : parts) {
    if (place > 0) path += '/';
    if (place % 2 == 1) {
      path += escapePathSegment(part);
    } else {
      path += part;
    }
    ++place;
  }
  return path;
}

Query ListQuery::values() const {
  Query query = Filters;
  if (!Direction.empty()) query["direction"] = {Direction};
  if (!Search.empty()) query["search"] = {Search};
  if (!Sort.empty()) query["sort"] = {Sort};
  if (Page > 0) query["page"] = {std::to_string(Page)};
  return query;
}

Query cursorQuery(int size, const std::string& cursor) {
  Query query;
  if (size > 0) query["per_page"] = {std::to_string(size)};
  if (!cursor.empty()) query["cursor"] = {cursor};
  return query;
}

// ---- Reading lists ----

namespace {

// Reads a list reply as it arrives: the items of the first present of the names one by one, and the
// members that hold the page information whole.
class ListItemsReader : public ReplyReader, public JSONMemberHandler {
 public:
  ListItemsReader(const std::vector<std::string>& names, const ItemTaker& taker)
      : names_(names), taker_(taker), present_(names.size()), stream_(*this) {}

  const Page& page() const { return page_; }

  void start(int status) override { status_ = status; }
  Status read(std::string_view bytes) override { return told(stream_.feed(bytes)); }
  Status end() override {
    PLOVRIN_CHECK(told(stream_.finish()));
    return told(settle());
  }

  // The first list to come goes item by item, unless a name preferred to its own came before it (that
  // member is then the one taken, whole, as list<T> takes it).
  bool itemsOf(std::string_view name) override {
    const std::size_t rank = rankOf(name);
    if (rank == names_.size() || streamed_) return false;
    for (std::size_t better = 0; better < rank; ++better) {
      if (present_[better]) return false;
    }
    return true;
  }

  Status member(const std::string& name, JSON&& value) override {
    if (name == "pagination" || name == "meta") {
      pageInfo_[name] = std::move(value);
      return ok();
    }
    const std::size_t rank = rankOf(name);
    if (rank == names_.size()) return ok();
    if (streamed_) {
      // Read list<T>'s way, this member would replace the items already handed on, or be taken
      // before them.
      if (rank == *streamed_ || (rank < *streamed_ && !value.is_null())) {
        return errorf("the reply holds its items twice (\"{}\" again after \"{}\")", name,
                      names_[*streamed_]);
      }
      return ok();
    }
    // As in an object read whole, a member given twice has its last value, and null is no value.
    if (value.is_null()) {
      present_[rank].reset();
    } else {
      present_[rank] = std::move(value);
    }
    return ok();
  }

  Status itemsStart(const std::string& name) override {
    streamed_ = rankOf(name);
    present_[*streamed_].reset();
    return ok();
  }
  Status item(JSON&& value) override { return take(value, names_[*streamed_]); }
  Status itemsEnd() override { return ok(); }

 private:
  std::size_t rankOf(std::string_view name) const {
    for (std::size_t rank = 0; rank < names_.size(); ++rank) {
      if (names_[rank] == name) return rank;
    }
    return names_.size();
  }

  // An error of the reply is told as one that does not fit; the caller's own comes back as it is.
  Status told(Status status) const {
    if (status.ok()) return status;
    if (handFailure_) return *handFailure_;
    return unexpectedReply(status_, status.error());
  }

  Status take(const JSON& value, const std::string& name) {
    if (auto decoded = taker_.decode(value); !decoded) {
      return json_codec::atMember(json_codec::atIndex(decoded.error(), index_), name);
    }
    ++index_;
    if (auto handed = taker_.hand(); !handed) {
      handFailure_ = handed.error();
      return handed;
    }
    return ok();
  }

  // What is left once the reply is whole: the items of a list that was read whole, and the page.
  Status settle() {
    if (!streamed_) {
      for (std::size_t rank = 0; rank < names_.size(); ++rank) {
        if (!present_[rank]) continue;
        const JSON& items = *present_[rank];
        if (!items.is_array()) {
          return json_codec::atMember(
              json_codec::problem("expected a list, got " + json_codec::kindOf(items)), names_[rank]);
        }
        for (const JSON& value : items.get_ref<const JSON::array_t&>())
          PLOVRIN_CHECK(take(value, names_[rank]));
        break;
      }
    }
    return readPageInfo(pageInfo_, page_);
  }

  const std::vector<std::string>& names_;
  const ItemTaker& taker_;
  std::vector<std::optional<JSON>> present_;  // the names' members read whole, by rank
  std::optional<std::size_t> streamed_;       // the rank of the member read item by item
  std::size_t index_ = 0;
  JSON pageInfo_ = JSON::object();
  Page page_;
  int status_ = 200;
  std::optional<Error> handFailure_;
  JSONObjectStream stream_;
};

}  // namespace

Result<Page> readListItems(Client& client, const Context& ctx, std::string_view path, const Query& query,
                           const std::vector<std::string>& names, const ItemTaker& taker) {
  ListItemsReader reader(names, taker);
  PLOVRIN_CHECK(client.read(ctx, path, query, reader));
  return reader.page();
}

Status readListReply(Client& client, const Context& ctx, std::string_view path, const Query& query,
                     const std::vector<std::string>& names, const Decoder& items, Page& page) {
  PLOVRIN_TRY(auto response, client.Do(ctx, "GET", path, query));
  // One parse of the body serves both the items and the page information.
  return response.Decode([&](const JSON& body) -> Status {
    PLOVRIN_CHECK(requireListObject(body));
    for (const auto& name : names) {
      if (const JSON* member = presentMember(body, name)) {
        if (auto read = items(*member); !read) return json_codec::atMember(read.error(), name);
        break;
      }
    }
    return readPageInfo(body, page);
  });
}

Status readCursorReply(Client& client, const Context& ctx, std::string_view path, const Query& query,
                       const Decoder& items, std::string& next) {
  return client.get(ctx, path, query, [&](const JSON& body) -> Status {
    PLOVRIN_CHECK(requireListObject(body));
    if (const JSON* data = presentMember(body, "data")) {
      if (auto read = items(*data); !read) return json_codec::atMember(read.error(), "data");
    }
    next.clear();
    if (const JSON* meta = presentMember(body, "meta")) {
      std::optional<std::string> cursor;
      if (meta->is_object()) {
        if (const JSON* found = presentMember(*meta, "nextCursor")) {
          if (auto read = fromJSON(*found, cursor); !read) {
            return json_codec::atMember(json_codec::atMember(read.error(), "nextCursor"), "meta");
          }
        }
      } else {
        return json_codec::atMember(
            json_codec::problem("expected an object, got " + json_codec::kindOf(*meta)), "meta");
      }
      if (cursor) next = std::move(*cursor);
    }
    return ok();
  });
}

}  // namespace plovrin::api

/*
 * Turns the collection operations into client calls: it builds a path with escaped ids, picks the
 * method and body, and leaves the reply to the client or to the shared list and change helpers. A
 * collection with its topics can be read in two ways: CollectionTopics decodes the whole body,
 * while EachCollectionTopic feeds a CollectionTopicsReader that hands topics on during the read.
 * The reader's callbacks share the members kept so far, and the collection must reach `head`
 * before a topic reaches `each`.
 */
#include "api/collections.h"

#include <utility>

#include "api/list_decode.h"
#include "api/record_reply.h"
#include "support/json_stream.h"

namespace plovrin::api {

namespace {

// The id stays one segment whatever it holds: "best of/2024" gives collections/best%20of%2F2024.
// Callers append fixed suffixes such as "/topics/order" after the escaping.
std::string collectionPath(const std::string& collectionID) { return pathOf({"collections", collectionID}); }

// The first of the members that is present and not null, or nullptr.
const JSON* firstMember(const JSON& object, std::initializer_list<const char*> names) {
  // The order of the names is the order of preference: with {"collection", "data"}, a null
  // collection falls through to data. The pointer returned points into the object and is valid no
  // longer than it.
  for (const char* name : names) {
    auto found = object.find(name);
    if (found != object.end() && !found->is_null()) return &*found;
  }
  return nullptr;
}

// Reads a collection's reply as it arrives: its topics beside it go on one by one once the collection
// is known; anything else is read whole.
class CollectionTopicsReader : public ReplyReader, public JSONMemberHandler {
 public:
  // Both functions are held by reference, so they must outlive the reader.
  CollectionTopicsReader(const std::function<Status(const CollectionDetail&)>& head,
                         const EachItem<Topic>& each)
      : head_(head), each_(each), stream_(*this) {}

  void start(int status) override { status_ = status; }
  Status read(std::string_view bytes) override { return told(stream_.feed(bytes)); }
  Status end() override {
    // Checked before handWhole(), so that a fault found at the end of the body fails the call
    // before a gathered collection is handed on. Once streaming has begun, the collection and its
    // topics have already gone out and nothing is left to do.
    PLOVRIN_CHECK(told(stream_.finish()));
    if (streaming_) return ok();
    return told(handWhole());
  }

  // The topics beside the collection go one by one once the collection is in.
  bool itemsOf(std::string_view name) override {
    // Topics that come before any collection are refused here, so they land in member() and wait
    // in topics_. A second "topics" after streaming has begun goes there too, and fails.
    return name == "topics" && !streaming_ && (collection_ || data_);
  }

  Status member(const std::string& name, JSON&& value) override {
    // Picks the slot by name; a member with another name is dropped, even after the topics.
    std::optional<JSON>* kept = name == "collection" ? &collection_
                                : name == "data"     ? &data_
                                : name == "topics"   ? &topics_
                                                     : nullptr;
    if (!kept) return ok();
    if (streaming_) {
      // Read whole, this member would change the collection or the topics already handed on.
      const bool harmless = (name == "data" && headFrom_ == "collection") ||
                            (name == "collection" && headFrom_ == "data" && value.is_null());
      // After {"data": {...}, "topics": [...]}, a later "collection" with a value would have won
      // over data, so it is an error, while a null one changes nothing. After a head from
      // "collection", a later "data" would have lost anyway.
      if (harmless) return ok();
      return errorf("the reply holds \"{}\" again after the topics", name);
    }
    // As in an object read whole, a member given twice has its last value, and null is no value.
    if (value.is_null()) {
      kept->reset();
    } else {
      *kept = std::move(value);
    }
    return ok();
  }

  Status itemsStart(const std::string&) override {
    streaming_ = true;
    // Topics gathered earlier give way to this list, since the last value of a repeated member
    // counts: in {"topics": [a], "data": {...}, "topics": [b]} only b is handed on.
    topics_.reset();
    // Must make the same choice as the decoding below, because member() judges late members by it.
    // itemsOf() let the topics through only with one of the two present, so data_ holds a value
    // when collection_ does not.
    headFrom_ = collection_ ? "collection" : "data";
    CollectionDetail detail;
    PLOVRIN_CHECK(plovrin::fromJSON(collection_ ? *collection_ : *data_, detail));
    // Topics inside the collection lose to those now arriving, and `head` is promised a collection
    // without topics.
    detail.Topics.clear();
    return hand(head_(detail));
  }

  Status item(JSON&& value) override {
    // Reset first, so that a member missing from this item does not keep the value of the topic
    // before. `each` sees this same object every time and must copy what it wants to keep.
    topic_ = Topic{};
    if (auto decoded = json_codec::decodeValue(value, topic_); !decoded) {
      // The index counts from 0, so a fault in the third topic is placed at 2.
      return wrap("topics: ", json_codec::atIndex(decoded.error(), index_));
    }
    ++index_;
    return hand(each_(topic_));
  }

  Status itemsEnd() override { return ok(); }

 private:
  // As CollectionTopics reads it: the topics beside the collection win over those inside it.
  Status handWhole() {
    // With neither a collection nor data, the detail stays at its defaults and `head` is still
    // called with it.
    CollectionDetail detail;
    if (const std::optional<JSON>& collection = collection_ ? collection_ : data_) {
      PLOVRIN_CHECK(plovrin::fromJSON(*collection, detail));
    }
    if (topics_) {
      if (auto status = plovrin::fromJSON(*topics_, detail.Topics); !status)
        return wrap("topics: ", status.error());
    }
    // The topics are taken out first so that `head` gets the collection without them. An error
    // from `head` stops before the first topic, and one from `each` skips the rest.
    std::vector<Topic> topics = std::move(detail.Topics);
    detail.Topics.clear();
    PLOVRIN_CHECK(hand(head_(detail)));
    for (Topic& topic : topics) PLOVRIN_CHECK(hand(each_(topic)));
    return ok();
  }

  Status hand(Status handed) {
    // Remembers that the failure came from the caller's function. The error travels back through
    // the stream like a decoding error, and told() could not tell them apart otherwise.
    if (!handed) handFailure_ = handed.error();
    return handed;
  }

  // An error of the reply is told as one that does not fit; the caller's own comes back as it is.
  Status told(Status status) const {
    if (status.ok()) return status;
    // The stored error is returned rather than the status, so the caller gets its own error
    // whatever the stream did with it on the way.
    if (handFailure_) return *handFailure_;
    return unexpectedReply(status_, status.error());
  }

  const std::function<Status(const CollectionDetail&)>& head_;
  const EachItem<Topic>& each_;
  std::optional<JSON> collection_;  // the members read whole, when present and not null
  std::optional<JSON> data_;
  std::optional<JSON> topics_;
  // Set by itemsStart() and not cleared again: from then on the collection has been chosen and may
  // no longer change.
  bool streaming_ = false;
  std::string headFrom_;  // the member the collection handed on came from
  Topic topic_;
  std::size_t index_ = 0;
  int status_ = 200;
  std::optional<Error> handFailure_;
  // Declared last, so the members its callbacks use are built before the stream receives the
  // reader and destroyed after it.
  JSONObjectStream stream_;
};

}  // namespace

Status EachCollectionTopic(Client& client, const Context& ctx, const std::string& collectionID,
                           const std::function<Status(const CollectionDetail&)>& head,
                           const EachItem<Topic>& each) {
  CollectionTopicsReader reader(head, each);
  PLOVRIN_CHECK(client.read(ctx, collectionPath(collectionID), {}, reader));
  return ok();
}

Result<List<Collection>> Collections(Client& client, const Context& ctx, const ListQuery& query) {
  // The names are in order of preference: a reply with both members gives the items of
  // "collections".
  return list<Collection>(client, ctx, "collections", query.values(), {"collections", "data"});
}

Result<List<Collection>> SpaceCollections(Client& client, const Context& ctx, const std::string& spaceID,
                                          const ListQuery& query) {
  return list<Collection>(client, ctx, pathOf({"spaces", spaceID, "collections"}), query.values(),
                          {"collections", "data"});
}

Result<CollectionDetail> CollectionTopics(Client& client, const Context& ctx,
                                          const std::string& collectionID) {
  PLOVRIN_TRY(auto response, client.Do(ctx, "GET", collectionPath(collectionID)));
  CollectionDetail detail;
  // The service sends the topics either inside the collection or beside it; the ones beside it
  // win. The body is read once for both.
  PLOVRIN_CHECK(response.Decode([&detail](const JSON& body) -> Status {
    // Without this check, an array such as [] would not be reported for what it is.
    if (!body.is_object()) return errorf("expected a JSON object, got {}", body.type_name());
    if (const JSON* collection = firstMember(body, {"collection", "data"})) {
      // Must come before the topics are read: it may fill detail.Topics from inside the
      // collection, and the list beside it then replaces them.
      PLOVRIN_CHECK(plovrin::fromJSON(*collection, detail));
    }
    if (const JSON* topics = firstMember(body, {"topics"})) {
      if (auto status = plovrin::fromJSON(*topics, detail.Topics); !status)
        return wrap("topics: ", status.error());
    }
    return ok();
  }));
  return detail;
}

Result<Form> CollectionForm(Client& client, const Context& ctx, const std::string& collectionID,
                            const std::string& spaceID) {
  if (!collectionID.empty()) return client.form(ctx, pathOf({"collections", collectionID, "edit"}));
  Query query;
  // The value goes in unescaped and is encoded with the query: "our space&co" is sent as
  // space=our+space%26co.
  if (!spaceID.empty()) query["space"] = {spaceID};
  return client.form(ctx, "collections/create", query);
}

Result<Changed<CollectionDetail>> SaveCollection(Client& client, const Context& ctx,
                                                 const std::string& collectionID, const std::string& spaceID,
                                                 const Form& form) {
  // The defaults are those of a new collection outside any space. A collection id is tested first,
  // so a space id given with it has no effect.
  std::string method = "POST";
  std::string path = "collections";
  if (!collectionID.empty()) {
    method = "PUT";
    path = collectionPath(collectionID);
  } else if (!spaceID.empty()) {
    path = pathOf({"spaces", spaceID, "collections"});
  }
  // Here "data" is preferred to "collection", the reverse of the order used when reading a
  // collection.
  return changeInto<CollectionDetail>(client, ctx, method, path, plovrin::toJSON(form),
                                      {"data", "collection"});
}

Result<Outcome> DeleteCollection(Client& client, const Context& ctx, const std::string& collectionID) {
  return client.change(ctx, "DELETE", collectionPath(collectionID));
}

Result<std::string> AddToCollection(Client& client, const Context& ctx, const std::string& collectionID,
                                    const std::string& topicID) {
  // The topic id travels in the body and is not escaped: "t/1" stays as it is, while
  // RemoveFromCollection sends it as the segment t%2F1.
  PLOVRIN_TRY(auto outcome, client.change(ctx, "POST", pathOf({"collections", collectionID, "topics"}),
                                          JSON{{"topic_id", topicID}}));
  // The move is written out because a member of a local is not moved from by a plain return.
  return std::move(outcome.Message);
}

Result<Outcome> RemoveFromCollection(Client& client, const Context& ctx, const std::string& collectionID,
                                     const std::string& topicID) {
  return client.change(ctx, "DELETE", pathOf({"collections", collectionID, "topics", topicID}));
}

Result<Outcome> ReorderCollection(Client& client, const Context& ctx, const std::string& collectionID,
                                  const std::vector<std::string>& topicIDs) {
  // The array order is the new order of the topics; an empty vector still sends "topic_ids" as [].
  return client.change(ctx, "PUT", collectionPath(collectionID) + "/topics/order",
                       JSON{{"topic_ids", topicIDs}});
}

Result<Outcome> SetTiers(Client& client, const Context& ctx, const std::string& collectionID,
                         const std::vector<Tier>& tiers) {
  return client.change(ctx, "PUT", pathOf({"collections", collectionID, "tiers"}),
                       JSON{{"tiers", plovrin::toJSON(tiers)}});
}

Result<Outcome> AssignTiers(Client& client, const Context& ctx, const std::string& collectionID,
                            const std::vector<TierAssignment>& assignments) {
  // An assignment without a tier key is sent with "tier_key": null, which takes the topic out of
  // its tier.
  return client.change(ctx, "PUT", collectionPath(collectionID) + "/tiers/assignments",
                       JSON{{"assignments", plovrin::toJSON(assignments)}});
}

Result<Outcome> SeedTiers(Client& client, const Context& ctx, const std::string& collectionID) {
  return client.change(ctx, "POST", collectionPath(collectionID) + "/tiers/seed");
}

}  // namespace plovrin::api

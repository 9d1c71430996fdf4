// Collections: the caller's list and a space's, one collection with its tiers and topics, the
// create and edit forms and the saving of a form, and deletion to the trash.
#include <fmt/format.h>

#include <algorithm>

#include "sandbox/collections/collection_contents.h"
#include "sandbox/collections/collection_form.h"
#include "sandbox/library_upkeep/trash.h"
#include "sandbox/routes.h"
#include "sandbox/server/fields.h"
#include "sandbox/server/paging.h"
#include "sandbox/store/ids.h"
#include "sandbox/store/records.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// Answers the HTTP calls that list, show, create, change and delete collections, and ties them to
// their routes at the end. Handlers that name a space or a collection in their path first look it
// up as the caller sees it; those that fetch the edit form, save changes or delete then check the
// right to change before going further. Both saves read the form, write the row and pass its id to
// savedCollection, which reads the row again and replies through the same collectionView as the
// detail page. The list and the detail build their common keys in one place, so a key added there
// shows up in both.
JSON collectionItemJSON(const CollectionRow& collection, size_t topicsCount) {
  return JSON{{"id", collection.pid},
              {"name", collection.name},
              {"topicsCount", topicsCount},
              {"isSmart", collection.isSmart},
              {"visibility", collection.visibility}};
}

// A topic of the collection as lists give topics, with its place in the tiers when it has one.
JSON collectionTopicJSON(const CollectionEntry& entry) {
  const LibraryTopic& topic = entry.topic;
  // The rating goes out on the topic's own scale, with the bounds a client needs to read it: 85
  // with scaleMin 0 and scaleMax 100, not 8.5. An unrated topic has a null rating, and an empty
  // status becomes null too.
  JSON json{{"id", topic.pid},
            {"name", topic.name},
            {"categoryId", topic.categoryPid},
            {"categoryName", topic.categoryName},
            {"rating", topic.score ? scoreJSON(*topic.score) : JSON(nullptr)},
            {"scaleMin", topic.scale.min},
            {"scaleMax", topic.scale.max},
            {"status", topic.status.empty() ? JSON(nullptr) : JSON(topic.status)}};
  // A topic outside the tiers gets neither key, not null ones, so clients test for the key's
  // presence.
  if (entry.tierKey) {
    json["tierKey"] = *entry.tierKey;
    json["tierSorting"] = entry.tierPosition;
  }
  return json;
}

// The two halves stay apart because showCollection sends the topics beside the collection, while
// savedCollection puts them inside it.
struct CollectionView {
  JSON collection;  // the detail without its topics
  JSON topics;
};

Result<CollectionView> collectionView(const Call& call, const CollectionRow& collection) {
  PLOVRIN_TRY(auto entries, collectionContents(call, collection));
  PLOVRIN_TRY(auto tiers, tiersOf(call.db, collection.id));
  // The count comes from the entries just read, so it agrees with the topics sent in the same
  // reply.
  JSON json = collectionItemJSON(collection, entries.size());
  json["description"] = optionalText(collection.description);
  json["color"] = optionalText(collection.color);
  json["sortModeValue"] = collection.sortMode;
  json["defaultView"] = collection.layout;
  // A hand-picked collection has no "rules" key in its detail at all.
  if (collection.isSmart) json["rules"] = rulesJSON(storedRules(collection.rules));
  // Set to an array up front, so that a collection without tiers sends [] and not null.
  json["tiers"] = JSON::array();
  for (const auto& tier : tiers) {
    json["tiers"].push_back(JSON{{"key", tier.key}, {"label", tier.label}, {"color", tier.color}});
  }
  JSON topics = JSON::array();
  for (const auto& entry : entries) topics.push_back(collectionTopicJSON(entry));
  return CollectionView{std::move(json), std::move(topics)};
}

// One row of the list with its sort values beside the finished JSON. The name here is the sort
// key, not the name shown.
struct ListedCollection {
  JSON json;
  std::string name;
  int64_t id;
  int64_t createdAt;
  int64_t updatedAt;
  size_t topicsCount;
  std::string visibility;
};

// Lists the caller's own collections when spaceID is empty, else those of that space. Paging comes
// last, since filter, total and order concern the whole list.
Result<Reply> listCollections(const Call& call, std::optional<int64_t> spaceID) {
  PLOVRIN_TRY(auto page, pageRequest(call));
  // Each sort named here except "name" has its own branch in the comparison below. One added here
  // without a branch there would order by name.
  PLOVRIN_TRY(
      auto order,
      listOrder(
          call,
          {{"name", false}, {"updated", true}, {"recent", true}, {"topics", true}, {"visibility", false}}));
  PLOVRIN_TRY(auto collections, collectionsIn(call, spaceID));
  std::string search = searchOf(call);
  std::vector<ListedCollection> listed;
  for (const auto& collection : collections) {
    // Filtering first spares the count for collections that the search drops.
    if (!containsIgnoringCase(collection.name, search)) continue;
    // Counted for each match, also those off the page, because sorting by topics needs all the
    // counts before the page is cut.
    PLOVRIN_TRY(auto count, contentsCount(call, collection));
    listed.push_back(ListedCollection{collectionItemJSON(collection, count), sortKey(collection.name),
                                      collection.id, collection.createdAt, collection.updatedAt, count,
                                      collection.visibility});
  }
  // Each branch falls back on the id, so that equal values still have one fixed order and pages
  // neither repeat nor skip a collection.
  auto before = [&](const ListedCollection& a, const ListedCollection& b) {
    if (order.sort == "recent") return std::tie(a.createdAt, a.id) < std::tie(b.createdAt, b.id);
    if (order.sort == "updated") return std::tie(a.updatedAt, a.id) < std::tie(b.updatedAt, b.id);
    if (order.sort == "topics") return std::tie(a.topicsCount, a.id) < std::tie(b.topicsCount, b.id);
    if (order.sort == "visibility") return std::tie(a.visibility, a.id) < std::tie(b.visibility, b.id);
    return std::tie(a.name, a.id) < std::tie(b.name, b.id);
  };
  std::stable_sort(listed.begin(), listed.end(), [&](const ListedCollection& a, const ListedCollection& b) {
    // Descending swaps the arguments instead of negating the result: a negated "before" would hold
    // for an element against itself, which the sort does not allow. The ids turn round too, so of
    // two collections with 3 topics the one with the higher id comes first.
    return order.descending ? before(b, a) : before(a, b);
  });
  // Taken before the list is moved into pageOf, and it counts all matches, not those of the page.
  size_t total = listed.size();
  JSON items = JSON::array();
  for (auto& item : pageOf(std::move(listed), page)) items.push_back(std::move(item.json));
  return jsonReply(JSON{{"data", std::move(items)}, {"pagination", pagination(page, total)}});
}

Result<Reply> ownCollections(Call& call) { return listCollections(call, std::nullopt); }

Result<Reply> spaceCollections(Call& call) {
  PLOVRIN_TRY(auto space, visibleSpace(call, call.param("space")));
  return listCollections(call, space.id);
}

Result<Reply> showCollection(Call& call) {
  PLOVRIN_TRY(auto collection, visibleCollection(call, call.param("collection")));
  PLOVRIN_TRY(auto view, collectionView(call, collection));
  return jsonReply(JSON{{"collection", std::move(view.collection)}, {"topics", std::move(view.topics)}});
}

Result<Reply> newCollectionFormReply(Call& call) {
  std::optional<std::string> spacePid;
  // A missing and an empty "space" both mean a form for a collection of the caller's own.
  if (auto space = call.queryValue("space"); space && !space->empty()) {
    PLOVRIN_TRY(auto found, visibleSpace(call, *space));
    spacePid = found.pid;
  }
  return jsonReply(JSON{{"form", newCollectionForm(spacePid)}});
}

Result<Reply> editCollectionFormReply(Call& call) {
  PLOVRIN_TRY(auto collection, visibleCollection(call, call.param("collection")));
  // Seeing a collection is not enough to get its edit form: a member who may look at a space's
  // collection is still refused here.
  PLOVRIN_CHECK(mayChangeCollection(call, collection));
  return jsonReply(JSON{{"form", collectionForm(collection)}});
}

// Reads the row back after the write, so the reply shows what was stored, not what was sent. The
// detour over the pid is there because visibleCollection looks collections up by pid.
Result<Reply> savedCollection(const Call& call, int64_t id, const std::string& message, int status) {
  PLOVRIN_TRY(auto row, call.db.one("SELECT pid FROM collections WHERE id = ?", {id}));
  // The query can succeed and find no row, so this case is checked apart from a failed one.
  if (!row) return errorf("collection {} is gone", id);
  PLOVRIN_TRY(auto collection, visibleCollection(call, row->text("pid")));
  PLOVRIN_TRY(auto view, collectionView(call, collection));
  view.collection["topics"] = std::move(view.topics);
  return jsonReply(JSON{{"message", message}, {"data", std::move(view.collection)}}, status);
}

// The space a new collection goes to: the route's, or the form's "space_id" on the plain route.
// A form that names another space than its route is refused rather than guessed at.
Result<std::optional<SpaceRow>> spaceOfNewCollection(const Call& call, std::optional<SpaceRow> routeSpace) {
  Problems problems;
  Fields fields(call.body, problems);
  std::string named = trimmed(fields.text("space_id").value_or(""));
  // Stops on a "space_id" that is not text; otherwise it would pass for an empty one and the
  // collection would land on the route's space or among the caller's own.
  PLOVRIN_CHECK(problems.status());
  if (named.empty()) return routeSpace;
  if (routeSpace) {
    if (named != routeSpace->pid) {
      return fieldError("space_id", fmt::format("The form is for space {}, not {}.", named, routeSpace->pid));
    }
    return routeSpace;
  }
  auto space = visibleSpace(call, named);
  // The space was named in the form, so a refusal is reported on that field. Other errors, such as
  // a failed query, pass on unchanged.
  if (!space) {
    if (errorAs<Refusal>(space.error())) {
      return fieldError("space_id", fmt::format("There is no space {} that you belong to.", named));
    }
    return space.error();
  }
  return std::optional<SpaceRow>(*space);
}

Result<Reply> createCollection(Call& call, std::optional<SpaceRow> routeSpace) {
  PLOVRIN_TRY(auto space, spaceOfNewCollection(call, std::move(routeSpace)));
  std::optional<int64_t> spaceID = space ? std::optional<int64_t>(space->id) : std::nullopt;
  // The library is that of the space or of the caller, never both, so rules cannot name a category
  // from the other side.
  PLOVRIN_TRY(auto library, categoriesIn(call, spaceID));
  // The allowed words depend on where the collection lives: "space_members" is refused on an own
  // collection, "private" on a space's.
  const Words& visibilities = space ? kSpaceVisibilities : kOwnVisibilities;
  PLOVRIN_TRY(auto input, readCollectionForm(call.body, std::nullopt, visibilities, library));
  PLOVRIN_TRY(auto pid, newPublicID(call.db, "collections", input.name));
  PLOVRIN_TRY(auto id, call.db.insert("INSERT INTO collections (pid, owner_id, space_id, name, description, "
                                      "color, visibility, is_smart, rules, sort_mode, layout, created_at, "
                                      "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                      {pid, call.me().id, spaceID, input.name, input.description, input.color,
                                       input.visibility, input.isSmart, rulesJSON(input.rules).dump(),
                                       input.sortMode, input.layout, call.now, call.now}));
  return savedCollection(call, id, "Collection created.", 201);
}

Result<Reply> createOwnCollection(Call& call) { return createCollection(call, std::nullopt); }

Result<Reply> createSpaceCollection(Call& call) {
  PLOVRIN_TRY(auto space, visibleSpace(call, call.param("space")));
  return createCollection(call, space);
}

// A smart collection made hand-picked keeps what its rules had brought in, in the same order.
Status keepRuleFilledTopics(const Call& call, const CollectionRow& collection) {
  // The UPDATE reaches only rows that already exist in collection_topics, so it has to come after
  // keepPlaces.
  PLOVRIN_CHECK(keepPlaces(call, collection));
  return call.db.exec("UPDATE collection_topics SET by_hand = 1 WHERE collection_id = ?", {collection.id});
}

Result<Reply> updateCollection(Call& call) {
  PLOVRIN_TRY(auto collection, visibleCollection(call, call.param("collection")));
  PLOVRIN_CHECK(mayChangeCollection(call, collection));
  PLOVRIN_TRY(auto library, libraryOf(call, collection));
  const Words& visibilities = collection.spaceID ? kSpaceVisibilities : kOwnVisibilities;
  // The stored collection is passed along, so that a category already in its rules stays
  // acceptable after it has gone to the trash.
  PLOVRIN_TRY(auto input, readCollectionForm(call.body, collection, visibilities, library));
  // Has to run before the UPDATE and with the old row, while the rules that chose the topics are
  // still at hand. The new form may carry other rules.
  if (collection.isSmart && !input.isSmart) PLOVRIN_CHECK(keepRuleFilledTopics(call, collection));
  PLOVRIN_CHECK(
      call.db.exec("UPDATE collections SET name = ?, description = ?, color = ?, visibility = ?, "
                   "is_smart = ?, rules = ?, sort_mode = ?, layout = ?, updated_at = ? WHERE id = ?",
                   {input.name, input.description, input.color, input.visibility, input.isSmart,
                    rulesJSON(input.rules).dump(), input.sortMode, input.layout, call.now, collection.id}));
  return savedCollection(call, collection.id, "Collection saved.", 200);
}

Result<Reply> deleteCollection(Call& call) {
  PLOVRIN_TRY(auto collection, visibleCollection(call, call.param("collection")));
  PLOVRIN_CHECK(mayChangeCollection(call, collection));
  // The trash id goes into the reply, where the client finds it in a header.
  PLOVRIN_TRY(auto trashID, moveToTrash(call, TrashKind::collection, collection.id, collection.name));
  return trashedReply(fmt::format("{} is in the trash; its topics stay where they are.", collection.name),
                      trashID);
}

}  // namespace

// Signing in is all that the router is told to ask for; rights on a given collection are decided
// in the handlers. The literal "create" path also fits the {collection} pattern and is added ahead
// of it; keep that order unless the router is known to prefer literal paths.
void addCollectionRoutes(Router& router) {
  router.add("GET", "/v1/collections", Access::signedIn, ownCollections);
  router.add("POST", "/v1/collections", Access::signedIn, createOwnCollection);
  router.add("GET", "/v1/collections/create", Access::signedIn, newCollectionFormReply);
  router.add("GET", "/v1/collections/{collection}", Access::signedIn, showCollection);
  router.add("GET", "/v1/collections/{collection}/edit", Access::signedIn, editCollectionFormReply);
  router.add("PUT", "/v1/collections/{collection}", Access::signedIn, updateCollection);
  router.add("DELETE", "/v1/collections/{collection}", Access::signedIn, deleteCollection);
  router.add("GET", "/v1/spaces/{space}/collections", Access::signedIn, spaceCollections);
  router.add("POST", "/v1/spaces/{space}/collections", Access::signedIn, createSpaceCollection);
}

}  // namespace plovrin::sandbox

/*
 * Turns calls about categories, topics and ratings into requests to the service, and the replies
 * into records. Adding, saving and moving a topic all end in a wireTopic that is converted to a
 * TopicDetail and paired with the Outcome; saved ratings go through ratingReply in the same way. A
 * topic's fields travel as JSON, or flattened by formFields when a file goes with them. In
 * SaveCategory and SaveTopic an empty id means create and any other id means update.
 */
#include "api/library.h"

#include <fmt/format.h>

#include <utility>

#include "api/library_wire.h"
#include "api/list_decode.h"
#include "api/record_reply.h"
#include "api/service_error.h"

namespace plovrin::api {

namespace {

// pathOf escapes each id as one segment, so an id with a slash in it, such as "k2/m9", goes out as
// "k2%2Fm9" and does not add a level to the path.
std::string topicPath(const std::string& categoryID, const std::string& topicID) {
  return pathOf({"categories", categoryID, "topics", topicID});
}

// The text a form field carries for a value: null as "", true/false as "1"/"0", numbers in their
// shortest form (8.5, 10).
std::string fieldText(const JSON& value) {
  // Strings need their own case because dump would put quotes round them. Signed and unsigned
  // integers are read separately so that a value above the int64 range keeps its digits. An array
  // falls to the default and becomes one text, such as "[1,2]".
  switch (value.type()) {
    case JSON::value_t::null:
      return "";
    case JSON::value_t::boolean:
      return value.get<bool>() ? "1" : "0";
    case JSON::value_t::string:
      return value.get<std::string>();
    case JSON::value_t::number_integer:
      return fmt::format("{}", value.get<std::int64_t>());
    case JSON::value_t::number_unsigned:
      return fmt::format("{}", value.get<std::uint64_t>());
    case JSON::value_t::number_float:
      return fmt::format("{}", value.get<double>());
    default:
      return value.dump();
  }
}

// A nested object becomes one field per entry, named "outer[key]", at any depth.
void addFormField(Query& fields, const std::string& name, const JSON& value) {
  // For the name "scores" and the value {"plot": {"pace": 8.5}}, the first call recurses with
  // "scores[plot]" and the next with "scores[plot][pace]", which is stored as "8.5". An empty
  // object adds no field.
  if (value.is_object()) {
    for (const auto& [key, item] : value.items()) addFormField(fields, name + "[" + key + "]", item);
    return;
  }
  fields[name].push_back(fieldText(value));
}

Query formFields(const TopicFields& topicFields) {
  Query fields;
  for (const auto& [name, value] : topicFields) addFormField(fields, name, value);
  return fields;
}

// Takes the whole Result so that Rate and UpdateRating can pass on what client.Do returns without
// checking it; a failed request comes back as its own error.
Result<Changed<Rating>> ratingReply(const Result<Response>& response) {
  if (!response) return response.error();
  wireRating raw;
  PLOVRIN_TRY(auto outcome, outcomeOf(*response, into(raw), {"data", "rating"}));
  // A rating is not something the trash can give back; only the message is kept.
  return Changed<Rating>{std::move(raw).rating(), Outcome{std::move(outcome.Message), ""}};
}

}  // namespace

// ---- categories ----

Result<List<Category>> Categories(Client& client, const Context& ctx, const ListQuery& query) {
  return list<Category>(client, ctx, "categories", query.values(), {"categories", "data"});
}

Result<List<Category>> SpaceCategories(Client& client, const Context& ctx, const std::string& spaceID,
                                       const ListQuery& query) {
  return list<Category>(client, ctx, pathOf({"spaces", spaceID, "categories"}), query.values(),
                        {"categories", "data"});
}

Result<CategoryDetail> GetCategory(Client& client, const Context& ctx, const std::string& categoryID) {
  CategoryDetail category;
  PLOVRIN_CHECK(
      client.get(ctx, pathOf({"categories", categoryID}), {}, into(category), {"category", "data"}));
  return category;
}

Result<Form> CategoryForm(Client& client, const Context& ctx, const std::string& categoryID,
                          const std::string& spaceID) {
  // For an existing category the space is ignored. With neither id, the create form is requested
  // with an empty query.
  if (!categoryID.empty()) return client.form(ctx, pathOf({"categories", categoryID, "edit"}));
  Query query;
  if (!spaceID.empty()) query["space"] = {spaceID};
  return client.form(ctx, "categories/create", query);
}

Result<Changed<CategoryDetail>> SaveCategory(Client& client, const Context& ctx,
                                             const std::string& categoryID, const std::string& spaceID,
                                             const Form& form) {
  // The defaults create a category outside any space. A category id turns this into PUT
  // categories/<id>, and it wins when both ids are given; a space id alone keeps POST but sends it
  // to spaces/<id>/categories.
  std::string method = "POST";
  std::string path = "categories";
  if (!categoryID.empty()) {
    method = "PUT";
    path = pathOf({"categories", categoryID});
  } else if (!spaceID.empty()) {
    path = pathOf({"spaces", spaceID, "categories"});
  }
  return changeInto<CategoryDetail>(client, ctx, method, path, plovrin::toJSON(form), {"data", "category"});
}

Result<Outcome> DeleteCategory(Client& client, const Context& ctx, const std::string& categoryID) {
  return client.change(ctx, "DELETE", pathOf({"categories", categoryID}));
}

Result<std::vector<DuplicateGroup>> Duplicates(Client& client, const Context& ctx,
                                               const std::string& categoryID) {
  std::vector<DuplicateGroup> groups;
  PLOVRIN_CHECK(
      client.get(ctx, pathOf({"categories", categoryID, "duplicates"}), {}, into(groups), {"data"}));
  return groups;
}

// ---- topics ----

Result<List<Topic>> Topics(Client& client, const Context& ctx, const std::string& categoryID,
                           const ListQuery& query) {
  return list<Topic>(client, ctx, pathOf({"categories", categoryID, "topics"}), query.values(),
                     {"topics", "data"});
}

Result<Page> EachTopic(Client& client, const Context& ctx, const std::string& categoryID,
                       const ListQuery& query, const EachItem<Topic>& each) {
  return eachItem<Topic>(client, ctx, pathOf({"categories", categoryID, "topics"}), query.values(),
                         {"topics", "data"}, each);
}

Result<TopicDetail> GetTopic(Client& client, const Context& ctx, const std::string& categoryID,
                             const std::string& topicID) {
  const std::string path = topicPath(categoryID, topicID);
  auto response = client.Do(ctx, "GET", path);
  if (!response) {
    // Only a 404 leads to a second attempt; any other failure is returned at once.
    if (serviceErrorWithStatus(response.error(), 404) == nullptr) return response.error();
    // A topic of a space's category is found only with the space named.
    auto category = GetCategory(client, ctx, categoryID);
    // The topic's own 404 is returned here, not the error of the category lookup, so the caller
    // hears about what it asked for. A category without a space stops here too, since there is
    // nothing to add to the request.
    if (!category || category->SpaceID.empty()) return response.error();
    // This reuses response, so from here on the code is the same whether the first or the second
    // attempt found the topic.
    response = client.Do(ctx, "GET", path, Query{{"space", {category->SpaceID}}});
    if (!response) return response.error();
  }
  topicReply reply;
  // The whole reply is decoded, with no member named, and detail() then takes the content out of
  // it.
  PLOVRIN_CHECK(response->Decode(into(reply)));
  return std::move(reply).detail();
}

Result<Changed<TopicDetail>> AddTopic(Client& client, const Context& ctx, const std::string& categoryID,
                                      const std::string& name, const std::string& description,
                                      const std::string& visibility, const std::string& status,
                                      std::optional<File> cover, const std::optional<RatingInput>& rating) {
  TopicFields fields;
  // Set to null first so that the description is always sent: it stays null when the text is empty
  // and is replaced below otherwise. In a form the null goes out as an empty text.
  fields["description"] = nullptr;
  fields["name"] = name;
  fields["visibility"] = visibility;
  // True exactly when the rating's own fields are merged in below; in a form it is sent as "1" or
  // "0".
  fields["rate_now"] = rating.has_value();
  if (!description.empty()) fields["description"] = description;
  if (!status.empty()) fields["status"] = status;
  if (rating) {
    // A rating field with the same name as one set above replaces it.
    for (auto& [key, value] : rating->body()) fields.insert_or_assign(key, std::move(value));
  }
  // The empty topic id makes SaveTopic create the topic. It also chooses between JSON and a form,
  // depending on the cover.
  auto added = SaveTopic(client, ctx, categoryID, "", fields, std::move(cover));
  if (!added) return added.error();
  // Cleared whatever the reply held, so that adding a topic never reports something to restore
  // from the trash.
  added->Outcome.TrashItem.clear();
  return added;
}

Result<Changed<TopicDetail>> SaveTopic(Client& client, const Context& ctx, const std::string& categoryID,
                                       const std::string& topicID, const TopicFields& fields,
                                       std::optional<File> file) {
  // The method and the path both follow from this flag, which keeps POST with the category's
  // topics and PUT with the single topic.
  const bool isNew = topicID.empty();
  const std::string method = isNew ? "POST" : "PUT";
  const std::string path =
      isNew ? pathOf({"categories", categoryID, "topics"}) : topicPath(categoryID, topicID);
  // JSON keeps nulls, booleans and numbers as they are; the form below can carry only texts, so it
  // is used only when there is a file to send.
  if (!file) return topicChange(client, ctx, method, path, plovrin::toJSON(fields));

  std::vector<File> files;
  files.push_back(std::move(*file));
  PLOVRIN_TRY(auto response, client.Upload(ctx, method, path, formFields(fields), files));
  wireTopic raw;
  // Reads the reply with the same wireTopic and member names as topicChange, so a caller gets the
  // same result with or without a file. Change the two together.
  PLOVRIN_TRY(auto outcome, outcomeOf(response, into(raw), {"data", "topic"}));
  return Changed<TopicDetail>{std::move(raw).detail(), std::move(outcome)};
}

Result<Changed<TopicDetail>> MoveTopic(Client& client, const Context& ctx, const std::string& categoryID,
                                       const std::string& topicID, const std::string& targetCategoryID) {
  auto moved = topicChange(client, ctx, "PUT", pathOf({"categories", categoryID, "topics", topicID, "move"}),
                           JSON{{"category_id", targetCategoryID}});
  if (!moved) return moved.error();
  // As with adding, the outcome of a move names no trash item.
  moved->Outcome.TrashItem.clear();
  return moved;
}

Result<Outcome> DeleteTopic(Client& client, const Context& ctx, const std::string& categoryID,
                            const std::string& topicID) {
  return client.change(ctx, "DELETE", topicPath(categoryID, topicID));
}

// Sends a JSON body to a path that answers with a topic; SaveTopic without a file and MoveTopic
// both use it. A failed request returns before raw is converted.
Result<Changed<TopicDetail>> topicChange(Client& client, const Context& ctx, std::string_view method,
                                         const std::string& path, const JSONBody& body) {
  wireTopic raw;
  PLOVRIN_TRY(auto outcome, client.change(ctx, method, path, body, into(raw), {"data", "topic"}));
  // detail() is called on an rvalue and may empty raw, so raw must not be read after this.
  return Changed<TopicDetail>{std::move(raw).detail(), std::move(outcome)};
}

// ---- ratings ----

Result<Changed<Rating>> Rate(Client& client, const Context& ctx, const std::string& categoryID,
                             const std::string& topicID, const RatingInput& input) {
  return ratingReply(client.Do(ctx, "POST", pathOf({"categories", categoryID, "topics", topicID, "ratings"}),
                               {}, plovrin::toJSON(input.body())));
}

Result<Changed<Rating>> UpdateRating(Client& client, const Context& ctx, const std::string& categoryID,
                                     const std::string& topicID, const std::string& ratingID,
                                     const RatingInput& input) {
  // Differs from Rate in the method and in the rating's id at the end of the path. The empty
  // braces are the query, which comes before the body.
  return ratingReply(client.Do(ctx, "PUT",
                               pathOf({"categories", categoryID, "topics", topicID, "ratings", ratingID}), {},
                               plovrin::toJSON(input.body())));
}

Result<Outcome> DeleteRating(Client& client, const Context& ctx, const std::string& categoryID,
                             const std::string& topicID, const std::string& ratingID) {
  // The outcome is returned just as client.change gives it, whereas ratingReply keeps only the
  // message.
  return client.change(ctx, "DELETE",
                       pathOf({"categories", categoryID, "topics", topicID, "ratings", ratingID}));
}

}  // namespace plovrin::api

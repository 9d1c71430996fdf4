// The library endpoints: categories with their forms and duplicates, the topics of a category,
// one topic read with its ratings, adding, saving (as JSON or as a form with a cover), moving and
// deleting topics, and making, changing and deleting ratings.
//
// The service answers topics and ratings in two generations of shapes; these operations fold
// both into TopicDetail and Rating, so nothing above them sees the raw replies. Ids are escaped
// as one path segment each. Errors are those of the Client, passed up unchanged.
//
// The single-record reads are GetCategory and GetTopic: a function named like the record it
// returns would hide the record's type in this namespace.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/changed.h"
#include "api/client.h"
#include "api/library_records.h"
#include "api/lists.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin::api {

// ---- categories ----

// GET categories: one page of the user's own categories.
Result<List<Category>> Categories(Client& client, const Context& ctx, const ListQuery& query);
// GET spaces/{space}/categories.
Result<List<Category>> SpaceCategories(Client& client, const Context& ctx, const std::string& spaceID,
                                       const ListQuery& query);
// GET categories/{category}: the category with its dimensions.
Result<CategoryDetail> GetCategory(Client& client, const Context& ctx, const std::string& categoryID);
// The form of a category: its edit form with an id, else the create form (in the space when a
// space id is given).
Result<Form> CategoryForm(Client& client, const Context& ctx, const std::string& categoryID,
                          const std::string& spaceID);
// Sends the whole form back: PUT of the category with an id, else POST of a new one (in the
// space when a space id is given).
Result<Changed<CategoryDetail>> SaveCategory(Client& client, const Context& ctx,
                                             const std::string& categoryID, const std::string& spaceID,
                                             const Form& form);
Result<Outcome> DeleteCategory(Client& client, const Context& ctx, const std::string& categoryID);
// The groups of topics of a category that look entered twice ([] when none).
Result<std::vector<DuplicateGroup>> Duplicates(Client& client, const Context& ctx,
                                               const std::string& categoryID);

// ---- topics ----

// GET categories/{category}/topics.
Result<List<Topic>> Topics(Client& client, const Context& ctx, const std::string& categoryID,
                           const ListQuery& query);
// The same list read as it arrives: each topic handed to `each` as it is decoded (api::eachItem);
// gives the page information.
Result<Page> EachTopic(Client& client, const Context& ctx, const std::string& categoryID,
                       const ListQuery& query, const EachItem<Topic>& each);
// One topic with its scale, dimensions and ratings. A topic of a space's category may answer
// 404 without the space: then the category is read and, when it belongs to a space, the topic is
// asked for again with "space".
Result<TopicDetail> GetTopic(Client& client, const Context& ctx, const std::string& categoryID,
                             const std::string& topicID);
// Creates a topic through SaveTopic: name, visibility (sent even when empty), description and
// status when given, and the first rating at once when one is given. The outcome carries the
// service's message only.
Result<Changed<TopicDetail>> AddTopic(Client& client, const Context& ctx, const std::string& categoryID,
                                      const std::string& name, const std::string& description,
                                      const std::string& visibility, const std::string& status,
                                      std::optional<File> cover, const std::optional<RatingInput>& rating);
// PUT of the topic with an id, else POST of a new one; the fields as JSON, or as a multipart
// form (an edit then posts with "_method" PUT) when a file goes with them.
Result<Changed<TopicDetail>> SaveTopic(Client& client, const Context& ctx, const std::string& categoryID,
                                       const std::string& topicID, const TopicFields& fields,
                                       std::optional<File> file);
// Moves a topic to another category. The outcome carries the service's message.
Result<Changed<TopicDetail>> MoveTopic(Client& client, const Context& ctx, const std::string& categoryID,
                                       const std::string& topicID, const std::string& targetCategoryID);
Result<Outcome> DeleteTopic(Client& client, const Context& ctx, const std::string& categoryID,
                            const std::string& topicID);
// A change whose reply carries a topic (under "data" or "topic"), folded into a TopicDetail.
Result<Changed<TopicDetail>> topicChange(Client& client, const Context& ctx, std::string_view method,
                                         const std::string& path, const JSONBody& body);

// ---- ratings ----

// POST a new rating. The outcome carries the service's message, never a trash item.
Result<Changed<Rating>> Rate(Client& client, const Context& ctx, const std::string& categoryID,
                             const std::string& topicID, const RatingInput& input);
// PUT a rating. A date or note left out of the input is cleared: fill in those to keep.
Result<Changed<Rating>> UpdateRating(Client& client, const Context& ctx, const std::string& categoryID,
                                     const std::string& topicID, const std::string& ratingID,
                                     const RatingInput& input);
Result<Outcome> DeleteRating(Client& client, const Context& ctx, const std::string& categoryID,
                             const std::string& topicID, const std::string& ratingID);

}  // namespace plovrin::api

// Planning from someone's rating: the topic of a rating the caller may see goes onto the
// caller's list as planned, into the category given, or else the caller's first category of
// the same kind, or else a new private category for that kind.
#include <fmt/format.h>

#include "sandbox/routes.h"
#include "sandbox/social/planned_topics.h"
#include "sandbox/social/seen_ratings.h"
#include "sandbox/store/ids.h"

namespace plovrin::sandbox {

namespace {

struct KindCategory {
  const char* kind;
  const char* name;
  const char* icon;
};

// The "other" entry must stay last: categoryForKind falls back on the last entry for a kind the
// table does not have.
constexpr KindCategory kCategoryForKind[] = {
    {"movie", "Films", "ph-duotone ph-film"},        {"tv", "Series", "ph-duotone ph-television"},
    {"book", "Books", "ph-duotone ph-book-open"},    {"game", "Games", "ph-duotone ph-game-controller"},
    {"music", "Music", "ph-duotone ph-music-notes"}, {"podcast", "Podcasts", "ph-duotone ph-microphone"},
    {"app", "Apps", "ph-duotone ph-app-window"},     {"other", "Planned", "ph-duotone ph-bookmark-simple"},
};

// The caller's first own category of the kind, made (private, 1-10) when there is none.
Result<CategoryRow> categoryForKind(const Call& call, const std::optional<std::string>& kind) {
  // A missing kind counts as "other" on both sides, so a rating without a kind fits a category
  // without one as well as a category marked "other".
  std::string wanted = kind.value_or("other");
  PLOVRIN_TRY(auto own, categoriesIn(call, std::nullopt));
  for (const auto& category : own) {
    if (category.kind.value_or("other") == wanted) return category;
  }
  // For "tv" the loop moves this to the Series entry; a kind that matches no entry keeps the last
  // one and gets the name "Planned".
  const KindCategory* made = &kCategoryForKind[std::size(kCategoryForKind) - 1];
  for (const auto& k : kCategoryForKind) {
    if (wanted == k.kind) made = &k;
  }
  PLOVRIN_TRY(auto pid, newPublicID(call.db, "categories", made->name));
  // The kind is stored as it came, not as the table entry's kind, so the search above finds this
  // category the next time and no second one is made.
  PLOVRIN_CHECK(
      call.db.exec("INSERT INTO categories (pid, owner_id, name, icon, kind, scale_min, scale_max, "
                   "visibility, created_at, updated_at) VALUES (?, ?, ?, ?, ?, 1, 10, 'private', ?, ?)",
                   {pid, call.me().id, made->name, made->icon, kind, call.now, call.now}));
  // Read back by its pid to return a full CategoryRow, including the columns the INSERT leaves to
  // the database.
  return visibleCategory(call, pid);
}

// Refusals for an unseen rating or the caller's own come before the category step, because
// categoryForKind may insert a row.
Result<Reply> planFromRating(Call& call) {
  PLOVRIN_TRY(auto rating, ratingSeen(call.db, call.me().id, call.param("rating")));
  if (!rating) return notFound(fmt::format("There is no rating {} that you can see.", call.param("rating")));
  if (rating->userID == call.me().id)
    return refuse(422, "That is your own rating; its topic is yours already.");
  // An explicit null counts as no category and leads to the choice by kind. An empty string counts
  // as named, and destinationCategory refuses it.
  bool named = call.body.contains("category") && !call.body.at("category").is_null();
  std::optional<CategoryRow> category;
  if (named) {
    PLOVRIN_TRY(auto given, destinationCategory(call, "category"));
    category = given;
  } else {
    PLOVRIN_TRY(auto fitting, categoryForKind(call, rating->kind));
    category = fitting;
  }
  // Both branches above have set category or returned, so it holds a value here. The message uses
  // topic.name because planTopic may return an existing topic whose name is spelled differently.
  PLOVRIN_TRY(auto topic, planTopic(call, *category, rating->topicName, rating->topicDescription));
  std::string message = fmt::format("{} is on your list in {}, planned.", topic.name, category->name);
  return jsonReply(JSON{{"message", message},
                        {"data", JSON{{"topic", JSON{{"id", topic.pid},
                                                     {"name", topic.name},
                                                     {"categoryId", category->pid},
                                                     {"categoryName", category->name}}},
                                      {"message", message}}}},
                   201);
}

}  // namespace

void addRatingPlanRoutes(Router& router) {
  router.add("POST", "/v1/reactions/ratings/{rating}/plan", Access::signedIn, planFromRating);
}

}  // namespace plovrin::sandbox

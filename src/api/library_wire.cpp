/*
 * Binds the JSON keys of the service's replies to the members of the raw structs, then folds those
 * structs into TopicDetail and Rating. Once a topicReply is filled, its detail() picks one
 * wireTopic, whose own detail() folds each wireRating in turn, and the reply then lays its own
 * values over the result. Folding reports no errors: an absent value falls back to another key or
 * to a default.
 */
#include "api/library_wire.h"

#include <utility>

#include "support/record_codec.h"
#include "support/unicode.h"

namespace plovrin::api {

PLOVRIN_RECORD(wireRating, field("id", &wireRating::id),
               field("overallScoreValue", &wireRating::overallScoreValue), field("score", &wireRating::score),
               field("experiencedAt", &wireRating::experiencedAt), field("notes", &wireRating::notes),
               field("userName", &wireRating::userName),
               field("dimensionRatings", &wireRating::dimensionRatings),
               field("dimensions", &wireRating::dimensions))

PLOVRIN_RECORD(wireTopic, field("id", &wireTopic::id), field("name", &wireTopic::name),
               field("description", &wireTopic::description), field("categoryId", &wireTopic::categoryID),
               field("scale", &wireTopic::scale), field("scaleMax", &wireTopic::scaleMax),
               field("scaleMin", &wireTopic::scaleMin), field("canRate", &wireTopic::canRate),
               field("ratings", &wireTopic::ratings), field("visibility", &wireTopic::visibility),
               field("coverUrl", &wireTopic::coverURL), field("work", &wireTopic::work),
               field("tracking", &wireTopic::tracking), field("dimensions", &wireTopic::dimensions))

using categoryRef = topicReply::categoryRef;
using spaceRef = topicReply::spaceRef;
PLOVRIN_RECORD(categoryRef, field("id", &categoryRef::id), field("name", &categoryRef::name))
PLOVRIN_RECORD(spaceRef, field("id", &spaceRef::id))
PLOVRIN_RECORD(topicReply, field("category", &topicReply::category), field("space", &topicReply::space),
               field("topic", &topicReply::topic), field("data", &topicReply::data),
               field("canRate", &topicReply::canRate))

namespace {

constexpr std::size_t kDateLength = 10;  // "YYYY-MM-DD"

}  // namespace

Rating wireRating::rating() && {
  Rating out;
  out.ID = std::move(id);
  out.Notes = std::move(notes);
  out.UserName = std::move(userName);
  // The two lists are not merged: a single entry in the newer list drops the older list whole, and
  // an empty newer list counts as not sent.
  out.Dimensions = dimensionRatings.empty() ? std::move(dimensions) : std::move(dimensionRatings);
  // Presence decides, not value: an overall score sent as 0 wins over a score of 8, and 0 also
  // results when neither came.
  out.Score = overallScoreValue ? *overallScoreValue : score.value_or(0);
  if (experiencedAt) out.ExperiencedAt = std::string(firstChars(*experiencedAt, kDateLength));
  return out;
}

TopicDetail wireTopic::detail() && {
  TopicDetail out;
  out.ID = std::move(id);
  out.Name = std::move(name);
  out.CategoryID = std::move(categoryID);
  out.Visibility = std::move(visibility);
  out.CoverURL = std::move(coverURL);
  out.Work = std::move(work);
  out.Tracking = std::move(tracking);
  out.Dimensions = std::move(dimensions);
  if (description) out.Description = std::string(trimSpace(*description));
  // 0 stands both for absent and for sent as 0, so scale 0 with scaleMax 10 gives 10.
  out.ScaleMax = scale != 0 ? scale : scaleMax;
  out.ScaleMin = scaleMin.value_or(1);
  out.CanRate = canRate;
  out.Ratings.reserve(ratings.size());
  for (auto& raw : ratings) out.Ratings.push_back(std::move(raw).rating());
  return out;
}

TopicDetail topicReply::detail() && {
  // With neither member, an empty raw topic is folded, so the result still has ScaleMin 1.
  TopicDetail out = topic  ? std::move(*topic).detail()
                    : data ? std::move(*data).detail()
                           : wireTopic{}.detail();
  out.CategoryName = std::move(category.name);
  if (out.CategoryID.empty()) out.CategoryID = std::move(category.id);
  // A false that was sent counts too, and overrides a topic's true.
  if (canRate) out.CanRate = *canRate;
  if (space) out.SpaceID = std::move(space->id);
  return out;
}

}  // namespace plovrin::api

/*
 * Ties each record struct to its JSON keys and builds the request body of a rating. The order of
 * the entries in a record is the order of the keys in the output, and the same table serves toJSON
 * and fromJSON. An entry with kOmitEmpty leaves its key out when the member is empty; without it
 * the key stays, as null, [], "" or 0. RatingInput has no table, because its keys depend on what
 * was filled in: body() puts them together as a TopicFields map, which a topic's own fields can
 * share.
 */
#include "api/library_records.h"

#include "api/base_fields.h"
#include "support/record_codec.h"
#include "support/unicode.h"

namespace plovrin::api {

// Description has no kOmitEmpty here, so a dimension without one is written with
// "description":null, while a category drops the same key. Moving an entry changes the key order
// that `--json` prints.
PLOVRIN_RECORD(Dimension, field("id", &Dimension::ID), field("name", &Dimension::Name),
               field("description", &Dimension::Description), field("weight", &Dimension::Weight))

// CategoryDetail repeats these at the same level, so they are described once for both.
#define PLOVRIN_CATEGORY_FIELDS(R)                                                      \
  field("id", memberOf<R>(&Category::ID)), field("name", memberOf<R>(&Category::Name)), \
      field("description", memberOf<R>(&Category::Description), kOmitEmpty),            \
      field("icon", memberOf<R>(&Category::Icon), kOmitEmpty),                          \
      field("color", memberOf<R>(&Category::Color), kOmitEmpty),                        \
      field("kind", memberOf<R>(&Category::Kind), kOmitEmpty),                          \
      field("topicsCount", memberOf<R>(&Category::TopicsCount)),                        \
      field("scaleMin", memberOf<R>(&Category::ScaleMin)),                              \
      field("scaleMax", memberOf<R>(&Category::ScaleMax)),                              \
      field("visibility", memberOf<R>(&Category::Visibility)),                          \
      field("spaceId", memberOf<R>(&Category::SpaceID), kOmitEmpty)

PLOVRIN_RECORD(Category, PLOVRIN_CATEGORY_FIELDS(Category))
PLOVRIN_RECORD(CategoryDetail, PLOVRIN_CATEGORY_FIELDS(CategoryDetail),
               field("dimensions", &CategoryDetail::Dimensions))

#undef PLOVRIN_CATEGORY_FIELDS

PLOVRIN_RECORD(Topic, field("id", &Topic::ID), field("name", &Topic::Name),
               field("categoryId", &Topic::CategoryID), field("categoryName", &Topic::CategoryName),
               field("rating", &Topic::Rating), field("scaleMin", &Topic::ScaleMin),
               field("scaleMax", &Topic::ScaleMax), field("status", &Topic::Status, kOmitEmpty),
               field("tierKey", &Topic::TierKey, kOmitEmpty))

PLOVRIN_RECORD(Work, field("id", &Work::ID), field("kind", &Work::Kind), field("title", &Work::Title),
               field("year", &Work::Year))

PLOVRIN_RECORD(Tracking, field("status", &Tracking::Status),
               field("progressCurrent", &Tracking::ProgressCurrent),
               field("progressTotal", &Tracking::ProgressTotal),
               field("progressUnit", &Tracking::ProgressUnit), field("startedAt", &Tracking::StartedAt),
               field("finishedAt", &Tracking::FinishedAt))

PLOVRIN_RECORD(DimensionScore, field("id", &DimensionScore::ID), field("name", &DimensionScore::Name),
               field("score", &DimensionScore::Score))

PLOVRIN_RECORD(Rating, field("id", &Rating::ID), field("score", &Rating::Score),
               field("experiencedAt", &Rating::ExperiencedAt), field("notes", &Rating::Notes),
               field("userName", &Rating::UserName, kOmitEmpty),
               field("dimensions", &Rating::Dimensions, kOmitEmpty))

PLOVRIN_RECORD(TopicDetail, field("id", &TopicDetail::ID), field("name", &TopicDetail::Name),
               field("description", &TopicDetail::Description, kOmitEmpty),
               field("categoryId", &TopicDetail::CategoryID),
               field("categoryName", &TopicDetail::CategoryName, kOmitEmpty),
               field("scaleMin", &TopicDetail::ScaleMin), field("scaleMax", &TopicDetail::ScaleMax),
               field("visibility", &TopicDetail::Visibility, kOmitEmpty),
               field("coverUrl", &TopicDetail::CoverURL, kOmitEmpty),
               field("work", &TopicDetail::Work, kOmitEmpty),
               field("tracking", &TopicDetail::Tracking, kOmitEmpty),
               field("spaceId", &TopicDetail::SpaceID, kOmitEmpty),
               field("dimensions", &TopicDetail::Dimensions, kOmitEmpty),
               field("canRate", &TopicDetail::CanRate), field("ratings", &TopicDetail::Ratings))

PLOVRIN_RECORD(MergeCandidate, field("id", &MergeCandidate::ID), field("name", &MergeCandidate::Name),
               field("ratingsCount", &MergeCandidate::RatingsCount),
               field("likelyDuplicate", &MergeCandidate::LikelyDuplicate))

PLOVRIN_RECORD(DuplicateGroup, field("reason", &DuplicateGroup::Reason),
               field("topics", &DuplicateGroup::Topics))

TopicFields RatingInput::body() const {
  // TopicFields is a std::map, so the keys go out sorted by name and the order of the assignments
  // below does not show in the body.
  TopicFields body;
  // Date and notes start as null and are replaced further down when there is a value. Both keys
  // are therefore in the body even when nothing was given, which is what lets an update clear an
  // old date or note.
  body["experienced_at"] = nullptr;
  body["notes"] = nullptr;
  // With dimension scores the service works out the overall score from their weights, so the
  // two are never sent together.
  if (Dimensions.empty()) {
    // A Score that was not set goes out as 0, so a caller without dimension scores has to fill it
    // in.
    body["overall_score"] = Score;
  } else {
    // Score is dropped on this branch, whatever it holds: a score of 9 with story 8.5 and acting 6
    // sends {"acting":6.0,"story":8.5} and no "overall_score".
    body["dimension_ratings"] = toJSON(Dimensions);
  }
  // The test is whether a date is present, not whether it has text: an optional holding "" would
  // send "" and not null. The date is passed on as given, with no check of its form.
  if (ExperiencedAt) body["experienced_at"] = *ExperiencedAt;
  // Trimming only decides whether there is a note at all; the text itself is sent untrimmed. So "
  // seen twice " keeps its spaces, while " \t\n" leaves the null set above.
  if (!trimSpace(Notes).empty()) body["notes"] = Notes;
  return body;
}

}  // namespace plovrin::api

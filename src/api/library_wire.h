// The service's raw shapes of topics and ratings, which stay inside the client: two generations
// of keys side by side ("overallScoreValue" and "score", "dimensionRatings" and "dimensions",
// "scale" and "scaleMax"), and the reply to reading one topic, which wraps the topic under
// "topic" or "data". They are folded into TopicDetail and Rating here, and nowhere else; folding
// moves the raw values out, so a raw shape is folded once.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api/library_records.h"
#include "support/record.h"

namespace plovrin::api {

struct wireRating {
  std::string id;
  std::optional<double> overallScoreValue;
  std::optional<double> score;
  std::optional<std::string> experiencedAt;
  std::optional<std::string> notes;
  std::string userName;
  std::vector<DimensionScore> dimensionRatings;
  std::vector<DimensionScore> dimensions;

  // The newer keys win where both are sent; a time stamp is cut to its date.
  Rating rating() &&;
};
PLOVRIN_DECLARE_RECORD(wireRating);

struct wireTopic {
  std::string id;
  std::string name;
  std::optional<std::string> description;
  std::string categoryID;
  int scale = 0;
  int scaleMax = 0;
  std::optional<int> scaleMin;
  bool canRate = false;
  std::vector<wireRating> ratings;
  std::string visibility;
  std::optional<std::string> coverURL;
  std::optional<Work> work;
  std::optional<Tracking> tracking;
  std::vector<Dimension> dimensions;

  // The topic with its ratings folded; "scale" wins over "scaleMax" unless it is 0, and a scale
  // without "scaleMin" starts at 1.
  TopicDetail detail() &&;
};
PLOVRIN_DECLARE_RECORD(wireTopic);

// The reply to reading one topic.
struct topicReply {
  struct categoryRef {
    std::string id;
    std::string name;
  };
  struct spaceRef {
    std::string id;
  };
  categoryRef category;
  std::optional<spaceRef> space;
  std::optional<wireTopic> topic;
  std::optional<wireTopic> data;
  std::optional<bool> canRate;

  // The topic ("topic" before "data") folded, with the category's name, the category's id when
  // the topic has none, the reply's own canRate when given, and the space's id.
  TopicDetail detail() &&;
};
void encodeJSON(JSON& out, const topicReply::categoryRef& value);
Status decodeJSON(const JSON& in, topicReply::categoryRef& value);
void encodeJSON(JSON& out, const topicReply::spaceRef& value);
Status decodeJSON(const JSON& in, topicReply::spaceRef& value);
PLOVRIN_DECLARE_RECORD(topicReply);

}  // namespace plovrin::api

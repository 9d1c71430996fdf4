/*
 * Ties each member of the tracking records to its JSON key, for the record codec to use in both
 * directions.
 */
#include "api/tracking_records.h"

#include "support/record_codec.h"

namespace plovrin::api {

// No field here has kOmitEmpty, so an empty optional is written as null; ProgressInput's fields
// have it and drop out instead.
PLOVRIN_RECORD(TrackedTopic, field("id", &TrackedTopic::ID), field("name", &TrackedTopic::Name),
               field("categoryId", &TrackedTopic::CategoryID),
               field("categoryName", &TrackedTopic::CategoryName), field("kind", &TrackedTopic::Kind),
               field("spaceId", &TrackedTopic::SpaceID), field("spaceName", &TrackedTopic::SpaceName),
               field("rating", &TrackedTopic::Rating), field("scaleMax", &TrackedTopic::ScaleMax),
               field("tracking", &TrackedTopic::Tracking), field("updatedAt", &TrackedTopic::UpdatedAt))

PLOVRIN_RECORD(ProgressInput, field("current", &ProgressInput::Current, kOmitEmpty),
               field("total", &ProgressInput::Total, kOmitEmpty),
               field("unit", &ProgressInput::Unit, kOmitEmpty))

}  // namespace plovrin::api

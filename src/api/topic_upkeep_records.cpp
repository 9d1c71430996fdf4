#include "api/topic_upkeep_records.h"

#include "support/record_codec.h"

namespace plovrin::api {

PLOVRIN_RECORD(WorkInput, field("provider", &WorkInput::Provider),
               field("external_id", &WorkInput::ExternalID), field("kind", &WorkInput::Kind),
               field("title", &WorkInput::Title), field("year", &WorkInput::Year, omitAbsent),
               field("source_url", &WorkInput::SourceURL, omitEmpty))

PLOVRIN_RECORD(CopyInput, field("space_id", &CopyInput::SpaceID, omitEmpty),
               field("copy_choice", &CopyInput::Choice, omitEmpty),
               field("existing_topic_id", &CopyInput::ExistingTopicID, omitEmpty))

PLOVRIN_RECORD(BulkInput, field("action", &BulkInput::Action), field("topics", &BulkInput::Topics),
               field("category_id", &BulkInput::CategoryID, omitEmpty),
               field("collection_id", &BulkInput::CollectionID, omitEmpty),
               field("status", &BulkInput::Status, omitEmpty))

PLOVRIN_RECORD(BulkOutcome, field("message", &BulkOutcome::Message),
               field("trashItem", &BulkOutcome::TrashItem, omitEmpty),
               field("error", &BulkOutcome::Error, omitEmpty))

}  // namespace plovrin::api

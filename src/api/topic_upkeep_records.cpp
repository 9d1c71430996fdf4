/*
 * Ties the members of the four records to their JSON keys and settles which of them disappear when
 * they hold nothing. That choice matters in requests, where a missing key and an empty value can
 * mean different things to a service.
 */
#include "api/topic_upkeep_records.h"

#include "support/record_codec.h"

namespace plovrin::api {

// Year is dropped by absence and SourceURL by emptiness, so a work with neither is sent with four
// keys: provider, external_id, kind and title.
PLOVRIN_RECORD(WorkInput, field("provider", &WorkInput::Provider),
               field("external_id", &WorkInput::ExternalID), field("kind", &WorkInput::Kind),
               field("title", &WorkInput::Title), field("year", &WorkInput::Year, kOmitAbsent),
               field("source_url", &WorkInput::SourceURL, kOmitEmpty))

PLOVRIN_RECORD(CopyInput, field("space_id", &CopyInput::SpaceID, kOmitEmpty),
               field("copy_choice", &CopyInput::Choice, kOmitEmpty),
               field("existing_topic_id", &CopyInput::ExistingTopicID, kOmitEmpty))

PLOVRIN_RECORD(BulkInput, field("action", &BulkInput::Action), field("topics", &BulkInput::Topics),
               field("category_id", &BulkInput::CategoryID, kOmitEmpty),
               field("collection_id", &BulkInput::CollectionID, kOmitEmpty),
               field("status", &BulkInput::Status, kOmitEmpty))

PLOVRIN_RECORD(BulkOutcome, field("message", &BulkOutcome::Message),
               field("trashItem", &BulkOutcome::TrashItem, kOmitEmpty),
               field("error", &BulkOutcome::Error, kOmitEmpty))

}  // namespace plovrin::api

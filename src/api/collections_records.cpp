/*
 * Ties the members of the collection records to their JSON names, one description serving both
 * reading and writing. The order of the fields is the order in which they are printed. Fields
 * marked kOmitEmpty vanish when empty; "topics" is not marked, so an empty list prints as [].
 */
#include "api/collections_records.h"

#include "api/base_fields.h"
#include "support/record_codec.h"

namespace plovrin::api {

// CollectionDetail repeats these at the same level, so they are described once for both.
#define PLOVRIN_COLLECTION_FIELDS(R)                                                        \
  field("id", memberOf<R>(&Collection::ID)), field("name", memberOf<R>(&Collection::Name)), \
      field("topicsCount", memberOf<R>(&Collection::TopicsCount)),                          \
      field("isSmart", memberOf<R>(&Collection::IsSmart)),                                  \
      field("visibility", memberOf<R>(&Collection::Visibility))

// A field added to the macro shows up in both records. CollectionDetail expands it first, which
// puts the shared members ahead of "description" in its JSON.
PLOVRIN_RECORD(Collection, PLOVRIN_COLLECTION_FIELDS(Collection))

PLOVRIN_RECORD(Tier, field("key", &Tier::Key), field("label", &Tier::Label), field("color", &Tier::Color))

PLOVRIN_RECORD(CollectionDetail, PLOVRIN_COLLECTION_FIELDS(CollectionDetail),
               field("description", &CollectionDetail::Description, kOmitEmpty),
               field("sortModeValue", &CollectionDetail::SortMode, kOmitEmpty),
               field("defaultView", &CollectionDetail::DefaultView, kOmitEmpty),
               field("tiers", &CollectionDetail::Tiers, kOmitEmpty),
               field("topics", &CollectionDetail::Topics))

#undef PLOVRIN_COLLECTION_FIELDS

PLOVRIN_RECORD(TierAssignment, field("topic_id", &TierAssignment::TopicID),
               field("tier_key", &TierAssignment::TierKey), field("tier_sorting", &TierAssignment::Sorting))

}  // namespace plovrin::api

// The records of tidying topics: what linking a topic to a real-world title sends, what copying
// a topic sends, what a change to many topics at once sends, and what it answers.
//
// The inputs are request bodies, with the service's snake_case keys; BulkOutcome is printed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/record.h"

namespace plovrin::api {

// The work a topic is linked to, as an outside source knows it.
struct WorkInput {
  std::string Provider;     // "provider": the source, such as tmdb
  std::string ExternalID;   // "external_id": the title's id at the source
  std::string Kind;         // "kind": book, movie, tv, game, music, podcast or app
  std::string Title;        // "title"
  std::optional<int> Year;  // "year", left out when absent
  std::string SourceURL;    // "source_url", left out when empty: the title's page at the source
};
PLOVRIN_DECLARE_RECORD(WorkInput);

// Where a topic is copied to. Each member is left out when empty.
struct CopyInput {
  std::string SpaceID;          // "space_id": the space; none is the user's own library
  std::string Choice;           // "copy_choice": "new" makes a new topic, "existing" joins one
  std::string ExistingTopicID;  // "existing_topic_id": the topic joined with "existing"
};
PLOVRIN_DECLARE_RECORD(CopyInput);

// One change to many topics of a category.
struct BulkInput {
  std::string Action;               // "action": move, collect, status or delete
  std::vector<std::string> Topics;  // "topics": their ids
  std::string CategoryID;           // "category_id", left out when empty: where move puts them
  std::string CollectionID;         // "collection_id", left out when empty: where collect puts them
  std::string Status;               // "status", left out when empty: the status set by status
};
PLOVRIN_DECLARE_RECORD(BulkInput);

// The outcome of a bulk change. A change that left some topics alone still succeeded; Error
// tells which were left and why.
struct BulkOutcome {
  std::string Message;    // "message"
  std::string TrashItem;  // "trashItem", left out when empty
  std::string Error;      // "error", left out when empty
};
PLOVRIN_DECLARE_RECORD(BulkOutcome);

}  // namespace plovrin::api

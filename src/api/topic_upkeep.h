// Tidying topics after they exist: link a topic to the real-world title it is about or remove
// that link, copy it into the user's own library or a space, merge a duplicate into it, take its
// cover away, and apply one change to many topics of a category. (Giving a topic a cover is
// SaveTopic with a file, and finding duplicates is Duplicates, both in api/library.h.)
//
// Ids are escaped as one path segment each. Errors are those of the Client, passed up unchanged;
// a failed call gives nothing else to use.
#pragma once

#include <map>
#include <string>

#include "api/changed.h"
#include "api/client.h"
#include "api/library_records.h"
#include "api/topic_upkeep_records.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin::api {

// The parts of a duplicate a merge takes over ("name", "description", "cover"), each mapped to
// where it comes from ("duplicate").
using MergeParts = std::map<std::string, std::string>;

// Links the topic to a work; gives the topic as it is now.
Result<Changed<TopicDetail>> LinkWork(Client& client, const Context& ctx, const std::string& categoryID,
                                      const std::string& topicID, const WorkInput& work);
// Removes the topic's link to a work, or declines the one the service suggested.
Result<Changed<TopicDetail>> UnlinkWork(Client& client, const Context& ctx, const std::string& categoryID,
                                        const std::string& topicID);
// Copies the topic, with the user's ratings of it; gives the copy.
Result<Changed<TopicDetail>> CopyTopic(Client& client, const Context& ctx, const std::string& categoryID,
                                       const std::string& topicID, const CopyInput& copy);
// Folds the duplicate into the topic: its ratings, notes, progress and collections move over, the
// parts named come along, and the duplicate goes to the trash. The outcome's trash item is the
// duplicate's, so that restoring it undoes the merge.
Result<Outcome> MergeTopic(Client& client, const Context& ctx, const std::string& topicID,
                           const std::string& duplicateID, const MergeParts& parts);
// Applies one change to many topics of the category. Topics the service left alone do not fail
// the call: they are named in the outcome's Error.
Result<BulkOutcome> Bulk(Client& client, const Context& ctx, const std::string& categoryID,
                         const BulkInput& change);
// Takes the topic's uploaded cover away.
Result<Outcome> RemoveCover(Client& client, const Context& ctx, const std::string& categoryID,
                            const std::string& topicID);

}  // namespace plovrin::api

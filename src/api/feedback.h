// Writing to the people who run the service: feedback (an idea, a problem or anything else, with
// an optional screenshot), what was sent with the team's replies, and reports of content that
// breaks the rules. Both kinds of message carry a fixed request context that says they came from
// this program. Errors are those of the Client, passed up unchanged.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api/client.h"
#include "api/upkeep_records.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin::api {

// What the user sent the team and reported, with where each stands ([] when nothing).
Result<std::vector<FeedbackItem>> Feedback(Client& client, const Context& ctx);
// Sends feedback of a type (idea, problem, other: the service judges the word). Without a
// screenshot it goes as JSON; with one as a multipart form whose file part is the field
// "screenshot", whatever the File's Field says, under the file's own name.
Result<Outcome> SendFeedback(Client& client, const Context& ctx, const std::string& type,
                             const std::string& message, std::optional<File> screenshot);
// Reports a note, profile, collection or topic (targetType) by its id or username. The details
// go only when not empty.
Result<Outcome> Report(Client& client, const Context& ctx, const std::string& targetType,
                       const std::string& targetID, const std::string& reason, const std::string& details);

}  // namespace plovrin::api

// Reactions on ratings and notes: one per person on each, one of agree, love, curious,
// surprised or funny. Who reacted is shown for the people the caller knows (friends and fellow
// members of a space); the others are counted.
#pragma once

#include <cstdint>
#include <string>

#include "sandbox/server/router.h"

namespace plovrin::sandbox {

// A rating or note the caller may see, named by its kind ("ratings" or "notes") and id.
struct ReactionSubject {
  std::string kind;
  int64_t id = 0;
  int64_t ownerID = 0;  // who wrote the rating or the note
  std::string what;     // "rating of Arrival", for messages
};

// The subject, else 404.
Result<ReactionSubject> reactionSubject(const Call& call, const std::string& kind, const std::string& pid);

// Sets the caller's reaction (a new one or a swap), telling the owner of the subject.
Status react(const Call& call, const ReactionSubject& subject, const std::string& reaction);

}  // namespace plovrin::sandbox

// Scores coming back from the trash, judged against their category's scale of now. The scale may
// have changed while they were away (a change of scale is checked against the ratings in use
// only), so a restore is judged as the rating that would give the same scores now: what the
// scale no longer takes is refused with the message and field that rating would get.
#pragma once

#include <cstdint>

#include "sandbox/store/database.h"

namespace plovrin::sandbox {

// The rating's scores, overall and of each dimension.
Status checkRestoredRating(Database& db, int64_t ratingID);

// The scores of every rating in use of the topic, whoever gave them.
Status checkRestoredTopic(Database& db, int64_t topicID);

}  // namespace plovrin::sandbox

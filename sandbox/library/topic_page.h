// One page of a category's topics as the list shows them, with the reader's latest score and
// tracking status: sorted, searched and paged in SQL, so that a page of a category of ten
// thousand topics costs about what a page of ten does.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/library/access.h"
#include "sandbox/server/paging.h"

namespace plovrin::sandbox {

// The sorts of the list: recent (when added), name, rating (the latest score, unrated last
// when descending) and rated (the day of the latest rating).
extern const std::vector<SortKey> kTopicSorts;

struct ListedTopic {
  std::string pid;
  std::string name;
  std::optional<double> score;  // the reader's latest
  std::string status;           // the reader's tracking status, "" when not tracked
};

struct TopicListing {
  std::vector<ListedTopic> topics;  // the page's
  size_t total = 0;                 // of the whole list
};

// The topics of the page whose names contain `search` (ignoring case; "" for all), and how many
// topics of the category have such names.
Result<TopicListing> topicListing(const Call& call, const CategoryRow& category, const Order& order,
                                  const std::string& search, const PageRequest& page);

}  // namespace plovrin::sandbox

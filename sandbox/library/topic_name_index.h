// An index of topics by their names as the sandbox compares them, kept in the connection's
// temporary schema: TEMP tables that TEMP triggers on topics keep up to date. Nothing of it is
// stored in the database file, which other tools can still open and change without the sandbox's
// SQL functions, and it follows every change of a topic, whatever route makes it. It holds, for each topic:
//  - topic_names.name: folded(trimmed(name)), so that an import finds the topic a row is without
//    reading its whole category;
//  - topic_names.sort_name: sort_key(name), so that a list sorted by name reads an index;
//  - topic_names.search_name: folded(name), what a search looks for the folded query in (and
//    finds the names that begin with it by an index);
//  - topic_names.live and created_at: whether the topic is out of the trash, and when it was
//    added, so that a search's topics are filtered and sorted without reading them;
//  - topic_text: folded(name) and folded(description) in a trigram full-text index, which finds
//    the topics holding a query of three characters or more without reading every name.
#pragma once

#include <string>

#include "sandbox/store/database.h"

namespace plovrin::sandbox {

// Makes the index, filled from the topics, when this connection has none yet.
Status ensureTopicNameIndex(Database& db);

// The full-text query (for `topic_text MATCH ?`) that finds every topic whose folded name or
// description holds the folded text `foldedPart`, and maybe some more (the index folds case once
// more); "" when the text is too short for the index (under three characters), and every topic
// must be looked at.
std::string topicTextQuery(const std::string& foldedPart);

}  // namespace plovrin::sandbox

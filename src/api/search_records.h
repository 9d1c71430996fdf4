// The records of searching, as the client gives them and `--json` prints them: a hit of the
// search across the user's library and people, and a title found at an outside source with its
// cover.
#pragma once

#include <optional>
#include <string>

#include "support/record.h"

namespace plovrin::api {

// One hit of a search.
struct SearchResult {
  std::string Type;             // "type": topic, category, collection, space or person
  std::string ID;               // "id"
  std::string CategoryID;       // "categoryId", left out when empty: a topic's category
  std::string Name;             // "name"
  std::string Detail;           // "detail", left out when empty: a description
  std::string Context;          // "context", left out when empty: the name of what it is in
  std::optional<double> Score;  // "score", left out when absent: the user's latest score of a topic
  int ScaleMax = 0;             // "scaleMax", left out when 0
};
PLOVRIN_DECLARE_RECORD(SearchResult);

// A title found at an outside source, with what linking a topic to it takes.
struct CoverSuggestion {
  // "provider": tmdb, tvdb, igdb, openlibrary, googlebooks, itunes, tvmaze, steam, youtube or
  // spotify
  std::string Provider;
  std::string Kind;                       // "kind"
  std::string Title;                      // "title"
  std::optional<std::string> Subtitle;    // "subtitle"
  std::optional<int> Year;                // "year"
  std::optional<std::string> ExternalID;  // "externalId": the title's id at the source
  std::string ImageURL;                   // "imageUrl": the cover image's address
  std::optional<std::string> SourceURL;   // "sourceUrl": the title's page at the source
};
PLOVRIN_DECLARE_RECORD(CoverSuggestion);

}  // namespace plovrin::api

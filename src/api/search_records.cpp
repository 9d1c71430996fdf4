/*
 * Ties the members of the two search records to their JSON names, in the order they are written.
 */
#include "api/search_records.h"

#include "support/record_codec.h"

namespace plovrin::api {

// A score is left out only when absent, so a score of 0 is still written, while a scaleMax of 0 is
// left out. Cover suggestions omit nothing: their absent members are written as null.
PLOVRIN_RECORD(SearchResult, field("type", &SearchResult::Type), field("id", &SearchResult::ID),
               field("categoryId", &SearchResult::CategoryID, kOmitEmpty), field("name", &SearchResult::Name),
               field("detail", &SearchResult::Detail, kOmitEmpty),
               field("context", &SearchResult::Context, kOmitEmpty),
               field("score", &SearchResult::Score, kOmitEmpty),
               field("scaleMax", &SearchResult::ScaleMax, kOmitEmpty))

PLOVRIN_RECORD(CoverSuggestion, field("provider", &CoverSuggestion::Provider),
               field("kind", &CoverSuggestion::Kind), field("title", &CoverSuggestion::Title),
               field("subtitle", &CoverSuggestion::Subtitle), field("year", &CoverSuggestion::Year),
               field("externalId", &CoverSuggestion::ExternalID),
               field("imageUrl", &CoverSuggestion::ImageURL), field("sourceUrl", &CoverSuggestion::SourceURL))

}  // namespace plovrin::api

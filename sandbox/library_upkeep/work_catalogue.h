// The catalogue of works that stands in for the outside sources a real service asks (film,
// show, book, game, music, podcast and app databases): a few dozen titles with their years,
// found by `covers/search` and named when a topic is linked to a work. Each has a cover that
// the sandbox draws itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sandbox/library/rules.h"
#include "sandbox/server/router.h"

namespace plovrin::sandbox {

struct CatalogueWork {
  std::string_view provider;    // tmdb, tvmaze, openlibrary, igdb, steam, spotify, itunes
  std::string_view externalID;  // the title's id at that source
  std::string_view kind;        // book, movie, tv, game, music, podcast or app
  std::string_view title;
  std::string_view subtitle;  // who made it
  int year = 0;
};

// The kinds of work there are, and the sources a link may name.
extern const Words kWorkKinds;
extern const Words kWorkProviders;

const std::vector<CatalogueWork>& workCatalogue();

// The work a source knows by this id, or nothing.
const CatalogueWork* catalogueWork(std::string_view provider, std::string_view externalID);

// The works whose title, maker or year hold every word of the query (ignoring case), of the
// kind when one is given: exact titles first, then titles that start with the query, then
// the rest, newest first within each.
std::vector<const CatalogueWork*> searchCatalogue(std::string_view query, std::string_view kind);

// The work's cover: a small PNG drawn in colours of its own.
Result<std::string> workCoverPng(const CatalogueWork& work);
// Where the sandbox serves that cover.
std::string workCoverURL(const Call& call, const CatalogueWork& work);

}  // namespace plovrin::sandbox

/*
 * Serves a fixed list of works that can be fetched whole, looked up by provider and id, or
 * searched by words, and draws a cover for each. Search and lookup hand out pointers into that one
 * constant list, so callers own nothing and the pointers stay good while the program runs. A
 * search folds the query, keeps the works that contain all its words, and sorts them by how well
 * the title fits. A cover is worked out from the work's own fields alone, so the same work gets
 * the same picture each time.
 */
#include "sandbox/library_upkeep/work_catalogue.h"

#include <fmt/format.h>

#include <algorithm>
#include <tuple>

#include "sandbox/stats/story_png.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

const Words kWorkKinds = {"book", "movie", "tv", "game", "music", "podcast", "app"};
// A provider in this list need not have a work in the catalogue: tvdb, googlebooks and youtube
// have none, so a lookup there finds nothing.
const Words kWorkProviders = {"tmdb",   "tvdb",   "igdb",  "openlibrary", "googlebooks",
                              "itunes", "tvmaze", "steam", "youtube",     "spotify"};

namespace {

// The ids are the sandbox's own, in the shape each source uses; they lead nowhere outside.
const std::vector<CatalogueWork> kCatalogue = {
    {"tmdb", "329865", "movie", "Arrival", "Denis Villeneuve", 2016},
    {"tmdb", "666277", "movie", "Past Lives", "Celine Song", 2023},
    {"tmdb", "965150", "movie", "Aftersun", "Charlotte Wells", 2022},
    {"tmdb", "693134", "movie", "Dune: Part Two", "Denis Villeneuve", 2024},
    {"tmdb", "438631", "movie", "Dune", "Denis Villeneuve", 2021},
    {"tmdb", "976893", "movie", "Perfect Days", "Wim Wenders", 2023},
    {"tmdb", "758866", "movie", "Drive My Car", "Ryusuke Hamaguchi", 2021},
    {"tmdb", "370755", "movie", "Paterson", "Jim Jarmusch", 2016},
    {"tmdb", "129", "movie", "Spirited Away", "Hayao Miyazaki", 2001},
    {"tmdb", "496243", "movie", "Parasite", "Bong Joon-ho", 2019},
    {"tmdb", "843", "movie", "In the Mood for Love", "Wong Kar-wai", 2000},
    {"tmdb", "531428", "movie", "Portrait of a Lady on Fire", "Celine Sciamma", 2019},
    {"tmdb", "335984", "movie", "Blade Runner 2049", "Denis Villeneuve", 2017},
    {"tmdb", "78", "movie", "Blade Runner", "Ridley Scott", 1982},
    {"tvmaze", "44778", "tv", "Severance", "Dan Erickson", 2022},
    {"tvmaze", "61102", "tv", "The Bear", "Christopher Storer", 2022},
    {"tvmaze", "8187", "tv", "Fleabag", "Phoebe Waller-Bridge", 2016},
    {"tvmaze", "1173", "tv", "Twin Peaks", "Mark Frost and David Lynch", 1990},
    {"tvmaze", "29508", "tv", "Dune: Prophecy", "Diane Ademu-John", 2024},
    {"openlibrary", "OL59863W", "book", "The Left Hand of Darkness", "Ursula K. Le Guin", 1969},
    {"openlibrary", "OL20893680W", "book", "Piranesi", "Susanna Clarke", 2020},
    {"openlibrary", "OL15313W", "book", "Middlemarch", "George Eliot", 1871},
    {"openlibrary", "OL893415W", "book", "Dune", "Frank Herbert", 1965},
    {"openlibrary", "OL59687W", "book", "A Wizard of Earthsea", "Ursula K. Le Guin", 1968},
    {"openlibrary", "OL59866W", "book", "The Dispossessed", "Ursula K. Le Guin", 1974},
    {"openlibrary", "OL20645966W", "book", "Klara and the Sun", "Kazuo Ishiguro", 2021},
    {"openlibrary", "OL2622451W", "book", "Jonathan Strange & Mr Norrell", "Susanna Clarke", 2004},
    {"openlibrary", "OL17930368W", "book", "Pachinko", "Min Jin Lee", 2017},
    {"igdb", "11737", "game", "Outer Wilds", "Mobius Digital", 2019},
    {"igdb", "113112", "game", "Hades", "Supergiant Games", 2020},
    {"igdb", "119133", "game", "Elden Ring", "FromSoftware", 2022},
    {"igdb", "26226", "game", "Celeste", "Maddy Makes Games", 2018},
    {"igdb", "26472", "game", "Disco Elysium", "ZA/UM", 2019},
    {"igdb", "14593", "game", "Hollow Knight", "Team Cherry", 2017},
    {"steam", "653530", "game", "Return of the Obra Dinn", "Lucas Pope", 2018},
    {"steam", "553420", "game", "Tunic", "Andrew Shouldice", 2022},
    {"spotify", "1vz94WpXDVYIEGja8cjFNa", "music", "Blue", "Joni Mitchell", 1971},
    {"spotify", "6dVIqQ8qmQ5GBnJ9shOYGE", "music", "OK Computer", "Radiohead", 1997},
    {"itunes", "1206591398", "music", "Carrie & Lowell", "Sufjan Stevens", 2015},
    {"itunes", "788236404", "podcast", "Song Exploder", "Hrishikesh Hirway", 2014},
    {"itunes", "1200361736", "podcast", "The Daily", "The New York Times", 2017},
    {"itunes", "1315010076", "app", "Sky Guide", "Fifth Star Labs", 2017},
};

// Colours by kind, for the band at the foot of a cover.
Rgb kindColour(std::string_view kind) {
  if (kind == "movie") return {194, 65, 12};
  if (kind == "tv") return {124, 58, 237};
  if (kind == "book") return {21, 128, 61};
  if (kind == "game") return {29, 78, 216};
  if (kind == "music") return {190, 24, 93};
  if (kind == "podcast") return {180, 83, 9};
  // Every kind not named above ends up here, app among them.
  return {71, 85, 105};
}

// This is the 32-bit FNV-1a hash, which gives the same value on every platform, as std::hash need
// not, so covers keep their look. The cast keeps bytes above 127 from being sign-extended where
// char is signed, and the multiplication wraps by design.
uint32_t hashOf(std::string_view text) {
  uint32_t hash = 2166136261u;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

// Takes seven bits of the hash, so the result lies between 40 and 167. The cover adds 80 to it for
// its light colour, which makes 247 at most and still fits a byte.
uint8_t channel(uint32_t hash, int shift) { return static_cast<uint8_t>(40 + ((hash >> shift) & 0x7f)); }

// Splits the folded text at spaces and tabs. Several in a row, or some at either end, give no
// empty words, which would match every work in a search.
std::vector<std::string> wordsOf(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : folded(text)) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      // A string that has been moved from holds an unspecified value, so it is cleared before the
      // next word is gathered.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

// The list is built during static initialisation, so it must not be asked for while another file's
// statics are still being set up.
const std::vector<CatalogueWork>& workCatalogue() { return kCatalogue; }

// Both parts have to match exactly, with no folding of case. The provider is needed as well as the
// id, since ids are only told apart within one source. Gives null when there is no such work.
const CatalogueWork* catalogueWork(std::string_view provider, std::string_view externalID) {
  for (const auto& work : kCatalogue) {
    if (work.provider == provider && work.externalID == externalID) return &work;
  }
  return nullptr;
}

std::vector<const CatalogueWork*> searchCatalogue(std::string_view query, std::string_view kind) {
  std::vector<std::string> words = wordsOf(query);
  // The words decide whether a work is found, and the whole query, trimmed and folded, decides how
  // high it ranks.
  std::string wanted = folded(trimmed(query));
  struct Found {
    int closeness;  // 0 the title, 1 the start of the title, 2 elsewhere
    const CatalogueWork* work;
  };
  std::vector<Found> found;
  for (const auto& work : kCatalogue) {
    if (!kind.empty() && work.kind != kind) continue;
    // The maker and the year are searched along with the title, so "dune 2021" finds the film of
    // that year and not the book.
    std::string haystack = fmt::format("{} {} {}", work.title, work.subtitle, work.year);
    // Every word has to occur, in any order and also inside a longer word. The check for an empty
    // list is needed because all_of is true for no words, and a blank query would then find the
    // whole catalogue.
    bool all = !words.empty() && std::all_of(words.begin(), words.end(), [&](const std::string& word) {
      return containsIgnoringCase(haystack, word);
    });
    if (!all) continue;
    std::string title = folded(work.title);
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the title begins with the query.
    int closeness = title == wanted ? 0 : title.rfind(wanted, 0) == 0 ? 1 : 2;
    found.push_back(Found{closeness, &work});
  }
  // Closest first, then newest first, with the year negated to turn its order round. For "dune"
  // this gives the film of 2021, the book of 1965, and then Dune: Part Two and Dune: Prophecy,
  // which are both of 2024 and stay in catalogue order because the sort is stable.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return std::make_tuple(a.closeness, -a.work->year) < std::make_tuple(b.closeness, -b.work->year);
  });
  std::vector<const CatalogueWork*> works;
  for (const auto& f : found) works.push_back(f.work);
  return works;
}

// A poster of 200 by 300: a field in the title's own colour, bars standing in for its lines
// of text, and the kind's colour at the foot.
Result<std::string> workCoverPng(const CatalogueWork& work) {
  // Hashes the provider and id, not the title, so the film and the book called Dune do not share a
  // colour just because of their name.
  uint32_t hash = hashOf(fmt::format("{}/{}", work.provider, work.externalID));
  Rgb field{channel(hash, 0), channel(hash, 8), channel(hash, 16)};
  Canvas canvas(200, 300, field);
  Rgb light{static_cast<uint8_t>(field.r + 80), static_cast<uint8_t>(field.g + 80),
            static_cast<uint8_t>(field.b + 80)};
  // One bar for each eight bytes of title begun, at most three: "Dune" gets one and "Past Lives"
  // two.
  size_t lines = std::min<size_t>(3, work.title.size() / 8 + 1);
  for (size_t i = 0; i < lines; ++i) {
    // Each bar reads the hash from four bits further on, so their widths differ. They run from 101
    // to 150, which with the margin of 20 stays inside the 200 across.
    int width = 150 - static_cast<int>((hash >> (i * 4)) % 50);
    canvas.fill(20, 40 + static_cast<int>(i) * 28, width, 16, light);
  }
  canvas.fill(20, 150, 60 + static_cast<int>(hash % 80), 8, light);
  // The band starts at 260 and is 40 high, which takes it exactly to the foot of the canvas.
  canvas.fill(0, 260, 200, 40, kindColour(work.kind));
  return canvas.png();
}

// The last two parts of the path are the pair that catalogueWork looks up. They go in unescaped,
// which holds as long as the catalogue's ids are plain letters and digits, as they are now.
std::string workCoverURL(const Call& call, const CatalogueWork& work) {
  return fmt::format("{}/work-covers/{}/{}", call.baseURL, work.provider, work.externalID);
}

}  // namespace plovrin::sandbox

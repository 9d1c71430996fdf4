// Naming things. Users name categories, topics, collections and spaces by the public id a list
// prints ("films-k7qm2x"), by the whole name ignoring case ("Past Lives"), or by the slug of the
// name ("past-lives"). An id with a slug costs no request; anything else is searched for, among
// one's own things first and in one's spaces only when nothing of one's own answers. The Resolver
// (frame/resolver.h) resolves over the run's Client; this header gives the pieces it is made of,
// the records it returns, and the rating and invite-link lookups.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "api/collections_records.h"
#include "api/library_records.h"
#include "api/lists.h"
#include "cli/command.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin {

// The three forms of public ids (lower-case ASCII letters and digits only).
// "past-lives-k7qm2x": words joined by "-" whose last word has six or more characters.
bool isSlugID(std::string_view text);
// "k7qm2x9": one word of six or more characters.
bool isBareID(std::string_view text);
// "past-lives": words joined by single "-".
bool isSlug(std::string_view text);

// What matching looks at in any record.
struct named {
  std::string ID;
  std::string Name;

  // The id without its last "-" and what follows; the whole id when it has no "-" after its first
  // character.
  std::string slug() const;
  // Whether the record answers to the given name: the id exactly, the whole name ignoring case
  // (Unicode case folding), or the id's slug exactly; the given name is trimmed first.
  bool names(std::string_view given) const;
};

// One page of some list, searched with a query and seen as named records.
using searcher = std::function<Result<api::List<named>>(const Context&, const api::ListQuery&)>;

// A searcher over a list operation whose records have ID and Name.
template <class List>
searcher searcherOf(List list) {
  return
      [list = std::move(list)](const Context& ctx, const api::ListQuery& query) -> Result<api::List<named>> {
        PLOVRIN_TRY(auto got, list(ctx, query));
        api::List<named> page;
        page.Page = got.Page;
        page.Items.reserve(got.Items.size());
        for (const auto& item : got.Items) page.Items.push_back(named{item.ID, item.Name});
        return page;
      };
}

// What to ask the service for: the first word of a slug (the service matches names containing
// it; the whole slug is then compared here), otherwise the name as given.
std::string searchTerm(std::string_view given);

// Every page of the searcher's results for the name.
Result<std::vector<named>> candidates(const Context& ctx, const searcher& search, std::string_view given);

// The id of the one candidate that answers to the name. Several: exit 2 listing their ids. None:
// the name itself when it is a bare id, otherwise exit 5 (a noMatch error).
Result<std::string> match(std::string_view noun, std::string_view given, const std::vector<named>& found);
// The same with the plural named, for a noun whose plural is not made by its last word
// ("topic in Favourites", "topics in Favourites").
Result<std::string> match(std::string_view noun, std::string_view nouns, std::string_view given,
                          const std::vector<named>& found);

// Whether an error is match's "nothing answers" (and not an ambiguity or a failed request).
bool isNoMatch(const Error& err);

// match's "nothing answers" with a second line naming the close names among `seen` ("Did you mean
// \"Films\"?", frame/close_names.h); the same exit code, still a noMatch error. Any other error,
// or one with no name close, comes back unchanged.
Error withCloseNames(const Error& err, std::string_view given, const std::vector<named>& seen);

// An id with a slug as it is; otherwise the candidates of the searcher, then match. When nothing
// answers, the error names the close names among the candidates; when none is close, among one
// more page of the searcher (searched by the name's first word, or unfiltered when that is what
// was searched already). A failure of that one further request leaves the error as it was.
Result<std::string> lookup(const Context& ctx, std::string_view noun, std::string_view given,
                           const searcher& search);

// lookup among one's own things; when nothing answers, among the things of every space one
// belongs to, all at once. Close names are looked for as lookup does, among everything fetched,
// then in one more page of one's own things. `spaces` lists one's spaces; `inSpace` makes the searcher of one
// space.
Result<std::string> orInSpaces(const Context& ctx, std::string_view noun, std::string_view given,
                               const searcher& own, const searcher& spaces,
                               const std::function<searcher(const std::string& spaceID)>& inSpace);

// A topic named by its category and itself.
struct topicIDs {
  std::string categoryID;
  std::string topicID;
};

// A topic read after resolving it, with its scale, dimensions and ratings.
struct openedTopic {
  api::TopicDetail Topic;
  std::string categoryID;
  std::string topicID;
};

// One of the topic's ratings: "latest" (the first listed) or an id.
Result<api::Rating> ratingID(const api::TopicDetail& topic, std::string_view given);

// Refuses (exit 2) a text that cannot be an id the service gave: empty, "." or "..", or holding a
// blank, a control character, "/", "\\", "?", "#" or "%". Ids go into request paths; what cannot
// be one must not reach the service as another address.
Status checkID(std::string_view noun, std::string_view given);
// The validator, then checkID of the argument at that place when there is one.
cli::ArgsValidator withIDAt(cli::ArgsValidator validator, std::size_t place, std::string noun);

// The token of an invite link, or the token itself.
Result<std::string> inviteToken(std::string_view given);

}  // namespace plovrin

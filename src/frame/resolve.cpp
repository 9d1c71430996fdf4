// Name resolution: public id patterns, matching names, and the App methods that turn what the
// user typed into the ids of categories, topics, collections and spaces.
#include "frame/resolve.h"

#include <fmt/format.h>

#include <algorithm>

#include "api/collections.h"
#include "api/library.h"
#include "api/searchers.h"
#include "api/url.h"
#include "cli/command.h"
#include "frame/app.h"
#include "frame/close_names.h"
#include "frame/paging.h"
#include "support/unicode.h"
#include "ui/text.h"

namespace plovrin {
namespace {

bool isWordChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The lengths of the "-"-separated words of the text, or nothing when a character is neither a
// word character nor "-", or a word is empty.
std::optional<std::vector<std::size_t>> slugWords(std::string_view text) {
  // Starts with one word of length 0, so words.back() is valid from the first character on.
  // "ab-cde" ends as {2, 3}.
  std::vector<std::size_t> words{0};
  for (char c : text) {
    if (c == '-') {
      // A "-" while the current word is still empty means a leading or doubled "-".
      if (words.back() == 0) return std::nullopt;
      words.push_back(0);
    } else if (isWordChar(c)) {
      ++words.back();
    } else {
      return std::nullopt;
    }
  }
  // Catches the empty text and a trailing "-", which the loop lets through.
  if (words.back() == 0) return std::nullopt;
  return words;
}

// The detail that marks match's "nothing answers".
struct noMatchDetail : ErrorDetail {};

}  // namespace

// Needs two words or more, the last with at least six characters: "past-lives-k3x9q2" passes,
// "past-lives" does not, because "lives" has five. lookupAmong takes a text of this shape as an id
// without asking the service.
bool isSlugID(std::string_view text) {
  auto words = slugWords(text);
  return words && words->size() >= 2 && words->back() >= 6;
}

// The same six-character minimum for a single word. An ordinary lower-case word such as "travel"
// has this shape too, so match() tries the names before it falls back on this.
bool isBareID(std::string_view text) {
  auto words = slugWords(text);
  return words && words->size() == 1 && words->back() >= 6;
}

bool isSlug(std::string_view text) { return slugWords(text).has_value(); }

// The id without its last "-" part: "past-lives-k3x9q2" gives "past-lives". An id with no "-", or
// with its only one in front, is returned whole, so the result is not cut to nothing.
std::string named::slug() const {
  auto dash = ID.rfind('-');
  if (dash == std::string::npos || dash == 0) return ID;
  return ID.substr(0, dash);
}

// Accepts the whole id, the name or the slug. Only the name is compared through equalFold; the id
// and the slug must be equal character for character.
bool named::names(std::string_view given) const {
  std::string_view wanted = trimSpace(given);
  if (wanted == ID) return true;
  if (equalFold(trimSpace(Name), wanted)) return true;
  auto dash = ID.rfind('-');
  return dash != std::string::npos && dash != 0 && wanted == std::string_view(ID).substr(0, dash);
}

// A slug is searched by its first word, since the service matches names and a name need not
// contain the dashes: "past-lives" is searched as "past". The wider result is narrowed again by
// named::names. Text that is not a slug, such as "Past-Lives" with its capitals, is searched as
// given.
std::string searchTerm(std::string_view given) {
  auto dash = given.find('-');
  if (dash != std::string_view::npos && isSlug(given)) return std::string(given.substr(0, dash));
  return std::string(given);
}

Result<std::vector<named>> candidates(const Context& ctx, const searcher& search, std::string_view given) {
  // Follows every page, because match() has to see all candidates: a second record of the same
  // name on a later page makes the name ambiguous, and stopping early would pick the first as if
  // it were the only one.
  paging every;
  every.all = true;
  const std::string term = searchTerm(given);
  PLOVRIN_TRY(auto found, pages(ctx, every, [&](const Context& c, int page) {
                api::ListQuery query;
                query.Search = term;
                query.Page = page;
                return search(c, query);
              }));
  return std::move(found.Items);
}

Result<std::string> match(std::string_view noun, std::string_view given, const std::vector<named>& found) {
  return match(noun, ui::plural(noun), given, found);
}

// Exactly one match gives its id. Several are a usage error that lists the ids, so the user can
// choose one. None is a not-found error, unless the text has the shape of a bare id.
Result<std::string> match(std::string_view noun, std::string_view nouns, std::string_view given,
                          const std::vector<named>& found) {
  std::vector<std::string> ids;
  for (const auto& candidate : found) {
    if (candidate.names(given)) ids.push_back(candidate.ID);
  }
  if (ids.size() == 1) return ids.front();
  if (ids.size() > 1) {
    return usageErrorf("{} {} are named {}; name one by its id: {}", ids.size(), nouns, cli::goQuote(given),
                       fmt::join(ids, ", "));
  }
  // A bare id names nothing by its name, but may well be an id the lists did not show.
  if (isBareID(given)) return std::string(given);
  // The marker travels inside the error, so that isNoMatch can tell this case from other not-found
  // errors without reading the message.
  Error none("no match", std::make_shared<noMatchDetail>());
  return exitError(
      ExitCode::notFound,
      Error(fmt::format("no {} is named {}. Name it by its id (the ID column of the list) or its "
                        "whole name: {}",
                        noun, cli::goQuote(given), none.message()),
            nullptr, none));
}

bool isNoMatch(const Error& err) { return errorAs<noMatchDetail>(err) != nullptr; }

// Adds a line of suggestions to a no-match error and returns other errors unchanged. The new error
// carries the old one with it.
Error withCloseNames(const Error& err, std::string_view given, const std::vector<named>& seen) {
  if (!isNoMatch(err)) return err;
  auto names = closeNames(given, seen);
  if (names.empty()) return err;
  return Error(err.message() + "\n" + didYouMean(names), nullptr, err);
}

namespace {

// What a lookup came to, with the records it looked at on the way.
struct lookedUp {
  Result<std::string> id;
  std::vector<named> seen;
};

lookedUp lookupAmong(const Context& ctx, std::string_view noun, std::string_view given,
                     const searcher& search) {
  // A full id needs no request, so it is not checked for existence here.
  if (isSlugID(given)) return {std::string(given), {}};
  // Refused before searching, since a blank term would not narrow the list.
  if (isBlank(given)) return {usageErrorf("the {} is missing", noun), {}};
  auto found = candidates(ctx, search, given);
  if (!found) return {found.error(), {}};
  auto id = match(noun, given, *found);
  // The records go back even when nothing matched, so that suggesting() can look for close names
  // among them without a new request.
  return {std::move(id), std::move(*found)};
}

// The first word of a name: up to its first blank or "-".
std::string_view firstWord(std::string_view given) {
  std::string_view trimmed = trimSpace(given);
  auto end =
      std::find_if(trimmed.begin(), trimmed.end(), [](char c) { return c == ' ' || c == '\t' || c == '-'; });
  return trimmed.substr(0, static_cast<std::size_t>(end - trimmed.begin()));
}

// A not-found error with the close names among what was seen; when none is close, among one more
// page of the searcher. A typo seldom comes back from a search for itself, so that page is searched
// by the name's first word ("Past" of "Past Lvies"), or not filtered at all when the first word is
// what was searched already.
Error suggesting(const Context& ctx, const Error& err, std::string_view given, const std::vector<named>& seen,
                 const searcher& search) {
  if (!isNoMatch(err)) return err;
  // The records already fetched are tried first, which saves the extra request when one of them is
  // close.
  if (!closeNames(given, seen, 1).empty()) return withCloseNames(err, given, seen);
  api::ListQuery query;
  // For "Past Lvies" the first word "Past" differs from the term searched, so it becomes the
  // filter. For "past-lvies" both are "past", and the search stays empty so that it does not
  // repeat the same result.
  if (std::string word(firstWord(given)); word != searchTerm(given)) query.Search = word;
  auto more = search(ctx, query);
  // The extra page only serves the hint. If fetching it fails, the user still gets the original
  // not-found error and not the failure of the hint.
  if (!more) return err;
  return withCloseNames(err, given, more->Items);
}

}  // namespace

Result<std::string> lookup(const Context& ctx, std::string_view noun, std::string_view given,
                           const searcher& search) {
  auto found = lookupAmong(ctx, noun, given, search);
  if (found.id) return found.id;
  return suggesting(ctx, found.id.error(), given, found.seen, search);
}

Result<std::string> orInSpaces(const Context& ctx, std::string_view noun, std::string_view given,
                               const searcher& own, const searcher& spaces,
                               const std::function<searcher(const std::string& spaceID)>& inSpace) {
  auto mine = lookupAmong(ctx, noun, given, own);
  // Spaces are searched only when the user's own list had no match. A match there wins, and an
  // ambiguous name or a failed request is returned as it is.
  if (mine.id || !isNoMatch(mine.id.error())) return mine.id;

  paging every;
  every.all = true;
  PLOVRIN_TRY(auto joined, pages(ctx, every, [&](const Context& c, int page) {
                api::ListQuery query;
                query.Page = page;
                return spaces(c, query);
              }));
  // Collects the candidates of all joined spaces before matching, so that a name found in two
  // spaces is reported as ambiguous and not settled by the order of the spaces. A failed request
  // for one space ends the whole lookup.
  std::vector<named> found;
  for (const auto& space : joined.Items) {
    PLOVRIN_TRY(auto theirs, candidates(ctx, inSpace(space.ID), given));
    found.insert(found.end(), theirs.begin(), theirs.end());
  }
  auto id = match(noun, given, found);
  if (id) return id;
  // The user's own records are added only after the match has failed. They were already found not
  // to match, and are here just as possible suggestions, ahead of those from the spaces.
  found.insert(found.begin(), mine.seen.begin(), mine.seen.end());
  return suggesting(ctx, id.error(), given, found, own);
}

Result<api::Rating> ratingID(const api::TopicDetail& topic, std::string_view given) {
  // Must come before "latest", as front() on an empty vector is undefined.
  if (topic.Ratings.empty())
    return exitError(ExitCode::notFound, errorf("{} has no ratings of yours yet", topic.Name));
  // Takes the first entry, and so relies on the ratings being listed newest first.
  if (given == "latest") return topic.Ratings.front();
  for (const auto& rating : topic.Ratings) {
    if (rating.ID == given) return rating;
  }
  return exitError(ExitCode::notFound,
                   errorf("{} has no rating {} of yours; `plovrin ratings list` shows their ids", topic.Name,
                          cli::goQuote(given)));
}

namespace {

// The decoded path of an address or of a bare path; nothing when it cannot be read as one.
std::optional<std::string> urlPath(std::string_view text) {
  // Control characters are refused anywhere in the text, even in a query or fragment that would be
  // cut off below.
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
  }
  text = text.substr(0, text.find('#'));
  text = text.substr(0, text.find('?'));
  std::string_view path = text;
  auto colon = text.find(':');
  auto slash = text.find('/');
  // A ":" ends a scheme only when it comes before the first "/"; a later one belongs to the path
  // or to a port.
  if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
    // A scheme: a letter, then letters, digits, "+", "-" or ".".
    std::string_view scheme = text.substr(0, colon);
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return std::nullopt;
    for (char c : scheme) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
        return std::nullopt;
    }
    path = text.substr(colon + 1);
  }
  if (path.starts_with("//")) {
    // After "//" comes the host part, up to the next "/". An address that has nothing after its
    // host gets an empty path.
    std::string_view authority = path.substr(2);
    auto end = authority.find('/');
    path = end == std::string_view::npos ? std::string_view() : authority.substr(end);
    authority = authority.substr(0, end);
    // Drops any user information up to the last "@", so that a ":" inside it is not taken for the
    // start of a port.
    authority =
        authority.substr(authority.rfind('@') == std::string_view::npos ? 0 : authority.rfind('@') + 1);
    auto portColon = authority.rfind(':');
    // In a bracketed IPv6 host such as "[::1]" the last ":" has a "]" after it, so it is no port.
    // Otherwise only digits may follow the ":".
    if (portColon != std::string_view::npos && authority.find(']', portColon) == std::string_view::npos) {
      for (char c : authority.substr(portColon + 1)) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
      }
    }
  }
  // Decoding comes last, so an encoded "%3F" or "%23" stays part of the path and does not cut it
  // short.
  return api::percentDecode(path);
}

}  // namespace

Status checkID(std::string_view noun, std::string_view given) {
  // "." and ".." contain no refused character, but in a URL path they are steps and not names, so
  // they are tested on their own.
  const bool shapeless = given.empty() || given == "." || given == "..";
  const bool strayCharacter = std::any_of(given.begin(), given.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    // Refuses blanks, control characters and the characters with a meaning of their own in a URL
    // path. Bytes above 0x7F pass, which is why the comparison is made on unsigned values.
    return byte <= ' ' || byte == 0x7F || c == '/' || c == '\\' || c == '?' || c == '#' || c == '%';
  });
  if (shapeless || strayCharacter) {
    // Picks the article for the message: "not an invite id", but "not a topic id".
    const bool vowel =
        !noun.empty() && std::string_view("aeiou").find(noun.front()) != std::string_view::npos;
    return usageErrorf("not {} {} id: {}", vowel ? "an" : "a", noun, cli::goQuote(given));
  }
  return ok();
}

cli::ArgsValidator withIDAt(cli::ArgsValidator validator, std::size_t place, std::string noun) {
  // The returned validator owns its copies of the wrapped one and of the noun, so it can outlive
  // this call.
  return [validator = std::move(validator), place, noun = std::move(noun)](const cli::Command& command,
                                                                           const cli::Args& args) -> Status {
    PLOVRIN_CHECK(validator(command, args));
    // Runs only after the wrapped validator has accepted the arguments. A place beyond the last
    // argument is passed over, which leaves an optional id optional.
    if (place < args.size()) PLOVRIN_CHECK(checkID(noun, args[place]));
    return ok();
  };
}

Result<std::string> inviteToken(std::string_view given) {
  std::string_view link = trimSpace(given);
  // Text without a "/" is taken as the token itself; anything else is read as a link, whose last
  // path part is the token. A path "/join/k3x9/" loses its outer slashes and gives "k3x9".
  if (link.find('/') == std::string_view::npos) {
    if (link.empty()) return usageErrorf("the invite link is missing");
    return std::string(link);
  }
  auto path = urlPath(link);
  if (!path) return usageErrorf("that does not look like an invite link: {}", cli::goQuote(link));
  // A view into `path`, which must therefore stay alive until the result is copied out.
  std::string_view trimmed = *path;
  while (!trimmed.empty() && trimmed.front() == '/') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  return std::string(
      trimmed.substr(trimmed.rfind('/') == std::string_view::npos ? 0 : trimmed.rfind('/') + 1));
}

// ---- The App's resolvers ---------------------------------------------------------------------

Result<std::string> App::categoryID(const Context& ctx, const std::string& given, const std::string& space) {
  // Client is dereferenced at once, so it must be set by now. The command-level methods below ask
  // for the sign-in before they get here.
  api::Client& client = *Client;
  // A named space limits the search to that space: its name is resolved first, and the user's own
  // categories are not looked at.
  if (!space.empty()) {
    PLOVRIN_TRY(auto spaceID, spaceID(ctx, space));
    return lookup(ctx, "category", given, searcherOf(api::SpaceCategorySearcher(client, spaceID)));
  }
  // Without a space, the user's own categories come first and those of the joined spaces after
  // them. The lambda holds the client by reference, which is enough as it is only needed during
  // this call.
  return orInSpaces(ctx, "category", given, searcherOf(api::CategorySearcher(client)),
                    searcherOf(api::SpaceSearcher(client)), [&client](const std::string& id) {
                      return searcherOf(api::SpaceCategorySearcher(client, id));
                    });
}

Result<std::string> App::topicID(const Context& ctx, const std::string& categoryID,
                                 const std::string& given) {
  // Topics are searched within one category, so categoryID must already be a resolved id and not a
  // name.
  return lookup(ctx, "topic", given, searcherOf(api::TopicSearcher(*Client, categoryID)));
}

Result<std::string> App::collectionID(const Context& ctx, const std::string& given,
                                      const std::string& space) {
  // Works as categoryID does, with the searchers for collections in place of those for categories.
  api::Client& client = *Client;
  if (!space.empty()) {
    PLOVRIN_TRY(auto spaceID, spaceID(ctx, space));
    return lookup(ctx, "collection", given, searcherOf(api::SpaceCollectionSearcher(client, spaceID)));
  }
  return orInSpaces(ctx, "collection", given, searcherOf(api::CollectionSearcher(client)),
                    searcherOf(api::SpaceSearcher(client)), [&client](const std::string& id) {
                      return searcherOf(api::SpaceCollectionSearcher(client, id));
                    });
}

Result<std::string> App::spaceID(const Context& ctx, const std::string& given) {
  return lookup(ctx, "space", given, searcherOf(api::SpaceSearcher(*Client)));
}

Result<topicIDs> App::topicRef(const Context& ctx, const std::string& category, const std::string& topic) {
  // The order matters: the topic search needs the category's id. If the category cannot be
  // resolved, no topic is searched for.
  PLOVRIN_TRY(auto categoryID, categoryID(ctx, category));
  PLOVRIN_TRY(auto topicID, topicID(ctx, categoryID, topic));
  return topicIDs{std::move(categoryID), std::move(topicID)};
}

Result<topicIDs> App::resolveTopic(const cli::Command& command, const std::string& category,
                                   const std::string& topic) {
  // Someone signed out gets the sign-in error before any name is looked up.
  PLOVRIN_CHECK(requireSignIn());
  return topicRef(command.context(), category, topic);
}

Result<openedTopic> App::openTopic(const cli::Command& command, const std::string& category,
                                   const std::string& topic) {
  PLOVRIN_TRY(auto ids, resolveTopic(command, category, topic));
  PLOVRIN_TRY(auto detail, api::GetTopic(*Client, command.context(), ids.categoryID, ids.topicID));
  // The ids are moved only now, after GetTopic has used them. They are returned with the detail so
  // that the caller need not resolve the names again.
  return openedTopic{std::move(detail), std::move(ids.categoryID), std::move(ids.topicID)};
}

Result<api::CollectionDetail> App::openCollection(const cli::Command& command,
                                                  const std::string& collection) {
  // Sign-in, then the name, then the topics; the first step that fails gives the result.
  PLOVRIN_CHECK(requireSignIn());
  PLOVRIN_TRY(auto id, collectionID(command.context(), collection));
  return api::CollectionTopics(*Client, command.context(), id);
}

Result<std::string> App::resolveSpace(const cli::Command& command, const std::string& space) {
  PLOVRIN_CHECK(requireSignIn());
  return spaceID(command.context(), space);
}

}  // namespace plovrin

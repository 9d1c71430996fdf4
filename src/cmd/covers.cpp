// `plovrin covers search`: titles at the outside sources the service knows, with what
// `topics link` takes (source, id, kind, title, year) and the image address `topics cover` takes.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "api/search.h"
#include "cmd/commands.h"
#include "frame/app.h"
#include "support/record_codec.h"
#include "ui/text.h"

namespace plovrin {
namespace {

constexpr const char* kCoversSearchLongHelp =
    "Find a title at the free sources Plovrin knows (films, shows, books, games, music, podcasts,\n"
    "apps). The SOURCE, ID, KIND, TITLE and YEAR are what plovrin topics link takes; the image address\n"
    "is what plovrin topics cover takes.";

// The cells follow the order of the headers in searchCovers, so a column is added or moved in
// both. A missing or blank id shows as "-", while a missing year leaves its cell empty.
std::vector<std::string> coverRow(const api::CoverSuggestion& found) {
  return {found.Provider,
          ui::orNone(found.ExternalID),
          found.Kind,
          found.Title,
          found.Year ? std::to_string(*found.Year) : "",
          found.ImageURL};
}

// Sign-in is checked before the query is built, so a signed-out run ends without a request.
Status searchCovers(App& app, const cli::Command& command, const cli::Args& args, const std::string& kind) {
  PLOVRIN_CHECK(app.requireSignIn());
  // The words become one query with single blanks between them: the arguments Arrival and 2016 are
  // sent as "Arrival 2016", the same as if quoted together.
  std::string query;
  for (const auto& word : args) {
    if (!query.empty()) query += ' ';
    query += word;
  }
  // The kind goes on as typed, not checked here against those the flag's help lists; without
  // --kind it is empty and the request carries no kind.
  PLOVRIN_TRY(auto found, api::SearchCovers(*app.Client, command.context(), query, kind));
  // One line per title, an empty one for a title without an id, so lines match titles.
  std::vector<std::string> ids;
  ids.reserve(found.size());
  for (const auto& title : found) ids.push_back(title.ExternalID.value_or(""));
  // The table's rows are built only if the callback runs; it refers to found, a local, so it must
  // not be kept after this function returns.
  return app.Output.emit(toJSON(found), ids, [&] {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(found.size());
    for (const auto& title : found) rows.push_back(coverRow(title));
    return app.Output.table({"SOURCE", "ID", "KIND", "TITLE", "YEAR", "IMAGE"}, rows, 0, 0, 0);
  });
}

std::unique_ptr<cli::Command> newCoversSearchCommand(App& app) {
  // The flag writes through a raw pointer into this string, and the copy held by run keeps it
  // alive after this function returns.
  auto kind = std::make_shared<std::string>();
  auto command =
      subcommand("search <title>", "Find a title at the sources Plovrin knows: its cover, year and id there",
                 "  plovrin covers search Arrival --kind movie\n"
                 "  plovrin covers search \"The Left Hand of Darkness\" --kind book --json",
                 cli::minimumArgs(1));
  command->longHelp = kCoversSearchLongHelp;
  command->flags().addString("kind", 0, kind.get(), "",
                             "only this kind: book, movie, tv, game, music, podcast, app");
  app.Output.quietFlag(*command);
  command->run = [&app, kind](cli::Command& self, const cli::Args& args) {
    return searchCovers(app, self, args, *kind);
  };
  return command;
}

}  // namespace

// The description and alias are repeated in the covers row of commands.cpp, so they change
// together.
std::unique_ptr<cli::Command> newCoversCommand(App& app) {
  auto covers = group("covers", "Find covers and the real-world titles behind them", {"cover"});
  covers->add(newCoversSearchCommand(app));
  return covers;
}

}  // namespace plovrin

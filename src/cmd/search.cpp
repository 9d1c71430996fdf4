// `plovrin search`: everything the user can reach (topics, categories, collections, spaces and
// people) in one request. A topic's hit carries its category, so that it can be handed on to
// `rate` or `topics view` as it is.
#include "api/search.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "cmd/commands.h"
#include "frame/app.h"
#include "support/record_codec.h"

namespace plovrin {
namespace {

struct searchOptions {
  std::string type;
  int limit = 0;
};

std::string joinedQuery(const cli::Args& words) {
  std::string query;
  for (const auto& word : words) {
    if (!query.empty()) query += ' ';
    query += word;
  }
  return query;
}

Status search(App& app, const cli::Command& command, const cli::Args& args, const searchOptions& options) {
  // The service answers with one list: this limit only cuts it, it follows no pages.
  if (command.changed("limit") && options.limit < 1) return usageErrorf("--limit is at least 1");
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_TRY(auto hits, api::Search(*app.Client, command.context(), joinedQuery(args), options.type));
  if (options.limit > 0 && hits.size() > static_cast<std::size_t>(options.limit)) hits.resize(options.limit);

  std::vector<std::string> ids;
  ids.reserve(hits.size());
  for (const auto& hit : hits) ids.push_back(hit.ID);
  return app.Output.emit(toJSON(hits), ids, [&] {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(hits.size());
    for (const auto& hit : hits) {
      rows.push_back(
          {hit.Type, hit.CategoryID, hit.ID, hit.Name, hit.Detail.empty() ? hit.Context : hit.Detail});
    }
    return app.Output.table({"TYPE", "CATEGORY", "ID", "NAME", "IN"}, rows, 0, 0, 0);
  });
}

}  // namespace

std::unique_ptr<cli::Command> newSearchCommand(App& app) {
  auto options = std::make_shared<searchOptions>();
  auto command =
      subcommand("search <query>", "Search your topics, categories, collections, spaces and people",
                 "  plovrin search \"past lives\"\n"
                 "  plovrin search dune -t topic -q",
                 cli::minimumArgs(1));
  command->longHelp =
      "Search everything you can reach. A topic's CATEGORY and ID are what `plovrin rate` and `plovrin "
      "topics view` take.";
  auto& flags = command->flags();
  flags.addString("type", 't', &options->type, "",
                  "only one kind: topic, category, collection, space, person");
  flags.addInt("limit", 'n', &options->limit, 0, "print at most this many");
  app.Output.quietFlag(*command);
  command->run = [&app, options](cli::Command& self, const cli::Args& args) {
    return search(app, self, args, *options);
  };
  return command;
}

}  // namespace plovrin

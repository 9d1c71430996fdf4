// `plovrin steam`: a linked Steam account, the games of its library with their hours, importing
// chosen games into a category (or a new game list) and refreshing the hours later. A service
// without Steam import answers 404, which the client already turns into the switched-off message.
#include "api/steam.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "cli/command.h"
#include "cmd/commands.h"
#include "cmd/topic_print.h"
#include "frame/app.h"
#include "support/record_codec.h"
#include "ui/text.h"

namespace plovrin {
namespace {

// ---- status, link and unlink -------------------------------------------------------------------

Status printSteamLink(App& app, const api::SteamLink& link) {
  // An empty id links nothing either: there would be no account to name.
  if (!link.SteamID || link.SteamID->empty()) {
    app.Out << "No Steam account is linked. plovrin steam link <profile> links one.\n";
  } else {
    // A time that is missing and one that is empty both count as not refreshed yet, and are
    // printed as "never".
    const bool refreshed = link.SyncedAt && !link.SyncedAt->empty();
    // The id can be read directly because the branch above took the case without one. The profile
    // address may still be missing, which orNone covers.
    app.Out << fmt::format("Linked to {} ({}). Hours last refreshed: {}.\n", *link.SteamID,
                           ui::orNone(link.ProfileURL), refreshed ? *link.SyncedAt : "never");
  }
  return app.Output.flushOut();
}

Status showSteamLink(App& app, const cli::Command& command) {
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_TRY(auto link, api::SteamStatus(*app.Client, command.context()));
  // The JSON form is the link as received, so there an empty id is not turned into the sentence
  // about no linked account.
  return app.Output.emit(toJSON(link), {}, [&] { return printSteamLink(app, link); });
}

std::unique_ptr<cli::Command> newSteamStatusCommand(App& app) {
  auto command =
      subcommand("status", "Show the Steam account you linked", "  plovrin steam status", cli::noArgs());
  command->run = [&app](cli::Command& self, const cli::Args&) { return showSteamLink(app, self); };
  return command;
}

Status linkSteam(App& app, const cli::Command& command, const std::string& profile) {
  PLOVRIN_CHECK(app.requireSignIn());
  // The profile is sent as typed; which of the three accepted forms it has is not worked out here.
  PLOVRIN_TRY(auto linked, api::LinkSteam(*app.Client, command.context(), profile));
  changeReport report;
  report.Outcome = linked.Outcome;
  // The answer may come without an id even after a successful link, hence orNone.
  report.fallback = "Steam account linked: " + ui::orNone(linked.Value.SteamID) + ".";
  // The kind labels the value set below it, so the two are set together. Changes with nothing to
  // show, such as unlinking, set neither.
  report.kind = "steam";
  report.value = RawJSON(toJSON(linked.Value));
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newSteamLinkCommand(App& app) {
  auto command =
      subcommand("link <profile>", "Link a Steam account by its SteamID64, profile address or custom name",
                 "  plovrin steam link https://steamcommunity.com/id/mara/", cli::exactArgs(1));
  // Reading args[0] relies on exactArgs(1) above, which turns away any other count before run is
  // called.
  command->run = [&app](cli::Command& self, const cli::Args& args) { return linkSteam(app, self, args[0]); };
  return command;
}

Status unlinkSteam(App& app, const cli::Command& command) {
  PLOVRIN_CHECK(app.requireSignIn());
  // Runs at once, without asking for a --yes.
  PLOVRIN_TRY(auto outcome, api::UnlinkSteam(*app.Client, command.context()));
  changeReport report;
  report.Outcome = outcome;
  report.fallback = "Steam account unlinked.";
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newSteamUnlinkCommand(App& app) {
  auto command = subcommand("unlink", "Unlink the Steam account; games you imported stay",
                            "  plovrin steam unlink", cli::noArgs());
  command->run = [&app](cli::Command& self, const cli::Args&) { return unlinkSteam(app, self); };
  return command;
}

// ---- games -------------------------------------------------------------------------------------

Status listSteamGames(App& app, const cli::Command& command, bool onlyNew) {
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_TRY(auto library, api::GetSteamLibrary(*app.Client, command.context()));
  // The request can succeed and still report that the library was unreadable. This has to be
  // checked before the games are used, or the problem could pass for a library without games.
  if (library.Problem) {
    std::string problem = *library.Problem;
    // The problem comes as a code with underscores: "a_b" is shown as "a b".
    std::replace(problem.begin(), problem.end(), '_', ' ');
    return errorf("the Steam library cannot be read: {}", problem);
  }
  std::vector<api::SteamGame> games;
  // The games are moved out of library, which is why the loop takes them by non-const reference
  // and why library.Games must not be read afterwards.
  for (auto& game : library.Games) {
    if (!onlyNew || !game.Imported) games.push_back(std::move(game));
  }
  // Built from the filtered list, as are the rows and the JSON, so all three forms show the same
  // games. With --new and -q this is the list that import reads from a pipe.
  std::vector<std::string> ids;
  std::vector<std::vector<std::string>> rows;
  for (const auto& game : games) {
    ids.push_back(std::to_string(game.AppID));
    rows.push_back(
        {std::to_string(game.AppID), game.Name, plainNumber(game.Hours), game.Imported ? "yes" : "no"});
  }
  return app.Output.emit(toJSON(games), ids, [&] {
    return app.Output.table({"APP ID", "GAME", "HOURS", "IMPORTED"}, rows, 0, 0, 0);
  });
}

std::unique_ptr<cli::Command> newSteamGamesCommand(App& app) {
  auto command = subcommand("games", "List the games of the linked Steam library, to pick from",
                            "  plovrin steam games --new\n"
                            "  plovrin steam games --new -q | plovrin steam import --to new -",
                            cli::noArgs());
  // Shared so that the flag, parsed after this function returns, still has somewhere to write; the
  // run lambda holds the other copy.
  auto onlyNew = std::make_shared<bool>(false);
  command->flags().addBool("new", 0, onlyNew.get(), false, "only the games not imported yet");
  app.Output.quietFlag(*command);
  command->run = [&app, onlyNew](cli::Command& self, const cli::Args&) {
    return listSteamGames(app, self, *onlyNew);
  };
  return command;
}

// ---- import and sync ---------------------------------------------------------------------------

// "620": a Steam app id is a whole number written in decimal digits only.
Result<std::int64_t> steamAppID(const std::string& given) {
  std::int64_t id = 0;
  const char* end = given.data() + given.size();
  // The digits are checked first because from_chars accepts a minus sign for a signed type, so
  // "-5" would otherwise pass. Empty text fails here as well.
  const bool digits =
      !given.empty() && std::all_of(given.begin(), given.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits) {
    auto [stop, problem] = std::from_chars(given.data(), end, id);
    // Digits can still be too many: 99999999999999999999 does not fit in 64 bits, from_chars
    // reports it, and the user gets the same error as for a word. Leading zeros are fine: "007"
    // gives 7.
    if (problem == std::errc() && stop == end) return id;
  }
  return usageErrorf("a Steam app id is a number, got {}", cli::goQuote(given));
}

Status importSteamGames(App& app, const cli::Command& command, const cli::Args& args, const std::string& to) {
  // Checked before the words are read, so a forgotten --to is reported without waiting for stdin.
  if (to.empty()) return usageErrorf("give where they go with --to: a category, or new");
  PLOVRIN_TRY(auto words, app.lines(args));
  // Only stdin can leave nothing: an empty import is a mistake of the pipe before.
  if (words.empty()) return usageErrorf("give at least one Steam app id");
  // All the words are turned into ids before the sign-in check and the first request. One bad word
  // therefore stops the whole import, not just its own game.
  std::vector<std::int64_t> appIDs;
  appIDs.reserve(words.size());
  for (const auto& word : words) {
    PLOVRIN_TRY(auto id, steamAppID(word));
    appIDs.push_back(id);
  }
  // Has to stand before the category lookup, which already needs the service.
  PLOVRIN_CHECK(app.requireSignIn());
  const Context& ctx = command.context();
  std::string destination = to;
  // The exact word "new" is not looked up but sent on as it is, so a category that is itself
  // called "new" has to be given by its id. Anything else is resolved to a category id, and a
  // failed lookup ends the command before the import.
  if (to != "new") {
    PLOVRIN_TRY(auto id, app.Names.categoryID(ctx, to));
    destination = std::move(id);
  }
  // The ids go out in one call, in the order given and with any repeats left in.
  PLOVRIN_TRY(auto imported, api::ImportSteamGames(*app.Client, ctx, appIDs, destination));
  changeReport report;
  report.Outcome = imported.Outcome;
  report.fallback = "Imported.";
  report.kind = "import";
  report.value = RawJSON(toJSON(imported.Value));
  // Quiet output prints the id of the category the games went to. With "new" this is how a script
  // learns the id of the list just made.
  report.ids = {imported.Value.Category.ID};
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newSteamImportCommand(App& app) {
  auto command = subcommand("import <app-id>... | - --to <category|new>",
                            "Import games by their Steam app id into a category, or a new game list",
                            "  plovrin steam import 620 1145360 --to games\n"
                            "  plovrin steam games --new -q | plovrin steam import - --to new",
                            cli::minimumArgs(1));
  auto to = std::make_shared<std::string>();
  // The default is empty so that importSteamGames can tell that the flag was left out; --to with
  // empty text is refused in the same way.
  command->flags().addString("to", 0, to.get(), "",
                             "the category to import into (its id or name), or new for a new game list");
  app.Output.quietFlag(*command);
  // A lone "-" satisfies minimumArgs(1), so an empty pipe gets past the argument count and is
  // caught in importSteamGames.
  command->run = [&app, to](cli::Command& self, const cli::Args& args) {
    return importSteamGames(app, self, args, *to);
  };
  return command;
}

Status syncSteam(App& app, const cli::Command& command) {
  PLOVRIN_CHECK(app.requireSignIn());
  // Takes no list of games: the call carries nothing but the client and the context, so a refresh
  // cannot be narrowed from here.
  PLOVRIN_TRY(auto outcome, api::SyncSteam(*app.Client, command.context()));
  changeReport report;
  report.Outcome = outcome;
  report.fallback = "Hours refreshed.";
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newSteamSyncCommand(App& app) {
  auto command = subcommand("sync", "Refresh the hours of every game imported before", "  plovrin steam sync",
                            cli::noArgs());
  command->run = [&app](cli::Command& self, const cli::Args&) { return syncSteam(app, self); };
  return command;
}

}  // namespace

// The one function of this group that code elsewhere can call; the builders it puts together are
// local to the unnamed namespace.
std::unique_ptr<cli::Command> newSteamCommand(App& app) {
  auto steam = group("steam", "Bring your games in from Steam, with their hours");
  steam->add(newSteamStatusCommand(app));
  steam->add(newSteamLinkCommand(app));
  steam->add(newSteamUnlinkCommand(app));
  steam->add(newSteamGamesCommand(app));
  steam->add(newSteamImportCommand(app));
  steam->add(newSteamSyncCommand(app));
  return steam;
}

}  // namespace plovrin

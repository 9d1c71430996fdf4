// `plovrin friends`: the user's friends and friend requests, people found by name and people the
// user may know, and the steps of a friendship (ask, accept, decline, take back, end). People are
// named by username (frame/username.h).
#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "api/social.h"
#include "cmd/commands.h"
#include "frame/app.h"
#include "frame/username.h"
#include "support/record_codec.h"
#include "support/unicode.h"

namespace plovrin {
namespace {

// "83% of 40": how often the person's ratings agree with the user's, out of how many things both
// rated; "-" when the service could not tell.
std::string tasteMatch(const std::optional<double>& agreement, int overlap) {
  if (!agreement) return "-";
  // The agreement is already a percentage, not a fraction, and is rounded to a whole number: 82.6
  // with an overlap of 40 gives "83% of 40".
  return fmt::format("{:.0f}% of {}", *agreement, overlap);
}

// A date-time as its date; empty when absent.
std::string dateOf(const std::optional<std::string>& dateTime) {
  // Cuts the text without converting time zones: "2026-12-01T10:00:00Z" gives "2026-12-01".
  return dateTime ? std::string(firstChars(*dateTime, 10)) : std::string();
}

// The sign-in check, then the friends page (with the people found for a non-empty search).
Result<api::Friends> friendsPage(App& app, const cli::Command& command, const std::string& search) {
  PLOVRIN_CHECK(app.requireSignIn());
  // One request serves three commands: the friend list, the requests and the search each take
  // their own part of the returned page. Those that do not search pass an empty string.
  return api::GetFriends(*app.Client, command.context(), search);
}

// A template because friends, requests, found people and suggestions are separate lists; all it
// needs of an element is a Username. The order is kept, so the names match the rows of the table.
template <class Person>
std::vector<std::string> usernamesOf(const std::vector<Person>& people) {
  std::vector<std::string> usernames;
  usernames.reserve(people.size());
  for (const auto& person : people) usernames.push_back(person.Username);
  return usernames;
}

// ---- the lists ---------------------------------------------------------------------------------

Status listFriends(App& app, const cli::Command& command) {
  PLOVRIN_TRY(auto page, friendsPage(app, command, ""));
  const auto& friends = page.FriendList;
  // The rows are built inside the callback, so the work is done only if the output asks for a
  // table. Capturing by reference relies on the callback being used during this call, while the
  // page still exists.
  return app.Output.emit(toJSON(friends), usernamesOf(friends), [&] {
    std::vector<std::vector<std::string>> rows;
    for (const auto& person : friends) {
      rows.push_back({person.Username, person.Name, dateOf(person.FriendsSince),
                      tasteMatch(person.Agreement, person.Overlap)});
    }
    return app.Output.table({"USERNAME", "NAME", "FRIENDS SINCE", "TASTE MATCH"}, rows, 0, 0, 0);
  });
}

Status listRequests(App& app, const cli::Command& command) {
  PLOVRIN_TRY(auto page, friendsPage(app, command, ""));
  // Two keys keep the directions apart in JSON, as the REQUEST column does in the table.
  JSON both = JSON::object();
  both["received"] = toJSON(page.PendingRequests);
  both["sent"] = toJSON(page.SentRequests);
  // Only the requests waiting for the user's answer: those are what a script goes on to accept.
  return app.Output.emit(both, usernamesOf(page.PendingRequests), [&] {
    std::vector<std::vector<std::string>> rows;
    for (const auto& request : page.PendingRequests) {
      rows.push_back({"received", request.Username, request.Name, dateOf(request.CreatedAt)});
    }
    // Sent requests follow all the received ones; the two lists are not merged by date.
    for (const auto& request : page.SentRequests) {
      rows.push_back({"sent", request.Username, request.Name, dateOf(request.CreatedAt)});
    }
    return app.Output.table({"REQUEST", "USERNAME", "NAME", "DATE"}, rows, 0, 0, 0);
  });
}

Status findPeople(App& app, const cli::Command& command, const cli::Args& words) {
  std::string search;
  for (const auto& word : words) {
    // A blank is added only once there is text, so "Mara" and "Lind" give "Mara Lind", and an
    // empty first word leaves no blank at the front.
    if (!search.empty()) search += ' ';
    search += word;
  }
  PLOVRIN_TRY(auto page, friendsPage(app, command, search));
  const auto& found = page.SearchResults;
  return app.Output.emit(toJSON(found), usernamesOf(found), [&] {
    std::vector<std::vector<std::string>> rows;
    for (const auto& person : found) {
      // A copy, so that changing it for display leaves the record as it was. Underscores become
      // blanks in the table only: a state "a_b" reads "a b" there, while the JSON keeps it as the
      // service sent it.
      std::string state = person.Relationship.State;
      std::replace(state.begin(), state.end(), '_', ' ');
      rows.push_back({person.Username, person.Name, state});
    }
    return app.Output.table({"USERNAME", "NAME", "YOU ARE"}, rows, 0, 0, 0);
  });
}

Status listSuggestions(App& app, const cli::Command& command) {
  // Suggestions have a request of their own and do not go through friendsPage, so the sign-in
  // check is repeated here.
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_TRY(auto suggestions, api::FriendSuggestions(*app.Client, command.context()));
  return app.Output.emit(toJSON(suggestions), usernamesOf(suggestions), [&] {
    std::vector<std::vector<std::string>> rows;
    for (const auto& person : suggestions) {
      rows.push_back({person.Username, person.Name, tasteMatch(person.Agreement, person.Overlap),
                      std::to_string(person.MutualFriends), std::to_string(person.SharedSpaces)});
    }
    return app.Output.table({"USERNAME", "NAME", "TASTE MATCH", "MUTUAL FRIENDS", "SHARED SPACES"}, rows, 0,
                            0, 0);
  });
}

using listStep = Status (*)(App&, const cli::Command&);

// Builds the commands that take no arguments and differ only in their words and in the function
// they run. A new list needs a function with the listStep signature and one more call in
// newFriendsCommand.
std::unique_ptr<cli::Command> newListingCommand(App& app, std::string use, std::string shortHelp,
                                                listStep step) {
  // Must be built before the next line moves from use. Since these commands take no arguments, the
  // use text alone completes the example: "list" gives "  plovrin friends list".
  const std::string example = "  plovrin friends " + use;
  auto command = subcommand(std::move(use), std::move(shortHelp), example, cli::noArgs());
  app.Output.quietFlag(*command);
  // The step is a plain function pointer, so the copy in the callback has no lifetime to watch;
  // the app is held by reference and must outlive the command.
  command->run = [&app, step](cli::Command& self, const cli::Args&) { return step(app, self); };
  return command;
}

std::unique_ptr<cli::Command> newFindCommand(App& app) {
  auto command = subcommand("find <name>", "Find people to add by name or username",
                            "  plovrin friends find Mara Lind", cli::minimumArgs(1));
  app.Output.quietFlag(*command);
  // The name may be several words, so all the arguments are passed on, to be joined into one
  // search.
  command->run = [&app](cli::Command& self, const cli::Args& args) { return findPeople(app, self, args); };
  return command;
}

// ---- the steps of a friendship -------------------------------------------------------------------

struct friendStep {
  std::string verb;  // the subcommand
  std::string shortHelp;
  std::string action;    // Befriend's action
  std::string fallback;  // the sentence when the service sends none
};

// Shared by every step of a friendship; only the action and the fallback sentence differ. The
// username is checked before the sign-in, so a malformed one is reported without either a sign-in
// or a request.
Status befriend(App& app, const cli::Command& command, const friendStep& step, const std::string& given) {
  PLOVRIN_TRY(auto username, usernameArg(given));
  PLOVRIN_CHECK(app.requireSignIn());
  // Sends the username that usernameArg returned, not the text as typed.
  PLOVRIN_TRY(auto outcome, api::Befriend(*app.Client, command.context(), username, step.action));
  changeReport report;
  report.Outcome = std::move(outcome);
  // The service's own sentence is preferred; this one stands in when it sends none.
  report.fallback = step.fallback;
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> friendAction(App& app, friendStep step) {
  auto command = subcommand(step.verb + " <username>", step.shortHelp,
                            "  plovrin friends " + step.verb + " mara", cli::exactArgs(1));
  // The step is moved into the callback, which then owns its strings. This has to come after the
  // subcommand call above, which still reads the verb and the help. Exactly one argument is
  // required, so args[0] exists when the callback runs.
  command->run = [&app, step = std::move(step)](cli::Command& self, const cli::Args& args) {
    return befriend(app, self, step, args[0]);
  };
  return command;
}

}  // namespace

std::unique_ptr<cli::Command> newFriendsCommand(App& app) {
  auto friends = group("friends", "Your friends, friend requests and people you may know", {"friend"});
  friends->add(
      newListingCommand(app, "list", "List your friends, with how well your taste matches", listFriends));
  friends->add(newListingCommand(
      app, "requests", "List friend requests waiting for an answer, sent to you and by you", listRequests));
  friends->add(newFindCommand(app));
  friends->add(newListingCommand(app, "suggestions", "People you may know, and why", listSuggestions));
  // The fields are the verb, the help, the action and the fallback. The verb is what the user
  // types and the action is what the service receives; they differ for "add", which sends
  // "request", and are the same in the other rows.
  const friendStep steps[] = {
      {"add", "Send a friend request (or accept theirs, if they sent one)", "request",
       "Friend request sent."},
      {"accept", "Accept a friend request", "accept", "You are friends now."},
      {"decline", "Decline a friend request", "decline", "Request declined."},
      {"cancel", "Take back a friend request you sent", "cancel", "Request cancelled."},
      {"remove", "End a friendship", "remove", "No longer friends."},
  };
  // Each step is passed by value, so the commands keep their own copies after this local array is
  // gone.
  for (const auto& step : steps) friends->add(friendAction(app, step));
  return friends;
}

}  // namespace plovrin

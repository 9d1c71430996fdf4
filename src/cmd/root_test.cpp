// The frame through the program's entry point: help, version, exit codes and their lines,
// connecting (host and token rules), renewal written back to the configuration file.
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "build_info.h"
#include "cmd/commands.h"
#include "fake_service/fake_service.h"
#include "frame/app.h"
#include "support/runner.h"
#include "support/temp_folder.h"

namespace plovrin {
namespace {

namespace fs = std::filesystem;

// Ends the error output of wrong usage, after the message and any suggestions.
const char* const kUsageLine = "Run `plovrin --help` or `plovrin <command> --help` for usage.\n";

TEST(Root, HelpAndVersion) {
  TempFolder config;  // no file in it: signed out
  // The configuration path points into an empty temporary folder, so the runs do not depend on a
  // sign-in kept on the machine that runs the tests.
  RunOptions options{.env = {{"PLOVRIN_CONFIG", config.path("config.json")}}};
  // With no arguments the root's own run function answers, and as --version was not given it
  // prints the help.
  auto help = runPlovrin({}, options);
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("Rate, track and share your Plovrin from the terminal."), std::string::npos);
  EXPECT_NE(help.out.find("Exit codes\n  0  done\n"), std::string::npos);
  EXPECT_EQ(help.err, "");

  EXPECT_NE(help.out.find("--version "), std::string::npos) << help.out;

  // The command and the root's flag answer alike, in both forms.
  const std::string plain = std::string("plovrin ") + build::kVersion + "\n";
  // The doubled braces are fmt's way to write one. The keys come in alphabetical order, indented
  // by two spaces, and the output is compared to the last newline.
  const std::string json = fmt::format("{{\n  \"platform\": \"{}\",\n  \"version\": \"{}\"\n}}\n",
                                       build::kPlatform, build::kVersion);
  // The flag --json is tried both after the command and before --version, since it belongs to
  // every command while --version is the root's alone.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"version"}, plain},
      {{"--version"}, plain},
      {{"version", "--json"}, json},
      {{"--json", "--version"}, json},
  };
  for (const auto& [args, expected] : cases) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(args, " ")));
    auto version = runPlovrin(args, options);
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, expected);
    EXPECT_EQ(version.err, "");
  }
}

TEST(Root, HelpNeverConnects) {
  TempFolder config;
  // The text is broken on purpose, so a run that reads the file cannot succeed.
  config.write("config.json", "{ not json");
  // -h prints help even though connecting would fail on the broken file.
  auto result = runPlovrin({"version", "-h"}, {.env = {{"PLOVRIN_CONFIG", config.path("config.json")}}});
  EXPECT_EQ(result.code, 0);
  EXPECT_NE(result.out.find("Print this plovrin's version"), std::string::npos);

  // The counterpart of the run above: the same command without -h does read the file and fails.
  // This shows that the help succeeded by not connecting, and that a broken file is a failure with
  // code 1, not wrong usage with code 2.
  auto broken = runPlovrin({"version"}, {.env = {{"PLOVRIN_CONFIG", config.path("config.json")}}});
  EXPECT_EQ(broken.code, 1);
  // Only the start is compared, as what follows depends on how the JSON parser words its
  // complaint.
  EXPECT_EQ(broken.err.rfind("Error: read config: ", 0), 0u) << broken.err;
}

// Token and host are given in the environment so that connecting needs no configuration file, and
// what is reported is the wrong usage itself.
TEST(Root, UsageErrorsExitTwoWithTheUsageLine) {
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;
  };
  // "version --version" is an unknown flag because the root keeps --version among its own flags,
  // not the persistent ones its subcommands share. "--version extra" fails on the extra word
  // before the version is printed.
  const std::vector<Case> cases = {
      {{"bogus"}, "Error: unknown command \"bogus\" for \"plovrin\""},
      {{"version", "extra"}, "Error: unknown command \"extra\" for \"plovrin version\""},
      {{"version", "--bogus"}, "Error: unknown flag: --bogus"},
      {{"--version", "extra"}, "Error: unknown command \"extra\" for \"plovrin\""},
      {{"version", "--version"}, "Error: unknown flag: --version"},
      {{"api"}, "Error: accepts 1 arg(s), received 0"},
      {{"api", "me", "--json", "-q"}, "Error: give --json or --quiet, not both"},
      {{"ui"},
       "Error: the interactive mode needs a terminal; in scripts, run a command such as `plovrin categories "
       "list`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(c.args, " ")));
    auto result =
        runPlovrin(c.args, {.env = {{"PLOVRIN_TOKEN", "t"}, {"PLOVRIN_HOST", "http://127.0.0.1:9"}}});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.out, "");
    // The first line and the last are checked apart from each other, because other text such as
    // suggestions may stand between them.
    EXPECT_EQ(result.err.rfind(c.firstLine + "\n", 0), 0u) << result.err;
    EXPECT_TRUE(result.err.ends_with(kUsageLine)) << result.err;
  }
}

// The `api` command passes the path on, so each reply below reaches the user through the same
// error handling as that of other commands.
TEST(Root, ServiceErrorsChooseTheExitCodeAndTheirLine) {
  FakeService service;
  service.on("GET", "/v1/gone", FakeService::json(404, R"({"message": "No such category."})"));
  service.on("GET", "/v1/refused", FakeService::json(401, R"({"message": "Unauthenticated."})"));
  service.on("GET", "/v1/forbidden", FakeService::json(403, R"({"message": "You may not see this."})"));
  service.on(
      "GET", "/v1/invalid",
      FakeService::json(422, R"({"message": "The name is taken.", "errors": {"name": ["The name is taken."],
                                  "scale": ["The scale is wrong."]}})"));
  struct Case {
    std::string path;
    int code;
    std::string err;
  };
  // For 404 and 401 the program prints its own advice and drops the service's message. For 403 the
  // service's message is printed. For 422 each field gets a line with its name, and the general
  // message is left out. Only the first two have exit codes of their own; the others end with 1.
  const std::vector<Case> cases = {
      {"gone", 5, "Error: not found: no such id, or it is not visible to you. `plovrin search` finds ids.\n"},
      {"refused", 4,
       "Error: you are not signed in, or the token is no longer valid. Run `plovrin auth login`, or pass a "
       "valid "
       "--token.\n"},
      {"forbidden", 1, "Error: You may not see this.\n"},
      {"invalid", 1, "Error: name: The name is taken.\nscale: The scale is wrong.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto result =
        runPlovrin({"api", c.path}, {.env = {{"PLOVRIN_TOKEN", "t"}, {"PLOVRIN_HOST", service.url()}}});
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
}

TEST(Root, AGivenTokenIsUsedAndTheFileIsNeitherReadNorWritten) {
  FakeService service;
  // The refusal is deliberate: with a kept sign-in it would start a renewal, so the count at the
  // end can show that a given token starts none.
  service.on("GET", "/v1/me", FakeService::json(401, R"({"message": "Unauthenticated."})"));
  TempFolder config;
  config.write("config.json", "{ broken, but never read");
  // TOKEN_FLAG serves this loop as a mark to add --token to the arguments. In that second round
  // PLOVRIN_TOKEN is set too, so the header shows that the flag wins over the environment.
  for (const auto& [env, source] : std::vector<std::pair<std::map<std::string, std::string>, std::string>>{
           {{{"PLOVRIN_TOKEN", "from-env"}}, "from-env"},
           {{{"PLOVRIN_TOKEN", "from-env"}, {"TOKEN_FLAG", "1"}}, "from-flag"},
       }) {
    // The loop's pair is const, so the environment is copied before the configuration path is
    // added.
    auto vars = env;
    vars["PLOVRIN_CONFIG"] = config.path("config.json");
    std::vector<std::string> args = {"api", "me", "--host", service.url()};
    if (vars.count("TOKEN_FLAG")) {
      args.push_back("--token");
      args.push_back("from-flag");
    }
    auto result = runPlovrin(args, {.env = vars});
    // Code 4 means not signed in or a token no longer valid; the header below tells which token
    // was tried.
    EXPECT_EQ(result.code, 4) << result.err;
    EXPECT_EQ(service.last().header("Authorization"), "Bearer " + source);
  }
  EXPECT_EQ(config.read("config.json"), "{ broken, but never read") << "the file is untouched";
  EXPECT_EQ(service.count("POST", "/oauth/token"), 0u) << "no renewal without a kept sign-in";
}

TEST(Root, TheKeptTokenGoesOnlyToTheKeptHost) {
  FakeService service;
  // This reply is given with or without a token, so a run's success proves nothing about the token
  // here; the recorded headers do.
  service.on("GET", "/v1/me", FakeService::json(200, R"({"data": {"username": "mia"}})"));
  TempFolder config;
  config.write("config.json",
               fmt::format(R"({{"host": "{}", "token": "kept", "refreshToken": "r"}})", service.url()));

  // No host is given, so the run takes both host and token from the file.
  auto same = runPlovrin({"api", "me"}, {.env = {{"PLOVRIN_CONFIG", config.path("config.json")}}});
  EXPECT_EQ(same.code, 0) << same.err;
  EXPECT_EQ(service.last().header("Authorization"), "Bearer kept");

  // The same host with a trailing "/" is another host: no token is sent, but the address is trimmed.
  auto other = runPlovrin({"api", "me", "--host", service.url() + "/"},
                          {.env = {{"PLOVRIN_CONFIG", config.path("config.json")}}});
  EXPECT_EQ(other.code, 0) << other.err;
  EXPECT_FALSE(service.last().hasHeader("Authorization"));
  // Had the trailing slash been kept, the path would have started with two slashes.
  EXPECT_EQ(service.last().path, "/v1/me");

  // A host from the environment that is spelled exactly like the kept one still gets the kept
  // token. The path is given as "/me" here, and the leading slash makes no difference.
  auto byEnv =
      runPlovrin({"api", "/me"},
                 {.env = {{"PLOVRIN_CONFIG", config.path("config.json")}, {"PLOVRIN_HOST", service.url()}}});
  EXPECT_EQ(byEnv.code, 0);
  EXPECT_EQ(service.last().header("Authorization"), "Bearer kept");
}

TEST(Root, ARenewedTokenIsWrittenBackToTheFile) {
  FakeService service;
  // Only the new token is accepted, so the run can succeed only by renewing and then sending its
  // request again.
  service.on("GET", "/v1/me", [](const RecordedRequest& request) {
    if (request.header("Authorization") == "Bearer fresh") return FakeService::json(200, R"({"data": {}})");
    return FakeService::json(401, R"({"message": "Unauthenticated."})");
  });
  service.on("POST", "/oauth/token",
             FakeService::json(200, R"({"access_token": "fresh", "refresh_token": "r2"})"));
  TempFolder config;
  config.write("config.json",
               fmt::format(R"({{"host": "{}", "token": "stale", "refreshToken": "r1", "username": "mia"}})",
                           service.url()));

  auto result = runPlovrin({"api", "me"}, {.env = {{"PLOVRIN_CONFIG", config.path("config.json")}}});
  EXPECT_EQ(result.code, 0) << result.err;
  // One renewal, made with the refresh token from the file, is enough for the run.
  EXPECT_EQ(service.count("POST", "/oauth/token"), 1u);
  EXPECT_EQ(service.requests("POST", "/oauth/token")[0].formValue("refresh_token"), "r1");
  // The whole file is compared: both tokens are replaced by the new pair, while host and username
  // are kept. The order of the keys, the indent and the final newline count as well.
  EXPECT_EQ(config.read("config.json"),
            fmt::format("{{\n  \"host\": \"{}\",\n  \"token\": \"fresh\",\n  \"refreshToken\": \"r2\",\n"
                        "  \"username\": \"mia\"\n}}\n",
                        service.url()));
  // The new token goes to the file alone and shows up in neither output stream.
  EXPECT_EQ(result.out.find("fresh"), std::string::npos);
  EXPECT_EQ(result.err.find("fresh"), std::string::npos);
}

TEST(Root, TheInteractiveModeNeedsBothTerminals) {
  // Each round takes away one of the two terminals, and either one missing is wrong usage.
  for (auto [in, out] : {std::pair{true, false}, std::pair{false, true}}) {
    auto result =
        runPlovrin({"ui"}, {.env = {{"PLOVRIN_TOKEN", "t"}}, .stdinIsTerminal = in, .stdoutIsTerminal = out});
    EXPECT_EQ(result.code, 2);
  }
  // Set from inside the replaced RunTUI, so it stays false both when the mode never starts and
  // when it starts without a client to talk to the service.
  bool started = false;
  auto result = runPlovrin({"ui"}, {.env = {{"PLOVRIN_TOKEN", "t"}},
                                    .stdinIsTerminal = true,
                                    .stdoutIsTerminal = true,
                                    .setup = [&](App& app) {
                                      app.RunTUI = [&](const tui::Options& options) -> Status {
                                        started = options.Client != nullptr;
                                        return ok();
                                      };
                                    }});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_TRUE(started);
}

// The interactive sign-in polls through Wait: a run whose App replaced it (tests, to never sleep)
// must see its own hook there, not the mode's default that sleeps for real.
TEST(Root, TheInteractiveModeWaitsAndOpensTheBrowserThroughTheAppsHooks) {
  // These stand outside the run because the hooks below capture them by reference and fill them
  // while it goes on.
  std::vector<std::chrono::milliseconds> waited;
  std::vector<std::string> opened;
  Status waitedStatus = ok();
  Status openedStatus = ok();
  auto result = runPlovrin({"ui"}, {.env = {{"PLOVRIN_TOKEN", "t"}},
                                    .stdinIsTerminal = true,
                                    .stdoutIsTerminal = true,
                                    .setup = [&](App& app) {
                                      // Records the duration and returns at once, so a five-second
                                      // wait costs the test no time.
                                      app.Wait = [&](const Context&, std::chrono::milliseconds duration) {
                                        waited.push_back(duration);
                                        return ok();
                                      };
                                      app.OpenBrowser = [&](const std::string& address) {
                                        opened.push_back(address);
                                        return ok();
                                      };
                                      app.RunTUI = [&](const tui::Options& options) -> Status {
                                        // The hooks are checked before they are called, so a
                                        // missing one ends the run with an error, and the code
                                        // check below reports it.
                                        if (!options.Wait || !options.OpenBrowser)
                                          return Error("a hook is missing");
                                        // The calls are made from the place of the interactive
                                        // mode, with its options; the results are kept here and
                                        // checked after the run.
                                        waitedStatus =
                                            options.Wait(Context::background(), std::chrono::seconds(5));
                                        openedStatus = options.OpenBrowser("https://example.test/device");
                                        return ok();
                                      };
                                    }});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_TRUE(waitedStatus);
  EXPECT_TRUE(openedStatus);
  // Exactly one wait of 5000 ms and one address must have arrived, unchanged, at the App's hooks.
  EXPECT_EQ(waited, std::vector<std::chrono::milliseconds>{std::chrono::seconds(5)});
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.test/device"});
}

// ---- The top-level commands, each built only when a run goes into it ---------------------------

// The root lists its commands, completes their names and aliases and suggests them without building
// them, from what commands.cpp says of each; that must be what each family says of itself.
TEST(Root, TheRootShowsEachCommandAsItsFamilyDescribesItself) {
  std::istringstream in;
  std::ostringstream out, err;
  // The App is never run here. It gets empty input, captured output and an environment in which
  // each variable is empty, which is enough to build the command tree.
  App app(in, out, err, [](std::string_view) { return std::string(); });
  auto root = NewRootCommand(app);
  // Taken before commands() is called below, because that call builds the families. Taken later,
  // the listing might show what the families say and no longer what the root says without them.
  const std::string listing = root->usageText();
  std::set<std::string> offered;
  // An empty word completes to the names but not to the aliases, so each letter is asked for
  // instead. The set merges the answers into one sorted collection.
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    auto result = runPlovrin({"__complete", std::string(1, letter)});
    ASSERT_EQ(result.code, 0) << result.err;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) offered.insert(line);
  }

  std::set<std::string> named;
  for (const auto& command : root->commands()) {    // builds every family
    if (command->name() == "__complete") continue;  // hidden
    SCOPED_TRACE(command->name());
    // The line is pinned at both ends by its newlines. The name is padded to 15 columns, so "rate"
    // is followed by 11 spaces, then the one before the description.
    EXPECT_NE(listing.find(fmt::format("\n  {:<15} {}\n", command->name(), command->shortHelp)),
              std::string::npos)
        << listing;
    named.insert(command->name());
    named.insert(command->aliases.begin(), command->aliases.end());
  }
  // Equality works both ways: a name or alias that a family has but the root does not offer fails,
  // and so does one the root offers but no family has.
  EXPECT_EQ(offered, named);
  // Guards against a comparison that holds only because hardly anything was collected.
  EXPECT_GT(named.size(), 40u);
}

TEST(Root, UnknownCommandsAreSuggestedFromEveryName) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // "topcis" has two letters swapped and "rec" is the start of two names; its aliases, such as
  // recs, are not suggested. "xyzzy" is close to nothing and gets no suggestion block. "veiw" is
  // looked for among the commands of topics, not those of the root.
  const std::vector<Case> cases = {
      {{"topcis"}, "Error: unknown command \"topcis\" for \"plovrin\"\n\nDid you mean this?\n\ttopics\n"},
      {{"rec"},
       "Error: unknown command \"rec\" for \"plovrin\"\n\nDid you mean this?\n\trecap\n\trecommendations\n"},
      {{"--json", "categorie", "list"},
       "Error: unknown command \"categorie\" for \"plovrin\"\n\nDid you mean this?\n\tcategories\n"},
      {{"xyzzy"}, "Error: unknown command \"xyzzy\" for \"plovrin\"\n"},
      {{"topics", "veiw"},
       "Error: unknown command \"veiw\" for \"plovrin topics\"\n\nDid you mean this?\n\tview\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(c.args, " ")));
    auto result = runPlovrin(c.args);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.out, "");
    // The whole error output is compared, so the suggestions must stand between the message and
    // the usage line.
    EXPECT_EQ(result.err, c.err + kUsageLine);
  }
}

TEST(Root, FamiliesAnswerToTheirAliasesAndShowTheirOwnHelp) {
  // The help under the full name is the pattern for the four other ways to ask for it below, which
  // must print exactly the same text.
  auto notifications = runPlovrin({"notifications", "--help"});
  ASSERT_EQ(notifications.code, 0);
  EXPECT_EQ(notifications.out.rfind("Your notifications\n", 0), 0u) << notifications.out;
  // The aliases line starts with the command's own name, followed by the aliases.
  EXPECT_NE(notifications.out.find("\nAliases:\n  notifications, notification, inbox\n"), std::string::npos);
  EXPECT_NE(notifications.out.find("\nAvailable Commands:\n"), std::string::npos);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"inbox", "--help"}, {"notification", "-h"}, {"help", "inbox"}, {"help", "notifications"}}) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(args, " ")));
    auto alias = runPlovrin(args);
    EXPECT_EQ(alias.code, 0);
    EXPECT_EQ(alias.out, notifications.out);
    EXPECT_EQ(alias.err, "");
  }
  // The family is reached through its alias "topic" here, yet the usage line must show its proper
  // name, "topics".
  auto topics = runPlovrin({"help", "topic", "view"});
  EXPECT_EQ(topics.code, 0);
  EXPECT_EQ(topics.out, runPlovrin({"topics", "view", "--help"}).out);
  EXPECT_NE(topics.out.find("Usage:\n  plovrin topics view "), std::string::npos) << topics.out;

  // A command run through an alias of its family.
  FakeService service;
  service.on("GET", "/v1/categories",
             FakeService::json(200, R"({"data": [{"id": "films-k7qm2x", "name": "Films"}]})"));
  // The alias leads to the real command, not only to its help: the category is fetched from the
  // service, and -q reduces it to its id.
  auto listed = runPlovrin({"category", "list", "-q"},
                           {.env = {{"PLOVRIN_TOKEN", "t"}, {"PLOVRIN_HOST", service.url()}}});
  EXPECT_EQ(listed.code, 0) << listed.err;
  EXPECT_EQ(listed.out, "films-k7qm2x\n");
}

TEST(Root, CompletesTheTopLevelNamesAndTheWordsOfAFamily) {
  // An empty word lists names in alphabetical order, with no alias and without the hidden
  // __complete itself. A started word brings in aliases, after the names. A flag before the family
  // is passed over, "--j" finds the root's shared flags from within a subcommand, and an unknown
  // family completes to nothing.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"__complete", ""},
       "api\nauth\ncategories\ncollections\ncompletion\ncovers\nexport\nfeed\nfeedback\nfriends\nhelp\n"
       "imports\nnotes\nnotifications\nprofiles\nrate\nratings\nreactions\nrecap\nrecommendations\nreport\n"
       "search\nspaces\nstarter\nstats\nsteam\nstories\ntopics\ntracking\ntrash\nui\nupdate\nversion\n"},
      {{"__complete", "rec"}, "recap\nrecommendations\nrecommendation\nrecs\n"},
      {{"__complete", "help", "cat"}, "categories\ncategory\n"},
      {{"__complete", "--json", "topic", ""},
       "add\nbulk\ncopy\ncover\ndelete\nedit\nlink\nlist\nmerge\nmove\nprogress\nstatus\nunlink\nview\n"},
      {{"__complete", "version", "--j"}, "--jq\n--json\n"},
      {{"__complete", "nosuch", ""}, ""},
  };
  for (const auto& [args, expected] : cases) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(args, " ")));
    auto result = runPlovrin(args);
    // Even the unknown family ends with code 0 and an empty stderr, so a shell asking for
    // completions shows no error.
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");
  }
}

}  // namespace
}  // namespace plovrin

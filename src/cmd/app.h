// The application object: one per process, shared by every command. It owns the streams, the
// environment lookup, the hooks (browser, wait, terminal tests, interactive mode), the kept
// sign-in (Config) and the one service Client, and offers the operations every command uses:
// connecting, the sign-in check, the three output forms, paging, name resolution and argument
// values. Each group of operations is defined in its own file (named below).
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/client.h"
#include "cli/command.h"
#include "cmd/tui_options.h"
#include "config/config.h"
#include "platform/platform.h"
#include "support/context.h"
#include "support/json.h"
#include "support/result.h"

namespace plovrin {

struct paging;  // cmd/paging.h

// Runs plovrin with the process's arguments, streams and environment; returns the exit code.
int Execute(int argc, char** argv);

// What App::done reports: a change the service made.
struct changeReport {
  api::Outcome Outcome;           // the service's message and trash item; either may be empty
  std::string fallback;           // the message when the service sent none
  std::string kind;               // JSON member for the changed thing ("topic"); empty for none
  std::optional<Json> value;      // the changed thing (null in JSON when absent)
  std::vector<std::string> ids;   // what -q prints
  std::string text;               // the plain form's own sentence
  std::function<Status()> after;  // runs after the sentence in the plain form
};

class App {
 public:
  App(std::istream& in, std::ostream& out, std::ostream& err, platform::Environment env);
  ~App();

  // ---- State -----------------------------------------------------------------------------
  std::optional<plovrin::Config> Config;  // set by connect
  std::shared_ptr<api::Client> Client;    // set by connect
  std::istream& In;
  std::ostream& Out;
  std::ostream& Err;
  platform::Environment Env;
  std::function<Status(const std::string& address)> OpenBrowser;
  std::function<Status(const Context&, std::chrono::milliseconds)> Wait;
  std::function<bool()> InputIsTerminal;
  std::function<bool()> OutputIsTerminal;
  std::function<Status(const tui::Options&)> RunTUI;
  // The local clock; "today" and "this year" come from it, so tests can fix the day.
  std::function<std::chrono::system_clock::time_point()> Now;

  std::string host;         // --host
  std::string token;        // --token
  bool asJSON = false;      // --json
  bool quiet = false;       // -q/--quiet
  bool stateless = false;   // the token came from --token or PLOVRIN_TOKEN
  bool stdinTaken = false;  // stdin was read by a value given as "-"
  std::string tokenSource;  // "--token" or "PLOVRIN_TOKEN"

  // ---- The frame (root.cpp) ---------------------------------------------------------------
  // Settles host and token, reads the configuration file unless stateless, makes the Client.
  Status connect();
  std::shared_ptr<api::Client> newClient(const std::string& host, const std::string& token) const;
  // Exit 4 when the Client has no token.
  Status requireSignIn() const;
  bool isTerminal() const;
  Status interactive();
  // Puts the tokens into the Client, reads the account, keeps the sign-in unless stateless.
  Result<api::Account> saveSignIn(const Context& ctx, const api::Tokens& tokens);
  // Writes the tokens into the configuration file ("save sign-in: %w").
  Status keepTokens(const api::Tokens& tokens);
  // With --json: writes the value in the JSON form to Out and answers true; otherwise false.
  Result<bool> printJSON(const Json& value);

  // ---- Output (output.cpp) -------------------------------------------------------------
  // Adds -q/--quiet to a command.
  void quietFlag(cli::Command& command);
  // --json: the value; -q: the ids one per line; otherwise render().
  Status emit(const Json& value, const std::vector<std::string>& ids, const std::function<Status()>& render);
  Status done(const changeReport& report);
  // The table and its page hint; "Nothing here." on stderr when there are no rows.
  Status table(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows,
               int current, int last, int total);
  void printPageHint(int current, int last, int total);
  void printCursorHint(const std::string& next);
  // "" or "-": the bytes to stdout; otherwise the file (0644) and "Saved %s." on stderr.
  Status save(const std::string& path, std::string_view bytes);

  // ---- Paging (paging.cpp) ---------------------------------------------------------------
  // The first step of every list command: the page flags' check, then the sign-in check.
  Status ready(const cli::Command& command, const paging& flags) const;

  // ---- Name resolution (resolve.cpp) -------------------------------------------------------

  // ---- Argument values (input.cpp) ---------------------------------------------------------
};

// ---- Exit codes and errors (root.cpp) ------------------------------------------------------
// An error carrying exit code 2 with a formatted message.
template <class... Args>
Error usageErrorf(fmt::format_string<Args...> format, Args&&... args) {
  return exitError(2, errorf(format, std::forward<Args>(args)...));
}
// Wraps a validator so that its failures exit 2.
cli::ArgsValidator usageArgs(cli::ArgsValidator validator);
// A group command: its own run prints its help; no arguments.
std::unique_ptr<cli::Command> group(std::string use, std::string shortHelp, std::vector<std::string> aliases = {});
// 1, 2, 4 or 5 for an error.
int exitCode(const Error& err);
// Runs the root with the context and prints the error lines; returns the exit code.
int run(App& app, cli::Command& root, const Context& ctx, const std::vector<std::string>& args);
std::unique_ptr<cli::Command> NewRootCommand(App& app);

}  // namespace plovrin

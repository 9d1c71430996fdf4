// The application object: one per process, shared by every command. It owns the streams, the
// environment lookup, the hooks (browser, wait, terminal tests, interactive mode), the root's
// flags, the kept sign-in (Config) and the one service Client. What commands print goes through
// its Output (frame/output.h) and the names they are given through its Resolver (frame/
// resolver.h); the App itself offers connecting, the sign-in check, the paging check and argument
// values. Each group of operations is defined in its own file (named below).
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "api/client.h"
#include "cli/command.h"
#include "config/config.h"
#include "frame/global_flags.h"
#include "frame/jq_filter.h"
#include "frame/output.h"
#include "frame/resolver.h"
#include "platform/child_process.h"
#include "platform/credential_store.h"
#include "platform/platform.h"
#include "support/context.h"
#include "support/json.h"
#include "support/record.h"
#include "support/result.h"
#include "tui/options.h"
#include "ui/visible_text.h"

namespace plovrin {

struct paging;  // frame/paging.h

class App {
 public:
  App(std::istream& in, std::ostream& out, std::ostream& err, platform::Environment env);
  ~App();

  // ---- State -----------------------------------------------------------------------------
  std::optional<plovrin::Config> ConfigFile;  // the kept sign-in; set by connect
  std::shared_ptr<api::Client> Client;        // set by connect
  // Names given on the command line turned into ids, over Client (frame/resolver.h).
  Resolver Names;
  std::istream& In;
  // What the command prints, in the form asked for (frame/output.h); Out and Err are its streams.
  plovrin::Output Output;
  std::ostream& Out;
  std::ostream& Err;
  platform::Environment Env;
  std::function<Status(const std::string& address)> OpenBrowser;
  std::function<Status(const Context&, std::chrono::milliseconds)> Wait;
  std::function<bool()> InputIsTerminal;
  std::function<bool()> OutputIsTerminal;
  std::function<bool()> ErrorIsTerminal;  // progress is shown on stderr only on a terminal
  // Where the running plovrin is; an update replaces that file.
  std::function<Result<std::string>()> ExecutablePath;
  // Starts another program; an update asks the new plovrin for its version before the swap.
  platform::ProgramRunner RunProgram;
  std::function<Status(const tui::Options&)> RunTUI;
  // Called once, on the thread of the first request the run sends, before it goes out; empty
  // in tests. The program starts its Ctrl+C watcher here, so that commands that never talk to
  // the service (version, help, completion) stay a one-thread process.
  std::function<void()> BeforeFirstRequest;
  // The local clock; "today" and "this year" come from it, so tests can fix the day.
  std::function<std::chrono::system_clock::time_point()> Now;
  // This build's version ("dev" for a build from the source); what an update compares.
  std::string Version;
  // The system's credential store, for sign-ins kept there (`auth login --secure-storage`); set by
  // Execute, opened only when a sign-in uses it. Tests give a store of their own.
  std::shared_ptr<platform::CredentialStore> Credentials;

  GlobalFlags Flags;        // the root's flags (--host, --token, --version)
  bool stdinTaken = false;  // stdin was read by a value given as "-"

  // What a completion may spend on the service (frame/name_completion.h's kCompletionBudget); tests
  // on a busy machine give their fake service more.
  std::chrono::milliseconds completionTime{300};

  // ---- Connecting (connect.cpp) ------------------------------------------------------------
  // Settles host and token, reads the configuration file unless stateless, makes the Client.
  Status connect();
  std::shared_ptr<api::Client> newClient(const std::string& host, const std::string& token) const;
  // The platform's transport; with PLOVRIN_DEBUG naming "api", every exchange is also told on
  // Err (api/request_trace.h).
  std::shared_ptr<api::Transport> newTransport() const;
  // Exit 4 when the Client has no token.
  Status requireSignIn() const;
  bool isTerminal() const;
  Status interactive();
  // Puts the tokens into the Client, reads the account, keeps the sign-in unless stateless: its
  // tokens where `storage` says (Config::TokenStorage), or where the kept sign-in had them.
  Result<api::Account> saveSignIn(const Context& ctx, const api::Tokens& tokens,
                                  std::optional<std::string> storage = std::nullopt);
  // Writes the tokens into the configuration file ("save sign-in: %w").
  Status keepTokens(const api::Tokens& tokens);
  // "read config: <cause>. To start over, remove <path> and run `plovrin auth login`."
  Error unreadableConfig(const Error& cause) const;
  // The text with every token this run has held replaced by "[redacted]".
  std::string redact(std::string_view text) const;
  // ---- Where the tokens are kept (token_storage.cpp) ------------------------------------
  // Fills the tokens of a sign-in kept in the credential store from there (nothing to do for one
  // kept in the file). Fails, the config holding no tokens, when the store cannot be asked (exit 1)
  // or has no entry for it (exit 4, signed out); connect keeps the error for requireSignIn.
  Status readKeptTokens(plovrin::Config& config);
  // Keeps the sign-in `next` and makes it the ConfigFile: its tokens in the credential store first
  // when it names the store, then the file. An entry of the sign-in it replaces is removed.
  Status keepSignIn(const plovrin::Config& next);
  // Fails, saying what is missing and how to go on, when the credential store cannot be used.
  Status checkTokenStore();
  // Removes the tokens of the kept sign-in from the credential store when they are there.
  Status forgetStoredTokens();
  // Where the kept sign-in's tokens are: "the config file <path>" or "the system's credential
  // store (<its name>)".
  std::string tokensPlace() const;

  // ---- Paging (paging.cpp) ---------------------------------------------------------------
  // The first step of every list command: the page flags' check, then the sign-in check.
  Status ready(const cli::Command& command, const paging& flags) const;

  // ---- Argument values (input.cpp) ---------------------------------------------------------
  // The value, or stdin's text (trailing line ends stripped) when it is exactly "-".
  Result<std::string> text(const std::string& value);
  // The arguments, or the words on stdin when they are exactly one "-".
  Result<std::vector<std::string>> lines(const std::vector<std::string>& args);
  // A file to upload: "-" reads stdin, an http(s) address is downloaded, anything else is a path.
  Result<api::File> upload(const Context& ctx, const std::string& value, const std::string& field);

 private:
  bool renewalUnsavedSaid_ = false;  // the warning is given once per run
  // Why the kept sign-in has no tokens though the file names the credential store.
  std::optional<Error> tokensUnread_;
  std::vector<std::string> keptSecrets_;  // the kept tokens the run started with
};

// ---- Exit codes, errors and command builders (app.cpp) ---------------------------------------
// Wraps a validator so that its failures exit 2.
cli::ArgsValidator usageArgs(cli::ArgsValidator validator);
// A group command: its own run prints its help; no arguments.
std::unique_ptr<cli::Command> group(std::string use, std::string shortHelp,
                                    std::vector<std::string> aliases = {});
// A command with its use line, short help, example block and argument check (whose failures exit 2);
// its flags and run are the caller's to add.
std::unique_ptr<cli::Command> subcommand(std::string use, std::string shortHelp, std::string example,
                                         cli::ArgsValidator args);
// 1, 2, 4 or 5 for an error.
int exitCode(const Error& err);
// Runs the root with the context and prints the error lines; returns the exit code.
int run(App& app, cli::Command& root, const Context& ctx, const std::vector<std::string>& args);

}  // namespace plovrin

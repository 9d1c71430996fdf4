// What a command prints, in the form the user asked for: the JSON form (--json, filtered by --jq),
// public ids one per line (-q), or the plain form (sentences and tables). Everything the plain
// and -q forms write passes through a step that makes control characters from the service visible
// (ui/visible_text.h); the JSON form and saved bytes are written exactly. Notes (page hints,
// "Saved ...") go to the error stream, so stdout holds only the result.
//
// One Output per run, owned by the App; commands reach it as app.Output.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "api/client.h"
#include "cli/command.h"
#include "frame/jq_filter.h"
#include "platform/platform.h"
#include "support/json.h"
#include "support/record.h"
#include "support/result.h"
#include "ui/visible_text.h"

namespace plovrin {

// What Output::done reports: a change the service made.
struct changeReport {
  api::Outcome Outcome;           // the service's message and trash item; either may be empty
  std::string fallback;           // the message when the service sent none
  std::string kind;               // JSON member for the changed thing ("topic"); empty for none
  RawJSON value;                  // the changed thing (null in JSON when absent)
  std::vector<std::string> ids;   // what -q prints
  std::string text;               // the plain form's own sentence
  std::function<Status()> after;  // runs after the sentence in the plain form
};

class Output {
  // Out and Err write through these; declared first, as Out and Err refer to them.
  ui::VisibleTextBuffer outText_;
  ui::VisibleTextBuffer errText_;
  std::ostream visibleOut_;
  std::ostream visibleErr_;

 public:
  // Writes to `out` and `err`, which must outlive it.
  Output(std::ostream& out, std::ostream& err);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  std::ostream& Out;  // stdout, control characters made visible unless in exact mode
  std::ostream& Err;  // stderr, the same

  bool asJSON = false;  // --json
  bool quiet = false;   // -q/--quiet
  std::string jq;       // --jq
  // The compiled --jq expression; set by prepareJq when --jq is given.
  std::unique_ptr<JqFilter> jqFilter;
  JqLimits jqLimits;  // what a run of it may take

  // Adds -q/--quiet to a command.
  void quietFlag(cli::Command& command);
  // Marks a command that prints JSON with or without --json, so that --jq needs no --json there.
  void printsOnlyJSON(const cli::Command& command);
  // The check of --jq among the root's flag checks: it filters JSON output only, and its
  // expression compiles (a usage error otherwise, before anything is sent).
  Status prepareJq(const cli::Command& command);

  // --json: the value; -q: the ids one per line; otherwise render().
  Status emit(const JSON& value, const std::vector<std::string>& ids, const std::function<Status()>& render);
  // A change: with --json an object of the message, the trash item and the changed thing; with -q
  // the report's ids; otherwise its sentence, then "It is in the trash. Undo: ..." on Err when the
  // service trashed something.
  Status done(const changeReport& report);
  // Writes the value in the JSON form to Out, exactly, and flushes it. With --jq, the expression's
  // results instead, one after the other: texts as they are (on a line of their own, control
  // characters made visible), anything else in the JSON form.
  Status writeJSON(const JSON& value, JSONOrder order = JSONOrder::asBuilt);
  // With --json: writes the value in the JSON form to Out and answers true; otherwise false.
  Result<bool> printJSON(const JSON& value);

  // The table and its page hint; "Nothing here." on Err when there are no rows.
  Status table(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows,
               int current, int last, int total);
  // "Page 2 of 5 (93 in all). Next: --page 3" on Err, for a list of more than one page.
  void printPageHint(int current, int last, int total);
  // "More: --cursor <next>" on Err, unless `next` is empty.
  void printCursorHint(const std::string& next);

  // "" or "-": the bytes to stdout; otherwise the file (0644) and "Saved %s." on Err.
  Status save(const std::string& path, std::string_view bytes);
  // save for bytes made while they are written (platform::replaceFileWith): a file appears under
  // its name only once `produce` has written all of them.
  Status saveWith(const std::string& path, const platform::ByteProducer& produce);

  // Flushes Out; a failed write is "write stdout: <the system's reason>".
  Status flushOut();

 private:
  // The commands marked by printsOnlyJSON.
  std::vector<const cli::Command*> onlyJSON_;
};

}  // namespace plovrin

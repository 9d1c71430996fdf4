// `plovrin imports`: bringing a library in from another service's export file. An import goes in
// three steps: upload the file and see what it would do, check it with the destinations chosen,
// start it; the service then runs it in the background. The commands also list imports, save the
// report of rows not taken in, and delete one. A service without imports answers 404, which the
// client already turns into the switched-off message.
#include "api/imports.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "cmd/commands.h"
#include "frame/app.h"
#include "frame/input.h"
#include "frame/resolve.h"
#include "support/record_codec.h"
#include "ui/text.h"

namespace plovrin {
namespace {

// The commands named here must match those added in newImportsCommand. The same names are also
// written out in the hints of printImport, uploadImport and startImport, so renaming a subcommand
// means changing all of these.
constexpr const char* kImportsLongHelp =
    "Bring a library in from an export file: upload it (plovrin imports upload), check what it would\n"
    "do (plovrin imports view), then start it (plovrin imports start). Each kind of title (movie, tv,\n"
    "book) goes into a category of yours, or a new one; --destination says which, as kind=category.";

// Shared by view and start, which take the same flag and hand its values to importDestinations.
constexpr const char* kDestinationHelp =
    "where a kind goes, as kind=category (an id, a name, or new), repeated per kind";

// The kinds of rows the "In the file" line tells, in the order it tells them.
constexpr std::array<std::string_view, 7> kCountedRows = {"rated",   "finished", "in_progress", "planned",
                                                          "ratings", "reviews",  "problems"};

// One import's id as the only argument; it goes into the request's path.
cli::ArgsValidator oneImportID() { return withIDAt(cli::exactArgs(1), 0, "import"); }

// ---- printing ----------------------------------------------------------------------------------

std::vector<std::string> importHeader() {
  // Columns are matched with importRow by position alone, so a column added, removed or moved here
  // needs the same change there.
  return {"ID", "SOURCE", "STATUS", "FILE", "ROWS", "CREATED", "UPDATED", "SKIPPED", "FAILED"};
}

// Nine cells in the order of importHeader. A file name that is missing or blank is shown as "-",
// so the column doesn't look empty.
std::vector<std::string> importRow(const api::Import& import) {
  return {import.ID,
          import.Source,
          import.Status,
          ui::orNone(import.FileName),
          std::to_string(import.Total),
          std::to_string(import.Created),
          std::to_string(import.Updated),
          std::to_string(import.Skipped),
          std::to_string(import.Failed)};
}

// "12 rated, 3 in progress": the kinds of rows the file holds, those with none left out.
std::string countsText(const api::Tally& counts) {
  std::string text;
  // Going through kCountedRows instead of the tally fixes the order and drops kinds that are not
  // in that list. With rated 12, planned 0, in_progress 3, problems 1 and unknown_kind 7 the text
  // becomes "12 rated, 3 in progress, 1 problems".
  for (std::string_view key : kCountedRows) {
    auto found = counts.find(std::string(key));
    // A kind the service left out and one it counted as zero are treated alike. If nothing is
    // left, the text stays empty and printImport drops the whole line.
    if (found == counts.end() || found->second <= 0) continue;
    // The key is copied because the table's own text is constant; the copy can have its
    // underscores turned into blanks.
    std::string words(key);
    std::replace(words.begin(), words.end(), '_', ' ');
    if (!text.empty()) text += ", ";
    text += fmt::format("{} {}", found->second, words);
  }
  return text;
}

// The plain form of one import, used by both upload and view: a table of a single row, then the
// counts, then a hint. Table and counts go to stdout, the hint to stderr, so redirected output
// holds only the import itself.
Status printImport(App& app, const api::ImportPage& page) {
  const api::Import& import = page.Import;
  PLOVRIN_CHECK(app.Output.table(importHeader(), {importRow(import)}, 0, 0, 0));
  if (std::string counts = countsText(import.Counts); !counts.empty()) {
    app.Out << "\nIn the file: " << counts << ".\n";
  }
  // Stdout is flushed before anything is written to stderr. Otherwise, on a terminal showing both,
  // the hint could appear above the table it belongs to.
  PLOVRIN_CHECK(app.Output.flushOut());
  // The service's own flag decides, not the numbers in the row: a fresh upload can show 0 skipped
  // and 0 failed and still have a report of rows that could not be read.
  if (import.HasReport)
    app.Err << "Some rows were not taken in: plovrin imports report " << import.ID << '\n';
  return ok();
}

// ---- destinations ------------------------------------------------------------------------------

// The --destination values read, then (after the sign-in check) every category named by name
// turned into its id; "new" stays as it is.
Result<api::ImportDestinations> importDestinations(App& app, const cli::Command& command,
                                                   const std::vector<std::string>& pairs) {
  // Parsing comes before the sign-in check, so a value such as "movie" without "=" is reported as
  // a usage mistake even to someone who is signed out.
  PLOVRIN_TRY(auto destinations, parseKeyValues("destination", pairs));
  // The check has to come before the loop, since looking up a category by name asks the service.
  // It also stands in for a check in view and start, which have none of their own, and it runs
  // even when no destination was given.
  PLOVRIN_CHECK(app.requireSignIn());
  for (auto& [kind, category] : destinations) {
    // "new" is a word for the service and not a category, so it must not reach the lookup.
    if (category == "new") continue;
    PLOVRIN_TRY(auto id, app.Names.categoryID(command.context(), category));
    // The entry is changed in place through the reference, so the kind keeps its place and only
    // its value is replaced. The first name that cannot be resolved ends the function, and nothing
    // is viewed or started.
    category = std::move(id);
  }
  return destinations;
}

// ---- list ----------------------------------------------------------------------------------------

Status listImports(App& app, const cli::Command& command) {
  // Signing in comes first because there is nothing here to check beforehand: the command takes no
  // arguments.
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_TRY(auto imports, api::Imports(*app.Client, command.context()));
  std::vector<std::string> ids;
  std::vector<std::vector<std::string>> rows;
  for (const auto& import : imports) {
    ids.push_back(import.ID);
    rows.push_back(importRow(import));
  }
  // The three forms of the answer are handed over together: the JSON, the ids for -q, and a
  // function that draws the table. The function refers to the local rows, so it may only be called
  // while this function is still running.
  return app.Output.emit(toJSON(imports), ids,
                         [&] { return app.Output.table(importHeader(), rows, 0, 0, 0); });
}

std::unique_ptr<cli::Command> newImportsListCommand(App& app) {
  auto command =
      subcommand("list", "List your imports, newest first", "  plovrin imports list", cli::noArgs());
  app.Output.quietFlag(*command);
  command->run = [&app](cli::Command& self, const cli::Args&) { return listImports(app, self); };
  return command;
}

// ---- upload ------------------------------------------------------------------------------------

Status uploadImport(App& app, const cli::Command& command, const cli::Args& args) {
  const std::string& source = args[0];
  // The comparison is exact, so "IMDb" is refused although "imdb" is accepted. The names are
  // repeated in the command's usage line, which has to be kept in step.
  PLOVRIN_CHECK(oneOf("the source", source, {"imdb", "letterboxd", "goodreads"}));
  PLOVRIN_TRY(auto file, app.upload(command.context(), args[1], "file"));
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_TRY(auto page, api::UploadImport(*app.Client, command.context(), source, std::move(file)));
  changeReport report;
  report.fallback = "Uploaded.";
  report.kind = "import";
  // JSON output carries the whole page, preview included, under the member named by kind. The
  // import itself is therefore found at import.import, unlike in startImport.
  report.value = RawJSON(toJSON(page));
  report.ids = {page.Import.ID};
  // The page is captured by reference, which holds because done is called below while the page
  // still exists; the report must not outlive this function. No flush is needed before the hint,
  // since printImport has already done it. With -q or --json neither the row nor the hints are
  // printed.
  report.after = [&app, &page]() -> Status {
    PLOVRIN_CHECK(printImport(app, page));
    app.Err << "Start it: plovrin imports start " << page.Import.ID << '\n';
    return ok();
  };
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newImportsUploadCommand(App& app) {
  auto command = subcommand("upload <imdb|letterboxd|goodreads> <file>",
                            "Upload an export file and see what importing it would do",
                            "  plovrin imports upload letterboxd letterboxd-mara-2026-12-01.zip\n"
                            "  plovrin imports upload imdb ratings.csv -q",
                            cli::exactArgs(2));
  app.Output.quietFlag(*command);
  command->run = [&app](cli::Command& self, const cli::Args& args) { return uploadImport(app, self, args); };
  return command;
}

// ---- view and start ------------------------------------------------------------------------------

Status viewImport(App& app, const cli::Command& command, const std::string& importID,
                  const std::vector<std::string>& pairs) {
  PLOVRIN_TRY(auto destinations, importDestinations(app, command, pairs));
  PLOVRIN_TRY(auto page, api::ImportStatus(*app.Client, command.context(), importID, destinations));
  // In JSON the page goes out whole, as with upload. The importID given by the user serves as the
  // id, so none has to be read from the reply.
  return app.Output.emit(toJSON(page), {importID}, [&] { return printImport(app, page); });
}

std::unique_ptr<cli::Command> newImportsViewCommand(App& app) {
  auto command =
      subcommand("view <id>", "Show an import: where it stands, or what it would do before it starts",
                 "  plovrin imports view k2m9x4\n"
                 "  plovrin imports view k2m9x4 --destination movie=films --json",
                 oneImportID());
  // The flag parser writes through a raw pointer while run reads later, after this function has
  // returned. The shared pointer copied into run keeps the vector alive until then; a local vector
  // would leave both with a dangling pointer.
  auto pairs = std::make_shared<std::vector<std::string>>();
  command->flags().addStringArray("destination", 0, pairs.get(), {}, kDestinationHelp);
  command->run = [&app, pairs](cli::Command& self, const cli::Args& args) {
    return viewImport(app, self, args[0], *pairs);
  };
  return command;
}

// What the flags of `imports start` fill in. Both switches are off unless asked for, and both
// values are passed on to the service either way.
struct startOptions {
  std::vector<std::string> destinations;  // --destination
  bool reviews = false;                   // --reviews
  bool email = false;                     // --email
};

Status startImport(App& app, const cli::Command& command, const std::string& importID,
                   const startOptions& options) {
  // All names are resolved before the start is requested, so an unknown category cannot leave an
  // import running with only part of its destinations.
  PLOVRIN_TRY(auto destinations, importDestinations(app, command, options.destinations));
  PLOVRIN_TRY(auto started, api::StartImport(*app.Client, command.context(), importID, destinations,
                                             options.reviews, options.email));
  changeReport report;
  // The outcome carries the service's own message, which takes the place of "Started." when there
  // is one, for example "Import queued.".
  report.Outcome = started.Outcome;
  report.fallback = "Started.";
  report.kind = "import";
  // Only the import goes into the JSON, not the page around it, so its status is at import.status
  // here.
  report.value = RawJSON(toJSON(started.Value.Import));
  // The id is copied out of the reply, so the function below owns what it prints and does not
  // depend on the life of started.
  const std::string startedID = started.Value.Import.ID;
  report.after = [&app, startedID]() -> Status {
    // The sentence on stdout has to be out before the hint goes to stderr, or the two could change
    // places on a terminal.
    PLOVRIN_CHECK(app.Output.flushOut());
    app.Err << "Follow it: plovrin imports view " << startedID << '\n';
    return ok();
  };
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newImportsStartCommand(App& app) {
  auto command =
      subcommand("start <id>", "Start an uploaded import; it runs in the background",
                 "  plovrin imports start k2m9x4 --destination movie=films --destination tv=new --reviews",
                 oneImportID());
  // One object holds all three flags. The parser keeps pointers to its members and run keeps the
  // object alive, as in newImportsViewCommand.
  auto options = std::make_shared<startOptions>();
  auto& flags = command->flags();
  flags.addStringArray("destination", 0, &options->destinations, {}, kDestinationHelp);
  flags.addBool("reviews", 0, &options->reviews, false, "bring in written reviews as rating notes");
  flags.addBool("email", 0, &options->email, false, "send an email when it is done");
  command->run = [&app, options](cli::Command& self, const cli::Args& args) {
    return startImport(app, self, args[0], *options);
  };
  return command;
}

// ---- report and delete ---------------------------------------------------------------------------

Status saveImportReport(App& app, const cli::Command& command, const std::string& importID,
                        const std::string& output) {
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_TRY(auto csv, api::ImportReport(*app.Client, command.context(), importID));
  // The CSV is passed on byte for byte, without the cleaning that table cells get. Without -o it
  // goes to stdout; with a path, stdout stays empty and the saved file is named on stderr.
  return app.Output.save(output, csv);
}

std::unique_ptr<cli::Command> newImportsReportCommand(App& app) {
  auto command =
      subcommand("report <id>", "Save the rows an import could not take in, with the reason for each (CSV)",
                 "  plovrin imports report k2m9x4 -o skipped.csv", oneImportID());
  auto output = std::make_shared<std::string>();
  command->flags().addString("output", 'o', output.get(), "",
                             "the file to write the CSV to (default: stdout)");
  command->run = [&app, output](cli::Command& self, const cli::Args& args) {
    return saveImportReport(app, self, args[0], *output);
  };
  return command;
}

Status deleteImport(App& app, const cli::Command& command, const std::string& importID, bool yes) {
  // Asked before the sign-in check and before any request, so a forgotten --yes costs nothing and
  // ends as a usage error. The command does not ask back; the flag is the only confirmation.
  if (!yes) return usageErrorf("{} cannot be undone; add --yes to go ahead", "deleting an import");
  PLOVRIN_CHECK(app.requireSignIn());
  PLOVRIN_TRY(auto outcome, api::DeleteImport(*app.Client, command.context(), importID));
  changeReport report;
  report.Outcome = outcome;
  // A successful deletion can come back with an empty body, and then this is the sentence printed.
  report.fallback = "Import deleted.";
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newImportsDeleteCommand(App& app) {
  auto command = subcommand("delete <id> --yes",
                            "Discard an upload, or take an import off the list; what it imported stays",
                            "  plovrin imports delete k2m9x4 --yes", oneImportID());
  auto yes = std::make_shared<bool>(false);
  command->flags().addBool("yes", 0, yes.get(), false, "really delete it");
  command->run = [&app, yes](cli::Command& self, const cli::Args& args) {
    return deleteImport(app, self, args[0], *yes);
  };
  return command;
}

}  // namespace

// Builds the tree once; each subcommand keeps a reference to app for its later run, so app must
// outlive the returned command. "import" is accepted as another name for the group.
std::unique_ptr<cli::Command> newImportsCommand(App& app) {
  auto imports =
      group("imports", "Bring a library in from an IMDb, Letterboxd or Goodreads export", {"import"});
  imports->longHelp = kImportsLongHelp;
  imports->add(newImportsListCommand(app));
  imports->add(newImportsUploadCommand(app));
  imports->add(newImportsViewCommand(app));
  imports->add(newImportsStartCommand(app));
  imports->add(newImportsReportCommand(app));
  imports->add(newImportsDeleteCommand(app));
  return imports;
}

}  // namespace plovrin

// `plovrin export`: the user's whole library (or some of its categories) as one file of their own,
// in JSON, as CSV, or as a Letterboxd export. It is written while it is read (cmd/export_library.h),
// to stdout or through a temporary file that takes the name given only once it is whole.
#include <fmt/format.h>

#include <chrono>
#include <filesystem>

#include "cmd/commands.h"
#include "cmd/export_csv.h"
#include "cmd/export_json.h"
#include "cmd/export_library.h"
#include "cmd/export_progress.h"
#include "frame/app.h"
#include "support/unicode.h"

namespace plovrin {
namespace {

constexpr const char* kExportLongHelp =
    "Write your library to a file of your own: every category with its topics, each topic with every\n"
    "rating, its status and its notes, and your collections. Each page is written as it is read, so a\n"
    "large library takes no more memory than a small one; on a terminal, stderr shows how far it is.\n"
    "\n"
    "Without -o (or with -o -) it goes to stdout. With -o FILE it is written beside FILE first and\n"
    "takes its name only once it is whole, so an export cut short leaves FILE as it was.\n"
    "\n"
    "Formats\n"
    "  json        (the default) {\"version\": 1, \"exportedAt\", \"user\", \"categories\", "
    "\"collections\"}:\n"
    "              each category as `categories view --json` prints it with its \"topics\", each topic\n"
    "              as `topics view --json` prints it with its \"notes\"\n"
    "  csv         one row per rating: category,topic,date,score,scale_min,scale_max,dimensions,note,\n"
    "              status; a topic never rated is one row without a score. RFC 4180, UTF-8, rows ended\n"
    "              by CRLF (on a terminal, by a plain line break)\n"
    "  letterboxd  Letterboxd's own export of one category (--category, once): each topic's newest\n"
    "              rating on the 0.5 to 5 scale; what `plovrin imports upload letterboxd` takes back\n"
    "\n"
    "--category (repeated) exports those categories only, named as everywhere else; without it,\n"
    "all of your own. The collections are exported whole either way.";

constexpr const char* kJSONFormat = "json";
constexpr const char* kCsvFormat = "csv";
constexpr const char* kLetterboxdFormat = "letterboxd";

struct exportOptions {
  std::string output;
  std::string format = kJSONFormat;
  std::vector<std::string> categories;

  bool toStdout() const { return output.empty() || output == "-"; }
};

// The folder a path is in, "." for a bare name. UTF-8 in and out, on every platform.
std::string folderOfPath(const std::string& path) {
  const std::filesystem::path given(std::u8string(path.begin(), path.end()));
  const std::u8string parent = given.parent_path().u8string();
  return parent.empty() ? "." : std::string(parent.begin(), parent.end());
}

// What -o names is checked before anything is asked of the service: a folder, or a file in a folder
// that does not exist, is a mistake in the command line, not a failure of the export.
Status checkExportTarget(const std::string& path) {
  switch (platform::pathKind(path)) {
    case platform::PathKind::folder:
      return usageErrorf("{} is a folder; give the name of a file to save to", path);
    case platform::PathKind::other:
      return usageErrorf("{} is not a file, a device or a FIFO; nothing was saved", path);
    case platform::PathKind::missing: {
      const std::string folder = folderOfPath(path);
      if (platform::pathKind(folder) != platform::PathKind::folder) {
        return usageErrorf("the folder {} does not exist; nothing was saved", folder);
      }
      return ok();
    }
    case platform::PathKind::regular:
    case platform::PathKind::stream:
      return ok();
  }
  return ok();
}

Status checkExportUsage(const App& app, const exportOptions& options) {
  // The file is written as it is read; there is no whole value for an expression to filter.
  if (!app.Output.jq.empty()) return usageErrorf("--jq does not filter an export; pipe the file through jq");
  const std::string& format = options.format;
  if (format != kJSONFormat && format != kCsvFormat && format != kLetterboxdFormat) {
    return usageErrorf("unknown format {}; give json, csv or letterboxd", cli::goQuote(format));
  }
  for (const auto& category : options.categories) {
    if (isBlank(category)) return usageErrorf("--category needs a category: its id, name or slug");
  }
  if (format == kLetterboxdFormat && options.categories.size() != 1) {
    return usageErrorf("--format letterboxd exports one category: give it with --category, once");
  }
  if (options.toStdout()) return ok();
  return checkExportTarget(options.output);
}

// RFC 3339 in UTC, to the second: "2026-12-03T11:00:00Z".
std::string utcTimestamp(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  const auto second = floor<seconds>(now);
  const auto day = floor<days>(second);
  const year_month_day date{day};
  const hh_mm_ss timeOfDay{second - day};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     timeOfDay.hours().count(), timeOfDay.minutes().count(), timeOfDay.seconds().count());
}

std::unique_ptr<libraryWriter> newExportWriter(const std::string& format, exportSink& sink,
                                               const std::string& lineEnd) {
  if (format == kCsvFormat) return newCsvLibraryWriter(sink, lineEnd);
  if (format == kLetterboxdFormat) return newLetterboxdLibraryWriter(sink, lineEnd);
  return newJSONLibraryWriter(sink);
}

Status runExport(App& app, const cli::Command& command, const exportOptions& options) {
  PLOVRIN_CHECK(checkExportUsage(app, options));
  PLOVRIN_CHECK(app.requireSignIn());
  const Context& ctx = command.context();
  const bool json = options.format == kJSONFormat;
  PLOVRIN_TRY(auto start, startExport(app, ctx, options.categories, json));

  // On a terminal the rows are read, not saved: a CSV's text from the service goes through the
  // visible-text stream like any other (JSON escapes its controls itself), its rows end with a
  // plain line break, and no progress line is drawn over them.
  const bool onTerminal = options.toStdout() && app.OutputIsTerminal && app.OutputIsTerminal();
  const bool showProgress = !onTerminal && app.ErrorIsTerminal && app.ErrorIsTerminal();
  exportProgress progress(app.Err, showProgress, start.topicsCount);
  const std::string exportedAt = utcTimestamp(app.Now());
  const platform::ByteProducer produce = [&](const platform::ByteWriter& write) -> Status {
    exportSink sink(write);
    auto writer = newExportWriter(options.format, sink, onTerminal ? "\n" : "\r\n");
    PLOVRIN_CHECK(exportLibrary(app, ctx, start, exportedAt, *writer, progress));
    PLOVRIN_CHECK(sink.flush());
    progress.clear();
    return ok();
  };
  if (onTerminal && !json) {
    return produce([&app](std::string_view bytes) -> Status {
      app.Out << bytes;
      return app.Output.flushOut();
    });
  }
  return app.Output.saveWith(options.output, produce);
}

}  // namespace

std::unique_ptr<cli::Command> newExportCommand(App& app) {
  auto command = subcommand("export", "Write your whole library to a file: JSON, CSV or a Letterboxd export",
                            "  plovrin export -o library.json\n"
                            "  plovrin export --format csv --category films --category books -o ratings.csv\n"
                            "  plovrin export --format letterboxd --category films -o letterboxd.csv",
                            cli::noArgs());
  command->longHelp = kExportLongHelp;
  auto options = std::make_shared<exportOptions>();
  auto& flags = command->flags();
  flags.addString("output", 'o', &options->output, "", "the file to write (default: stdout)");
  flags.addString("format", 0, &options->format, kJSONFormat, "json, csv or letterboxd");
  flags.addStringArray("category", 0, &options->categories, {},
                       "export this category only (its id, name or slug); repeat for more");
  command->run = [&app, options](cli::Command& self, const cli::Args&) {
    return runExport(app, self, *options);
  };
  return command;
}

}  // namespace plovrin

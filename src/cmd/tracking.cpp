// `tracking`: the tracked topics of one status, across categories and spaces.
#include "api/tracking.h"

#include <fmt/format.h>

#include <cmath>

#include "cmd/commands.h"
#include "cmd/topic_print.h"
#include "frame/app.h"
#include "frame/input.h"
#include "frame/paging.h"
#include "frame/resolve.h"
#include "support/record_codec.h"
#include "ui/score.h"
#include "ui/text.h"

namespace plovrin {
namespace {

// Builds the tracking command and runs it. newTrackingCommand ties the flags to one shared options
// object, and the run callback hands that object to listTracking. There the options are checked,
// turned into filters and sent page by page, and the topics that come back are emitted as JSON,
// bare ids or a table.
constexpr const char* kTrackingLongHelp =
    "List the topics you track with one status, across categories and spaces: those you plan\n"
    "unless --status names another (in_progress, finished, paused, dropped). --category and --kind\n"
    "(book, movie, tv, game, music, podcast, app) narrow it further.";

// ---- tracking -------------------------------------------------------------------------------

struct trackingOptions {
  api::ListQuery query;
  paging pages;
  // Empty means the flag was not given; no filter is sent then, and the default is left to the
  // service.
  std::string status;
  std::string category;
  std::string kind;
};

std::vector<std::string> trackedRow(const api::TrackedTopic& topic) {
  // Tests whether a rating is present, not its value, since it is dereferenced only on this
  // branch.
  std::string score = topic.Rating ? ui::Score(1, topic.ScaleMax, *topic.Rating) : "not rated";
  // The cells must keep the order of the table header in listTracking.
  return {topic.CategoryID, topic.ID, topic.Name,
          ui::orNone(topic.Tracking.Status) + progressOf(topic.Tracking), std::move(score)};
}

Status listTracking(App& app, cli::Command& command, const trackingOptions& options) {
  // Comes before ready(), so that a mistyped status is reported even to someone who is not signed
  // in.
  if (!options.status.empty()) PLOVRIN_CHECK(oneOf("--status", options.status, trackingStatuses()));
  PLOVRIN_CHECK(app.ready(command, options.pages));
  const Context& ctx = command.context();
  api::ListQuery query = options.query;
  // The filters are rebuilt from this command's own options, on a copy that leaves the parsed
  // flags as they were.
  query.Filters.clear();
  if (!options.status.empty()) query.Filters["status"] = {options.status};
  if (!options.kind.empty()) query.Filters["kind"] = {options.kind};
  if (!options.category.empty()) {
    // Resolved once, ahead of the paging, so that every page uses the same id and a failed lookup
    // returns before the queue is asked.
    PLOVRIN_TRY(auto categoryID, app.Names.categoryID(ctx, options.category));
    query.Filters["category"] = {categoryID};
  }
  PLOVRIN_TRY(auto got, pages(ctx, options.pages, [&](const Context& c, int page) {
                // Each page gets its own copy of the query, in which only the page number differs.
                api::ListQuery paged = query;
                paged.Page = page;
                return api::TrackingQueue(*app.Client, c, paged);
              }));
  std::vector<std::string> ids;
  std::vector<std::vector<std::string>> rows;
  ids.reserve(got.Items.size());
  rows.reserve(got.Items.size());
  for (const auto& topic : got.Items) {
    ids.push_back(topic.ID);
    rows.push_back(trackedRow(topic));
  }
  // The table callback borrows the local rows and page figures by reference, so it is valid only
  // during this call.
  return app.Output.emit(toJSON(got.Items), ids, [&] {
    return app.Output.table({"CATEGORY", "ID", "NAME", "STATUS", "SCORE"}, rows, got.Page.Current,
                            got.Page.Last, got.Page.Total);
  });
}

}  // namespace

std::unique_ptr<cli::Command> newTrackingCommand(App& app) {
  // The flags write through raw pointers into this object. The run callback holds a shared pointer
  // to it, which keeps it alive after this function returns.
  auto options = std::make_shared<trackingOptions>();
  auto command =
      subcommand("tracking", "List what you track: what you are on, what you plan, what you finished",
                 "  plovrin tracking --status in_progress\n"
                 "  plovrin tracking --status planned --kind book -q",
                 cli::noArgs());
  command->longHelp = kTrackingLongHelp;
  listFlags(*command, options->query, options->pages);
  auto& flags = command->flags();
  flags.addString("status", 0, &options->status, "",
                  "which status: planned (the default), in_progress, finished, paused, dropped");
  flags.addString("category", 0, &options->category, "", "only this category (its id or name)");
  flags.addString("kind", 0, &options->kind, "",
                  "only this kind: book, movie, tv, game, music, podcast, app");
  app.Output.quietFlag(*command);
  command->run = [&app, options](cli::Command& self, const cli::Args&) {
    return listTracking(app, self, *options);
  };
  return command;
}

}  // namespace plovrin

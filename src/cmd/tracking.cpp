// Where one stands with topics: `topics status` and `topics progress` change one topic's
// tracking, and `tracking` lists the tracked topics of one status across categories and spaces.
#include "api/tracking.h"

#include <fmt/format.h>

#include <cmath>

#include "cmd/commands.h"
#include "cmd/topic_print.h"
#include "cmd/topics.h"
#include "frame/app.h"
#include "frame/input.h"
#include "frame/paging.h"
#include "frame/resolve.h"
#include "support/record_codec.h"
#include "ui/score.h"
#include "ui/text.h"

namespace plovrin {
namespace {

std::vector<std::string> trackingStatusNames() {
  return {"planned", "in_progress", "finished", "paused", "dropped"};
}
std::vector<std::string> progressUnitNames() {
  return {"episode", "page", "chapter", "hour", "percent", "item"};
}

constexpr const char* kStatusLongHelp =
    "Set your status on a topic: planned, in_progress, finished, paused or dropped. none takes the\n"
    "status and any progress off, so the topic is no longer tracked. Changes show in the topic's notes.";

constexpr const char* kProgressLongHelp =
    "Record how far you are with a topic: --current of --total, counted in --unit (episode, page,\n"
    "chapter, hour, percent or item). Only what is given changes.";

constexpr const char* kTrackingLongHelp =
    "List the topics you track with one status, across categories and spaces: those you plan\n"
    "unless --status names another (in_progress, finished, paused, dropped). --category and --kind\n"
    "(book, movie, tv, game, music, podcast, app) narrow it further.";

// ---- topics status --------------------------------------------------------------------------

Status setStatus(App& app, cli::Command& command, const cli::Args& args) {
  const std::string& status = args[2];
  if (status != "none") {
    std::vector<std::string> allowed = trackingStatusNames();
    allowed.push_back("none");
    PLOVRIN_CHECK(oneOf("the status", status, std::move(allowed)));
  }
  PLOVRIN_TRY(auto ids, app.resolveTopic(command, args[0], args[1]));
  changeReport report;
  report.kind = "tracking";
  if (status == "none") {
    PLOVRIN_CHECK(api::ClearStatus(*app.Client, command.context(), ids.categoryID, ids.topicID));
    report.fallback = "No longer tracked.";
    return app.done(report);
  }
  PLOVRIN_TRY(auto tracking,
              api::SetStatus(*app.Client, command.context(), ids.categoryID, ids.topicID, status));
  report.fallback = fmt::format("Status: {}.", status);
  report.value = RawJson(toJson(tracking));
  return app.done(report);
}

// ---- topics progress ------------------------------------------------------------------------

struct progressOptions {
  double current = 0;
  double total = 0;
  std::string unit;
};

// The flag parser reads "nan" and "inf" as numbers, which JSON cannot carry: they would go out as
// null and clear the progress instead of setting it.
Status checkFinite(std::string_view flag, double value) {
  if (std::isfinite(value)) return ok();
  return usageErrorf("--{} must be a number, like 120, got {}", flag, value);
}

Status setProgress(App& app, cli::Command& command, const cli::Args& args, const progressOptions& options) {
  api::ProgressInput input;
  if (command.changed("current")) {
    PLOVRIN_CHECK(checkFinite("current", options.current));
    input.Current = options.current;
  }
  if (command.changed("total")) {
    PLOVRIN_CHECK(checkFinite("total", options.total));
    input.Total = options.total;
  }
  if (command.changed("unit")) {
    PLOVRIN_CHECK(oneOf("--unit", options.unit, progressUnitNames()));
    input.Unit = options.unit;
  }
  if (!input.Current && !input.Total && !input.Unit) return usageErrorf("give --current, --total or --unit");
  PLOVRIN_TRY(auto ids, app.resolveTopic(command, args[0], args[1]));
  PLOVRIN_TRY(auto tracking,
              api::SetProgress(*app.Client, command.context(), ids.categoryID, ids.topicID, input));
  changeReport report;
  report.text = fmt::format("Progress saved:{}.", progressOf(tracking));
  report.kind = "tracking";
  report.value = RawJson(toJson(tracking));
  return app.done(report);
}

// ---- tracking -------------------------------------------------------------------------------

struct trackingOptions {
  api::ListQuery query;
  paging pages;
  std::string status;
  std::string category;
  std::string kind;
};

std::vector<std::string> trackedRow(const api::TrackedTopic& topic) {
  std::string score = topic.Rating ? ui::Score(1, topic.ScaleMax, *topic.Rating) : "not rated";
  return {topic.CategoryID, topic.ID, topic.Name,
          ui::orNone(topic.Tracking.Status) + progressOf(topic.Tracking), std::move(score)};
}

Status listTracking(App& app, cli::Command& command, const trackingOptions& options) {
  if (!options.status.empty()) PLOVRIN_CHECK(oneOf("--status", options.status, trackingStatusNames()));
  PLOVRIN_CHECK(app.ready(command, options.pages));
  const Context& ctx = command.context();
  api::ListQuery query = options.query;
  query.Filters.clear();
  if (!options.status.empty()) query.Filters["status"] = {options.status};
  if (!options.kind.empty()) query.Filters["kind"] = {options.kind};
  if (!options.category.empty()) {
    PLOVRIN_TRY(auto categoryID, app.categoryID(ctx, options.category));
    query.Filters["category"] = {categoryID};
  }
  PLOVRIN_TRY(auto got, pages(ctx, options.pages, [&](const Context& c, int page) {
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
  return app.emit(toJson(got.Items), ids, [&] {
    return app.table({"CATEGORY", "ID", "NAME", "STATUS", "SCORE"}, rows, got.Page.Current, got.Page.Last,
                     got.Page.Total);
  });
}

}  // namespace

std::unique_ptr<cli::Command> newTopicsStatusCommand(App& app) {
  auto command = std::make_unique<cli::Command>();
  command->use = "status <category> <topic> <planned|in_progress|finished|paused|dropped|none>";
  command->shortHelp = "Set where you stand with a topic, or none to stop tracking it";
  command->longHelp = kStatusLongHelp;
  command->example =
      "  plovrin topics status books Piranesi in_progress\n"
      "  plovrin topics status books Piranesi none";
  command->args = usageArgs(cli::exactArgs(3));
  command->run = [&app](cli::Command& self, const cli::Args& args) { return setStatus(app, self, args); };
  return command;
}

std::unique_ptr<cli::Command> newTopicsProgressCommand(App& app) {
  auto command = std::make_unique<cli::Command>();
  auto options = std::make_shared<progressOptions>();
  command->use = "progress <category> <topic>";
  command->shortHelp = "Record how far you are: a page, an episode, a share";
  command->longHelp = kProgressLongHelp;
  command->example =
      "  plovrin topics progress books Piranesi --current 120 --total 412 --unit page\n"
      "  plovrin topics progress shows \"Cowboy Bebop\" --current 7";
  command->args = usageArgs(cli::exactArgs(2));
  auto& flags = command->flags();
  flags.addDouble("current", 0, &options->current, 0, "how far you are");
  flags.addDouble("total", 0, &options->total, 0, "how far there is to go in all");
  flags.addString("unit", 0, &options->unit, "",
                  "what is counted: episode, page, chapter, hour, percent, item");
  command->run = [&app, options](cli::Command& self, const cli::Args& args) {
    return setProgress(app, self, args, *options);
  };
  return command;
}

std::unique_ptr<cli::Command> newTrackingCommand(App& app) {
  auto command = std::make_unique<cli::Command>();
  auto options = std::make_shared<trackingOptions>();
  command->use = "tracking";
  command->shortHelp = "List what you track: what you are on, what you plan, what you finished";
  command->longHelp = kTrackingLongHelp;
  command->example =
      "  plovrin tracking --status in_progress\n"
      "  plovrin tracking --status planned --kind book -q";
  command->args = usageArgs(cli::noArgs());
  listFlags(*command, options->query, options->pages);
  auto& flags = command->flags();
  flags.addString("status", 0, &options->status, "",
                  "which status: planned (the default), in_progress, finished, paused, dropped");
  flags.addString("category", 0, &options->category, "", "only this category (its id or name)");
  flags.addString("kind", 0, &options->kind, "",
                  "only this kind: book, movie, tv, game, music, podcast, app");
  app.quietFlag(*command);
  command->run = [&app, options](cli::Command& self, const cli::Args&) {
    return listTracking(app, self, *options);
  };
  return command;
}

}  // namespace plovrin

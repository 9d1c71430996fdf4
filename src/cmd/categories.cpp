// `plovrin categories`: list, view, create, edit and delete the user's categories, and list the
// topics of one that look entered twice. Creating and editing go through the service's form: it
// is fetched, only the keys of the flags given are changed, and the whole form is sent back.
#include <fmt/format.h>

#include <charconv>
#include <nlohmann/json.hpp>

#include "api/library.h"
#include "cmd/commands.h"
#include "cmd/library_print.h"
#include "frame/app.h"
#include "frame/input.h"
#include "frame/paging.h"
#include "frame/resolve.h"
#include "support/record_codec.h"
#include "support/unicode.h"
#include "ui/table.h"
#include "ui/text.h"

namespace plovrin {
namespace {

constexpr const char* kCategoriesCreateLongHelp =
    "Create a category. Words after create make up its name. It is rated on a scale from 1 to 10\n"
    "unless --scale says otherwise; with dimensions (--dimension name=weight, repeated), a rating\n"
    "scores each dimension and the overall score is their weighted average.";

constexpr const char* kCategoriesEditLongHelp =
    "Change a category. Only what is given changes. --dimension replaces the scale's dimensions with\n"
    "the ones given; a dimension that keeps its name keeps the scores rated so far.";

// ---- list ------------------------------------------------------------------------------------

struct categoriesListOptions {
  // Filled through the flags and left unchanged while listing; the page number is set on a copy
  // for each request.
  api::ListQuery query;
  paging flags;
  // An id or a name as typed; empty means the user's own categories.
  std::string space;
};

// Resolves the space once, collects the pages into one list, and hands that list to the output as
// JSON, as ids and as a table. Any failing step ends the command before something is printed.
Status listCategories(App& app, const cli::Command& command, const categoriesListOptions& options) {
  PLOVRIN_CHECK(app.ready(command, options.flags));
  const Context& ctx = command.context();
  std::string spaceID;
  // An empty --space counts as not given, so spaceID stays empty and selects the user's own
  // categories below.
  if (!options.space.empty()) {
    PLOVRIN_TRY(auto id, app.Names.spaceID(ctx, options.space));
    spaceID = std::move(id);
  }
  api::Client& client = *app.Client;
  PLOVRIN_TRY(auto found, pages(ctx, options.flags, [&](const Context& c, int page) {
                // Works on a copy because the options are shared with the command and must keep
                // what the flags set; sort, direction and filters are thus the same on each page,
                // and only Page differs.
                api::ListQuery query = options.query;
                query.Page = page;
                return spaceID.empty() ? api::Categories(client, c, query)
                                       : api::SpaceCategories(client, c, spaceID, query);
              }));

  std::vector<std::string> ids;
  for (const auto& category : found.Items) ids.push_back(category.ID);
  // The table is built inside a callback, so its rows cost nothing unless the output asks for
  // them. The callback holds references to locals such as found, so it must not be kept after
  // emit() returns.
  return app.Output.emit(toJSON(found.Items), ids, [&]() -> Status {
    std::vector<std::vector<std::string>> rows;
    for (const auto& category : found.Items) {
      rows.push_back({category.ID, category.Name, std::to_string(category.TopicsCount),
                      scaleOf(category.ScaleMin, category.ScaleMax), category.Visibility});
    }
    // The three page numbers come from the paged result. A listing without pages, such as the
    // duplicates below, passes zeros instead.
    return app.Output.table({"ID", "NAME", "TOPICS", "SCALE", "VISIBILITY"}, rows, found.Page.Current,
                            found.Page.Last, found.Page.Total);
  });
}

std::unique_ptr<cli::Command> newCategoriesListCommand(App& app) {
  auto command = subcommand("list", "List your categories, or a space's",
                            "  plovrin categories list\n"
                            "  plovrin categories list --space \"Book club\" -q",
                            cli::noArgs());
  // The flags store pointers to the fields of this object, so it must stay at one address for as
  // long as the command lives. The run callback shares ownership of it for that reason.
  auto options = std::make_shared<categoriesListOptions>();
  listFlags(*command, options->query, options->flags);
  auto& flags = command->flags();
  flags.addString("sort", 0, &options->query.Sort, "", "order: name, updated, recent, topics, visibility");
  flags.addString("direction", 0, &options->query.Direction, "", "asc or desc");
  flags.addString("space", 0, &options->space, "", "a space's categories instead of yours (its id or name)");
  app.Output.quietFlag(*command);
  // app is captured by reference, here and in the other commands, so it has to outlive the command
  // tree.
  command->run = [&app, options](cli::Command& self, const cli::Args&) {
    return listCategories(app, self, *options);
  };
  return command;
}

// ---- view ------------------------------------------------------------------------------------

Status printCategory(App& app, const api::CategoryDetail& category) {
  app.Out << category.Name << '\n';
  // The description is optional; a missing or blank one, or a lone "-", is left out so that no
  // empty line or bare dash appears under the name.
  if (category.Description && !isBlank(*category.Description) && *category.Description != "-") {
    app.Out << *category.Description << '\n';
  }
  app.Out << fmt::format("\nRated from {}. {}. Seen by {}.\n", scaleOf(category.ScaleMin, category.ScaleMax),
                         ui::count(category.TopicsCount, "topic"), audience(category.Visibility));
  // A category without dimensions gets no table at all, not even its header.
  if (!category.Dimensions.empty()) {
    app.Out << '\n';
    std::vector<std::vector<std::string>> rows;
    for (const auto& dimension : category.Dimensions) {
      // The description is cut to its first line, since a line break inside a cell would break the
      // row.
      rows.push_back({dimension.ID, dimension.Name, std::to_string(dimension.Weight),
                      ui::firstLine(dimension.Description)});
    }
    return ui::Table(app.Out, {"DIMENSION", "NAME", "WEIGHT", "DESCRIPTION"}, rows);
  }
  return ok();
}

Status viewCategory(App& app, const cli::Command& command, const std::string& given) {
  PLOVRIN_CHECK(app.requireSignIn());
  const Context& ctx = command.context();
  // The argument may be a name, so it is turned into an id first; the detail is then fetched by
  // that id.
  PLOVRIN_TRY(auto id, app.Names.categoryID(ctx, given));
  PLOVRIN_TRY(auto category, api::GetCategory(*app.Client, ctx, id));
  return app.Output.emit(toJSON(category), {category.ID}, [&] { return printCategory(app, category); });
}

std::unique_ptr<cli::Command> newCategoriesViewCommand(App& app) {
  auto command =
      subcommand("view <category>", "Show a category: its scale, visibility and weighted dimensions",
                 "  plovrin categories view films", cli::exactArgs(1));
  command->run = [&app](cli::Command& self, const cli::Args& args) {
    return viewCategory(app, self, args[0]);
  };
  return command;
}

// ---- create and edit -------------------------------------------------------------------------

// The flags of create and edit.
struct categoryFlags {
  // Decides which flags add() registers and how the form is filled. It must be set before add(),
  // and true is for create, false for edit.
  bool create = false;
  std::string space;
  // Used by edit alone; create takes the name from its arguments.
  std::string name;
  bool noDimensions = false;
  bool dropScores = false;
  std::string description;
  std::string icon;
  std::string color;
  std::string visibility;
  // Kept as typed. check() parses it to report mistakes early, and fillCategoryForm() parses it
  // again for the values.
  std::string scale;
  std::vector<std::string> dimensions;

  void add(App& app, cli::Command& command);
  // What can be checked before anything is asked of the service.
  Status check(const cli::Command& command) const;
};

// Binds the flags to the fields of this object, so it must not move or be destroyed while the
// command exists; both callers hold it in a shared_ptr. A flag that is not registered leaves its
// field at the default, which lets the later steps treat create and edit alike.
void categoryFlags::add(App& app, cli::Command& command) {
  auto& flags = command.flags();
  if (create) {
    flags.addString("space", 0, &space, "", "create it in a space you belong to (its id or name)");
    app.Output.quietFlag(command);
  } else {
    flags.addString("name", 0, &name, "", "a new name");
    flags.addBool("no-dimensions", 0, &noDimensions, false, "take every dimension off the scale");
    flags.addBool(
        "drop-scores", 0, &dropScores, false,
        "also delete the scores past ratings gave dimensions that are taken off (default: keep them)");
  }
  flags.addString("description", 0, &description, "", "a description (- reads it from stdin)");
  flags.addString("icon", 0, &icon, "", "an icon by its Phosphor name, such as film or book-open");
  flags.addString("color", 0, &color, "", "a colour such as #c2410c");
  flags.addString(
      "visibility", 0, &visibility, "",
      "who can see it: private, friends, unlisted or everyone (in a space: space_members, unlisted or "
      "everyone)");
  flags.addString("scale", 0, &scale, "",
                  "the rating scale, from 0 or 1 up to 2..100, such as 1-10 or 0-100");
  flags.addStringArray("dimension", 0, &dimensions, {},
                       "a weighted dimension as name=weight (weight 1 to 10), repeated for each");
}

// One "--dimension" value: its trimmed name and weight.
struct dimensionSpec {
  std::string name;
  // The weight of a value without "=": `--dimension Story` means Story=1.
  int weight = 1;
};

// Splits at the first "=". "Story=3" gives Story with 3; "=3" fails for its empty name, "Story="
// for its empty weight, and "A=B=2" because "B=2" is not a number.
Result<dimensionSpec> parseDimension(const std::string& value) {
  auto equals = value.find('=');
  dimensionSpec wanted;
  // Without an "=" the position is npos, and substr then takes the whole text as the name.
  wanted.name = std::string(trimSpace(std::string_view(value).substr(0, equals)));
  if (wanted.name.empty()) {
    return usageErrorf("--dimension looks like name=weight, such as Story=3, got {}", cli::goQuote(value));
  }
  if (equals == std::string::npos) return wanted;
  std::string_view typed = std::string_view(value).substr(equals + 1);
  std::string_view weight = trimSpace(typed);
  // std::from_chars accepts a minus but no plus, so one "+" is taken off first: "+3" gives 3,
  // while "++3" still fails.
  if (!weight.empty() && weight.front() == '+') weight.remove_prefix(1);
  auto [end, problem] = std::from_chars(weight.data(), weight.data() + weight.size(), wanted.weight);
  // The range test alone is not enough. from_chars leaves the default of 1 in place when it finds
  // no number or one too large, so "abc" would pass as 1; and it stops at the first foreign
  // character, so "3.5" would pass as 3 without the test of end.
  if (weight.empty() || problem != std::errc() || end != weight.data() + weight.size() || wanted.weight < 1 ||
      wanted.weight > 10) {
    return usageErrorf("a dimension's weight is a whole number from 1 to 10, got {}", cli::goQuote(typed));
  }
  return wanted;
}

// Parses only for the errors and drops the results. saveCategory() calls it first, so a mistyped
// scale or weight is reported before sign-in is checked or a request is made.
Status categoryFlags::check(const cli::Command& command) const {
  if (command.changed("scale")) {
    PLOVRIN_CHECK(parseScale(scale));
  }
  if (command.changed("dimension")) {
    for (const auto& value : dimensions) {
      PLOVRIN_CHECK(parseDimension(value));
    }
  }
  if (noDimensions && command.changed("dimension")) {
    return usageErrorf("give --dimension or --no-dimensions, not both");
  }
  return ok();
}

// A name's text form for matching dimensions regardless of case.
std::string dimensionKey(const JSON& name) {
  // A name that is not a string is written out as JSON, since get<std::string>() would throw on
  // it. A stored number 7 thus matches `--dimension 7`.
  return foldCase(name.is_string() ? name.get<std::string>() : name.dump());
}

// The "dimensions" to send for the --dimension values: each named dimension with its weight,
// keeping the id, stored name and description of a current dimension of the same name (so its
// past scores stay); current dimensions not named are left out, which takes them off the scale.
Result<JSON> dimensionSpecs(const std::vector<std::string>& values, const JSON* current) {
  // Holds pointers into *current, which must stay unchanged until the function returns. When two
  // stored names differ only in case, emplace keeps the first.
  std::map<std::string, const JSON*> byName;
  // With no current list, or one that is not an array, the map stays empty and each value becomes
  // a new dimension.
  if (current && current->is_array()) {
    for (const auto& dimension : *current) {
      if (dimension.is_object() && dimension.contains("name")) {
        byName.emplace(dimensionKey(dimension["name"]), &dimension);
      }
    }
  }
  JSON wantedDimensions = JSON::array();
  for (const auto& value : values) {
    PLOVRIN_TRY(auto wanted, parseDimension(value));
    // Keys in ascending order, as the service's own forms have them.
    JSON dimension = JSON::object();
    // The description of a new dimension, which also goes without an id. With Story and Acting
    // stored, the values Story=5 and Visuals=1 give Story under its old id with weight 5 and
    // Visuals as new; Acting is left out.
    dimension["description"] = "";
    auto existing = byName.find(dimensionKey(JSON(wanted.name)));
    if (existing != byName.end()) {
      const JSON& kept = *existing->second;
      dimension["description"] = kept.contains("description") ? kept["description"] : JSON(nullptr);
      dimension["id"] = kept.contains("id") ? kept["id"] : JSON(nullptr);
      // The stored spelling wins over the typed one: `--dimension story=3` leaves "Story" as it
      // is. Renaming a dimension therefore makes a new one.
      dimension["name"] = kept["name"];
    } else {
      dimension["name"] = wanted.name;
    }
    dimension["weight"] = wanted.weight;
    wantedDimensions.push_back(std::move(dimension));
  }
  return wantedDimensions;
}

// Sets the keys of the flags given; every other key goes back as it came.
Status fillCategoryForm(App& app, const cli::Command& command, const categoryFlags& flags,
                        const std::string& name, api::Form& form) {
  if (flags.create) {
    // Create has no --name flag, so the name joined from its arguments is set without asking
    // whether a flag was given.
    form["name"] = name;
  } else if (command.changed("name")) {
    form["name"] = flags.name;
  }
  // Asks whether the flag was given, not whether its value is empty, so `--description ""` can
  // clear a description while leaving the flag out keeps it.
  if (command.changed("description")) {
    PLOVRIN_TRY(auto description, app.text(flags.description));
    form["description"] = description;
  }
  if (command.changed("icon")) {
    // A bare name gets the classes added: "film" becomes "ph-duotone ph-film". A value that
    // already starts with "ph-" goes through unchanged, which allows another style.
    form["icon"] =
        flags.icon.starts_with("ph-") ? flags.icon : "ph-duotone ph-" + std::string(trimSpace(flags.icon));
  }
  if (command.changed("color")) form["color"] = flags.color;
  if (command.changed("visibility")) form["visibility"] = flags.visibility;
  if (command.changed("scale")) {
    PLOVRIN_TRY(auto scale, parseScale(flags.scale));
    // The maximum goes under "rating_scale" and the minimum under its own key: "0-100" sets
    // rating_scale_min to 0 and rating_scale to 100. Both are set together, so an old minimum
    // cannot remain beside a new maximum.
    form["rating_scale_min"] = scale.min;
    form["rating_scale"] = scale.max;
  }
  if (flags.noDimensions) {
    // An empty array takes the dimensions off the scale; leaving the key alone would send the
    // current ones back.
    form["dimensions"] = JSON::array();
  } else if (command.changed("dimension")) {
    auto current = form.find("dimensions");
    // The pointer leads into the form itself, so the new array is completed first and replaces the
    // old one only in the next statement.
    PLOVRIN_TRY(auto wantedDimensions,
                dimensionSpecs(flags.dimensions, current == form.end() ? nullptr : &current->second));
    form["dimensions"] = std::move(wantedDimensions);
  }
  // Edit alone registers this flag. Without it the key keeps whatever value the fetched form has.
  if (flags.dropScores) form["dimension_history_policy"] = "remove";
  return ok();
}

// Serves both commands. The order matters: check the flags, require a sign-in, resolve names to
// ids, fetch the form, change it, send it back. A failure at any step before the last one means
// nothing is saved.
Status saveCategory(App& app, const cli::Command& command, const categoryFlags& flags,
                    const cli::Args& args) {
  PLOVRIN_CHECK(flags.check(command));
  PLOVRIN_CHECK(app.requireSignIn());
  const Context& ctx = command.context();

  std::string name;
  std::string categoryID;
  std::string spaceID;
  if (flags.create) {
    // Joins the words with single spaces, so `create Board games` names the category "Board games"
    // without quotes.
    name = fmt::format("{}", fmt::join(args, " "));
    if (!flags.space.empty()) {
      PLOVRIN_TRY(auto id, app.Names.spaceID(ctx, flags.space));
      spaceID = std::move(id);
    }
  } else {
    PLOVRIN_TRY(auto id, app.Names.categoryID(ctx, args[0]));
    categoryID = std::move(id);
  }

  // Create leaves categoryID empty and edit leaves spaceID empty. The same pair goes to the fetch
  // and to the save, so the form is sent back for the category or space it was fetched for.
  PLOVRIN_TRY(auto form, api::CategoryForm(*app.Client, ctx, categoryID, spaceID));
  PLOVRIN_CHECK(fillCategoryForm(app, command, flags, name, form));
  PLOVRIN_TRY(auto saved, api::SaveCategory(*app.Client, ctx, categoryID, spaceID, form));

  // A reference into saved, which lives until the end of the function; the report is built from
  // the category as the service returned it, not from the flags.
  const api::CategoryDetail& category = saved.Value;
  changeReport report;
  report.Outcome = saved.Outcome;
  report.text =
      fmt::format("{} category {} ({}).", flags.create ? "Created" : "Saved", category.Name, category.ID);
  report.kind = "category";
  report.value = RawJSON(toJSON(category));
  report.ids = {category.ID};
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newCategoriesCreateCommand(App& app) {
  auto command = subcommand(
      "create <name>", "Create a category with its rating scale and, if you like, weighted dimensions",
      "  plovrin categories create Films\n"
      "  plovrin categories create Restaurants --scale 0-100 --visibility friends --icon fork-knife\n"
      "  plovrin categories create Films --dimension Story=3 --dimension Acting=2 --dimension Visuals=1\n"
      "  plovrin categories create Books --space \"Book club\" -q",
      cli::minimumArgs(1));
  command->longHelp = kCategoriesCreateLongHelp;
  auto flags = std::make_shared<categoryFlags>();
  // Has to come before add(), which would otherwise register the flags of edit.
  flags->create = true;
  flags->add(app, *command);
  command->run = [&app, flags](cli::Command& self, const cli::Args& args) {
    return saveCategory(app, self, *flags, args);
  };
  return command;
}

std::unique_ptr<cli::Command> newCategoriesEditCommand(App& app) {
  auto command = subcommand(
      "edit <category>", "Change a category: its name, scale, visibility or dimensions",
      "  plovrin categories edit films --name Movies --visibility everyone\n"
      "  plovrin categories edit films --dimension Story=3 --dimension Acting=2 --dimension Visuals=1",
      cli::exactArgs(1));
  command->longHelp = kCategoriesEditLongHelp;
  auto flags = std::make_shared<categoryFlags>();
  flags->add(app, *command);
  command->run = [&app, flags](cli::Command& self, const cli::Args& args) {
    return saveCategory(app, self, *flags, args);
  };
  return command;
}

// ---- delete ----------------------------------------------------------------------------------

Status deleteCategory(App& app, const cli::Command& command, const std::string& given) {
  PLOVRIN_CHECK(app.requireSignIn());
  const Context& ctx = command.context();
  // The name is resolved to an id first, so a name that cannot be resolved stops the command
  // before anything is deleted.
  PLOVRIN_TRY(auto id, app.Names.categoryID(ctx, given));
  PLOVRIN_TRY(auto outcome, api::DeleteCategory(*app.Client, ctx, id));
  changeReport report;
  report.Outcome = outcome;
  report.fallback = "Category deleted.";
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newCategoriesDeleteCommand(App& app) {
  auto command = subcommand("delete <category>", "Move a category and its topics to the trash",
                            "  plovrin categories delete \"Old list\"", cli::exactArgs(1));
  command->run = [&app](cli::Command& self, const cli::Args& args) {
    return deleteCategory(app, self, args[0]);
  };
  return command;
}

// ---- duplicates ------------------------------------------------------------------------------

Status listDuplicates(App& app, const cli::Command& command, const std::string& given) {
  PLOVRIN_CHECK(app.requireSignIn());
  const Context& ctx = command.context();
  PLOVRIN_TRY(auto id, app.Names.categoryID(ctx, given));
  PLOVRIN_TRY(auto groups, api::Duplicates(*app.Client, ctx, id));
  // No ids are passed, since one flat list would lose which topics belong together; this command
  // has no quiet flag either.
  return app.Output.emit(toJSON(groups), {}, [&] {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t group = 0; group < groups.size(); ++group) {
      for (const auto& topic : groups[group].Topics) {
        // Groups are numbered from 1, with one row per topic. Two groups of 2 and 3 topics give
        // five rows, numbered 1, 1, 2, 2, 2, and the reason is repeated on each row of its group.
        rows.push_back({std::to_string(group + 1), groups[group].Reason, topic.ID, topic.Name,
                        std::to_string(topic.RatingsCount)});
      }
    }
    return app.Output.table({"GROUP", "BY", "ID", "NAME", "RATINGS"}, rows, 0, 0, 0);
  });
}

std::unique_ptr<cli::Command> newDuplicatesCommand(App& app) {
  auto command = subcommand("duplicates <category>",
                            "List topics of a category that look entered twice, to merge with `topics merge`",
                            "  plovrin categories duplicates films\n"
                            "  plovrin topics merge films dune-a1b2c3 dune-d4e5f6",
                            cli::exactArgs(1));
  command->run = [&app](cli::Command& self, const cli::Args& args) {
    return listDuplicates(app, self, args[0]);
  };
  return command;
}

}  // namespace

std::unique_ptr<cli::Command> newCategoriesCommand(App& app) {
  auto command = group("categories", "Your categories, their rating scales and dimensions", {"category"});
  command->add(newCategoriesListCommand(app));
  command->add(newCategoriesViewCommand(app));
  command->add(newCategoriesCreateCommand(app));
  command->add(newCategoriesEditCommand(app));
  command->add(newCategoriesDeleteCommand(app));
  command->add(newDuplicatesCommand(app));
  return command;
}

}  // namespace plovrin

/*
 * Declares the flags for creating or editing a collection and turns the ones given into changes to
 * a form that the caller has already fetched. Registration binds each flag to a member of the flag
 * structs, so parsing fills those members and they must stay in place until the command has run.
 * The `check` methods then test what can be judged from the command line alone.
 * `fillCollectionForm` writes the collection's own keys first and settles whether it is smart,
 * because the rules are accepted only for a smart one. `fillRules` comes last and merges the rule
 * flags into the form.
 */
#include "cmd/collection_flags.h"

#include <nlohmann/json.hpp>

#include "frame/app.h"
#include "frame/input.h"

namespace plovrin {
namespace {

std::vector<std::string> collectionStatusNames() {
  return {"planned", "in_progress", "finished", "paused", "dropped"};
}
std::vector<std::string> ratedChoiceNames() { return {"any", "rated", "unrated"}; }

// Shared by the early check and by `fillRules`, so both accept the same words. An empty list
// passes.
Status checkStatuses(const std::vector<std::string>& statuses) {
  for (const auto& status : statuses) PLOVRIN_CHECK(oneOf("--status", status, collectionStatusNames()));
  return ok();
}

// Writes the rules of the flags given into the form's rules, keeping the keys not written.
Status fillRules(App& app, const cli::Command& command, const ruleFlags& rules, api::Form& form) {
  // Works on a copy of the form's rules. If the key is missing, null or not an object, it starts
  // from an empty object.
  JSON wanted = JSON::object();
  if (auto current = form.find("rules"); current != form.end() && current->second.is_object()) {
    wanted = current->second;
  }
  const Context& ctx = command.context();
  // The categories given replace the whole list and aren't added to it: with `["a"]` in the form
  // and one `--category`, the result has one id. Names are turned into ids here, not in `check`,
  // because that lookup goes through the app.
  if (command.changed("category")) {
    JSON ids = JSON::array();
    for (const auto& category : rules.categories) {
      PLOVRIN_TRY(auto id, app.Names.categoryID(ctx, category));
      ids.push_back(std::move(id));
    }
    wanted["category_ids"] = std::move(ids);
  }
  if (command.changed("status")) {
    PLOVRIN_CHECK(checkStatuses(rules.statuses));
    wanted["statuses"] = rules.statuses;
  }
  if (command.changed("kind")) wanted["kinds"] = rules.kinds;
  if (command.changed("min-score")) wanted["min_score"] = rules.minScore;
  if (command.changed("max-score")) wanted["max_score"] = rules.maxScore;
  // Several keys differ from their flags: `--year` is `experienced_year`, `--max-topics` is
  // `limit` and `--sort-rules` is `sort`.
  if (command.changed("year")) wanted["experienced_year"] = rules.year;
  if (command.changed("finished-year")) wanted["finished_year"] = rules.finishedYear;
  if (command.changed("max-topics")) wanted["limit"] = rules.limit;
  if (command.changed("rated")) {
    PLOVRIN_CHECK(oneOf("--rated", rules.rated, ratedChoiceNames()));
    wanted["rated"] = rules.rated;
  }
  if (command.changed("sort-rules")) wanted["sort"] = rules.sort;
  form["rules"] = std::move(wanted);
  return ok();
}

}  // namespace

// Must list the same names as `registerFlags`. A rule flag missing here wouldn't count in
// `anyGiven`, so given alone it would be ignored without an error. The list is built once, and the
// reference stays valid.
const std::vector<std::string>& ruleFlags::names() {
  static const std::vector<std::string> all = {"category",   "status",    "kind", "min-score",
                                               "max-score",  "rated",     "year", "finished-year",
                                               "max-topics", "sort-rules"};
  return all;
}

// Hands out the addresses of this object's members, so the object must not move or go away before
// the flags are parsed.
void ruleFlags::registerFlags(cli::Command& command) {
  auto& flags = command.flags();
  flags.addStringArray("category", 0, &categories, {},
                       "rule: topics of this category (id or name), repeated for more");
  flags.addStringArray("status", 0, &statuses, {},
                       "rule: topics with this status of yours, repeated for more");
  flags.addStringArray("kind", 0, &kinds, {},
                       "rule: topics of this kind (book, movie, tv, game, music, podcast, app, other)");
  flags.addDouble("min-score", 0, &minScore, 0, "rule: your latest score at least this, out of 10");
  flags.addDouble("max-score", 0, &maxScore, 0, "rule: your latest score at most this, out of 10");
  flags.addString("rated", 0, &rated, "", "rule: any, rated or unrated");
  flags.addInt("year", 0, &year, 0, "rule: experienced in this year");
  flags.addInt("finished-year", 0, &finishedYear, 0, "rule: finished in this year");
  flags.addInt("max-topics", 0, &limit, 0, "rule: gather at most this many topics");
  flags.addString("sort-rules", 0, &sort, "",
                  "rule: which topics come first when there are more: score_desc, recent, random");
}

bool ruleFlags::anyGiven(const cli::Command& command) {
  for (const auto& name : names()) {
    if (command.changed(name)) return true;
  }
  return false;
}

// Tests the two rules that have fixed word lists here. Categories, kinds and `--sort-rules` pass
// through unchecked.
Status ruleFlags::check(const cli::Command& command) const {
  if (command.changed("status")) PLOVRIN_CHECK(checkStatuses(statuses));
  if (command.changed("rated")) PLOVRIN_CHECK(oneOf("--rated", rated, ratedChoiceNames()));
  return ok();
}

// `create` must be set before this call, as it decides which flags exist: `--space` for create,
// `--name` and `--hand-picked` for edit.
void collectionFlags::registerFlags(App& app, cli::Command& command) {
  auto& flags = command.flags();
  if (create) {
    flags.addString("space", 0, &space, "", "create it in a space you belong to (its id or name)");
    app.Output.quietFlag(command);
  } else {
    flags.addString("name", 0, &name, "", "a new name");
    flags.addBool("hand-picked", 0, &handPicked, false,
                  "stop filling it from rules; the topics in it now stay");
  }
  flags.addString("description", 0, &description, "", "a description (- reads it from stdin)");
  flags.addString("color", 0, &color, "", "a colour such as #c2410c");
  flags.addString(
      "visibility", 0, &visibility, "",
      "who can see it: private, friends, unlisted or everyone (in a space: space_members, unlisted "
      "or everyone)");
  // This orders the topics shown and is sent as `sort_mode`. The rule flag is called `sort-rules`
  // to keep the two apart on one command line.
  flags.addString("sort", 0, &sort, "", "the order of its topics: manual, rating_desc, rating_asc");
  flags.addString("layout", 0, &layout, "", "how it is shown: list or tiers");
  flags.addBool("smart", 0, &smart, false, "fill it on its own from the rules given");
  rules.registerFlags(command);
}

Status collectionFlags::check(const cli::Command& command) const {
  if (smart && handPicked) return usageErrorf("give --smart or --hand-picked, not both");
  return rules.check(command);
}

Status fillCollectionForm(App& app, const cli::Command& command, const collectionFlags& flags,
                          const std::string& name, const std::string& spaceID, api::Form& form) {
  // Create takes its name from the arguments and has no `--name` flag, so `changed("name")` is
  // asked on the edit branch alone.
  if (flags.create) {
    form["name"] = name;
  } else if (command.changed("name")) {
    form["name"] = flags.name;
  }
  // The text is fetched only when the flag was given, so an edit without it doesn't wait on stdin.
  if (command.changed("description")) {
    PLOVRIN_TRY(auto description, app.text(flags.description));
    form["description"] = std::move(description);
  }
  if (command.changed("color")) form["color"] = flags.color;
  if (command.changed("visibility")) form["visibility"] = flags.visibility;
  if (command.changed("sort")) form["sort_mode"] = flags.sort;
  if (command.changed("layout")) form["layout"] = flags.layout;
  if (!spaceID.empty()) form["space_id"] = spaceID;

  if (flags.smart && flags.handPicked) return usageErrorf("give --smart or --hand-picked, not both");
  // With neither flag set, `is_smart` keeps the value the form came with, which the rule check
  // below depends on.
  if (flags.smart) {
    form["is_smart"] = true;
  } else if (flags.handPicked) {
    form["is_smart"] = false;
  }
  if (!ruleFlags::anyGiven(command)) return ok();
  auto isSmart = form.find("is_smart");
  // Reads the form after the lines above have written to it. Rules therefore pass with `--smart`
  // or on a collection that is smart already, and are refused together with `--hand-picked` or
  // when the key is missing or not a boolean.
  if (isSmart == form.end() || !isSmart->second.is_boolean() || !isSmart->second.get<bool>()) {
    return usageErrorf("rules are for a smart collection; add --smart");
  }
  return fillRules(app, command, flags.rules, form);
}

}  // namespace plovrin

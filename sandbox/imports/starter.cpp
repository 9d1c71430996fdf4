// The first-run setup: the ready-made kinds of category with their dimensions, making the
// caller's first private categories from the kinds chosen, and the reminder card.
#include <fmt/format.h>

#include "sandbox/library/private_category.h"
#include "sandbox/routes.h"

namespace plovrin::sandbox {

namespace {

// The pointers aim at string literals in presets(), so copying a PresetDimension is cheap and they
// never dangle. A core dimension is one that starterChoices takes when the caller names none for
// the kind.
struct PresetDimension {
  const char* key;
  const char* name;
  int weight;
  bool core;
};

// The key is what the caller sends in "types" and "dimensions", and completeStarter also stores it
// with the category, while name becomes the category's name. The label goes only into the JSON. A
// kind whose starter is false is still listed by starterKinds, but starterChoices refuses it.
struct Preset {
  const char* key;
  const char* name;
  const char* label;
  bool starter;
  int scale;
  std::vector<PresetDimension> dimensions;
};

const std::vector<Preset>& presets() {
  // Built once and never changed. StarterChoice keeps pointers into this vector and its
  // dimensions, and duplicates are found by comparing those pointers, so the list must stay one
  // shared object and must not be returned by value.
  static const std::vector<Preset> all = {
      {"movie",
       "Films",
       "Films",
       true,
       10,
       {{"story", "Story", 3, true},
        {"acting", "Acting", 2, true},
        {"visuals", "Visuals", 2, true},
        {"sound", "Sound", 1, false},
        {"rewatch", "Rewatchability", 1, false}}},
      {"tv",
       "TV shows",
       "TV shows",
       true,
       10,
       {{"story", "Story", 3, true}, {"characters", "Characters", 3, true}, {"pacing", "Pacing", 2, false}}},
      {"book",
       "Books",
       "Books",
       true,
       5,
       {{"writing", "Writing", 3, true},
        {"story", "Story", 3, true},
        {"characters", "Characters", 2, false},
        {"ideas", "Ideas", 2, false}}},
      {"game",
       "Games",
       "Video games",
       true,
       100,
       {{"story", "Story", 3, true},
        {"gameplay", "Gameplay", 4, true},
        {"visuals", "Visuals", 2, false},
        {"sound", "Sound", 1, false}}},
      {"music", "Albums", "Music albums", true, 10, {}},
      {"podcast", "Podcasts", "Podcasts", false, 5, {{"host", "Hosts", 1, true}}},
  };
  return all;
}

// Returns a pointer into the shared list, or null for an unknown key. The match is exact, so
// "Movie" does not find "movie".
const Preset* presetOf(const std::string& key) {
  for (const auto& preset : presets()) {
    if (key == preset.key) return &preset;
  }
  return nullptr;
}

JSON presetJSON(const Preset& preset) {
  JSON dimensions = JSON::array();
  for (const auto& d : preset.dimensions) {
    dimensions.push_back(JSON{{"key", d.key}, {"name", d.name}, {"weight", d.weight}, {"core", d.core}});
  }
  return JSON{{"key", preset.key},         {"name", preset.name},   {"label", preset.label},
              {"starter", preset.starter}, {"scale", preset.scale}, {"dimensions", std::move(dimensions)}};
}

Result<Reply> starterStatus(Call& call) {
  PLOVRIN_TRY(auto row, call.db.one("SELECT * FROM starter_states WHERE user_id = ?", {call.me().id}));
  // A caller with no row yet is neither complete nor dismissed, so the card shows. The two times
  // are independent: after a dismissal alone the answer is complete false and showCard false.
  bool complete = row && !row->isNull("completed_at");
  bool dismissed = row && !row->isNull("dismissed_at");
  return jsonReply(JSON{{"complete", complete}, {"showCard", !complete && !dismissed}, {"locale", "en"}});
}

Result<Reply> starterKinds(Call&) {
  JSON list = JSON::array();
  for (const auto& preset : presets()) list.push_back(presetJSON(preset));
  return jsonReply(JSON{{"categoryPresets", std::move(list)}});
}

// What one chosen kind will become. Both the preset and the dimensions point into presets() and
// are not owned here.
struct StarterChoice {
  const Preset* preset;
  std::vector<const PresetDimension*> dimensions;
};

// Turns the request into choices without writing anything. A missing or empty "types" returns at
// once, while the other problems are gathered under the path of the item at fault, so the caller
// sees them together.
Result<std::vector<StarterChoice>> starterChoices(const JSON& body) {
  Problems problems;
  if (!body.contains("types") || !body["types"].is_array() || body["types"].empty()) {
    return fieldError("types", "Choose at least one kind.");
  }
  // A missing "dimensions" and an explicit null mean the same: the core dimensions for each kind.
  const JSON& chosenDimensions = body.contains("dimensions") ? body["dimensions"] : JSON(nullptr);
  if (!chosenDimensions.is_null() && !chosenDimensions.is_object()) {
    problems.add("dimensions", "The dimensions are an object of kind to a list of dimension keys.");
  }
  std::vector<StarterChoice> choices;
  for (size_t i = 0; i < body["types"].size(); ++i) {
    const JSON& type = body["types"][i];
    const Preset* preset = type.is_string() ? presetOf(type.get<std::string>()) : nullptr;
    if (!preset || !preset->starter) {
      problems.add(fmt::format("types.{}", i), "The setup offers no such kind.");
      continue;
    }
    // A kind named twice gives one category: ["movie", "movie"] yields a single choice, in the
    // place of the first.
    if (std::any_of(choices.begin(), choices.end(), [&](const auto& c) { return c.preset == preset; }))
      continue;
    StarterChoice choice{preset, {}};
    // A list given for the kind replaces the core ones altogether, even when it is empty: {"game":
    // []} makes Games with no dimensions, while leaving "game" out gives Story and Gameplay.
    if (chosenDimensions.is_object() && chosenDimensions.contains(preset->key)) {
      const JSON& keys = chosenDimensions[preset->key];
      std::string field = std::string("dimensions.") + preset->key;
      if (!keys.is_array()) problems.add(field, "Give a list of dimension keys.");
      // The array test sits in the loop condition so that a value of another type is reported once
      // above and then not indexed.
      for (size_t k = 0; keys.is_array() && k < keys.size(); ++k) {
        const PresetDimension* found = nullptr;
        for (const auto& d : preset->dimensions) {
          if (keys[k].is_string() && keys[k].get<std::string>() == d.key) found = &d;
        }
        if (!found) {
          problems.add(fmt::format("{}.{}", field, k),
                       fmt::format("{} has no such dimension.", preset->name));
        } else if (std::find(choice.dimensions.begin(), choice.dimensions.end(), found) ==
                   choice.dimensions.end()) {
          // Dimensions keep the order the caller gave, and a repeated key is dropped: ["sound",
          // "story", "sound"] becomes Sound, Story.
          choice.dimensions.push_back(found);
        }
      }
    } else {
      for (const auto& d : preset->dimensions) {
        if (d.core) choice.dimensions.push_back(&d);
      }
    }
    choices.push_back(std::move(choice));
  }
  // All problems must be raised before this point, because completeStarter begins making
  // categories as soon as the choices come back.
  PLOVRIN_CHECK(problems.status());
  return choices;
}

Result<Reply> completeStarter(Call& call) {
  PLOVRIN_TRY(auto choices, starterChoices(call.body));
  std::vector<std::string> names;
  // Categories are made in the order of the request. An error from any of them returns before
  // starter_states is written, so this call does not mark the setup complete.
  for (const auto& choice : choices) {
    NewCategory category{choice.preset->name,
                         choice.preset->key,
                         Scale{choice.preset->scale == 100 ? 0 : 1, choice.preset->scale},
                         {}};
    for (const auto* d : choice.dimensions) category.dimensions.push_back(NewDimension{d->name, d->weight});
    PLOVRIN_CHECK(makePrivateCategory(call, category));
    names.push_back(category.name);
  }
  PLOVRIN_CHECK(
      call.db.exec("INSERT INTO starter_states (user_id, completed_at) VALUES (?, ?) ON CONFLICT "
                   "(user_id) DO UPDATE SET completed_at = excluded.completed_at",
                   {call.me().id, call.now}));
  return jsonReply(JSON{{"message", fmt::format("Your categories are ready: {}.", fmt::join(names, ", "))}});
}

Result<Reply> dismissStarter(Call& call) {
  // The upsert sets only dismissed_at, so dismissing after completing keeps completed_at, just as
  // completing keeps an earlier dismissal.
  PLOVRIN_CHECK(
      call.db.exec("INSERT INTO starter_states (user_id, dismissed_at) VALUES (?, ?) ON CONFLICT "
                   "(user_id) DO UPDATE SET dismissed_at = excluded.dismissed_at",
                   {call.me().id, call.now}));
  return jsonReply(JSON{{"message", "The setup will not remind you again."}});
}

}  // namespace

// The handlers for the status, the POST and the DELETE use call.me(), so their routes need
// Access::signedIn.
void addStarterRoutes(Router& router) {
  router.add("GET", "/v1/starter/status", Access::signedIn, starterStatus);
  router.add("GET", "/v1/starter", Access::signedIn, starterKinds);
  router.add("POST", "/v1/starter", Access::signedIn, completeStarter);
  router.add("DELETE", "/v1/starter/card", Access::signedIn, dismissStarter);
}

}  // namespace plovrin::sandbox

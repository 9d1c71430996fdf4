// `plovrin collections`: list, view, create, edit and delete collections, put topics in them,
// take topics out and put them in order. Creating and editing go through the service's form, as
// for categories: only the keys of the flags given change (cmd/collection_flags.h).
#include "cmd/collections.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "api/collections.h"
#include "api/library.h"
#include "cmd/collection_flags.h"
#include "cmd/commands.h"
#include "frame/app.h"
#include "frame/output_stream.h"
#include "frame/paging.h"
#include "frame/resolve.h"
#include "support/record_codec.h"
#include "ui/score.h"

namespace plovrin {
namespace {

// ---- list ------------------------------------------------------------------------------------

struct collectionsListOptions {
  // Filled in by the flag parser, since newCollectionsListCommand hands out pointers to its
  // fields. The Page field is left alone here and is set on a copy for each request.
  api::ListQuery query;
  paging flags;
  // An id or a name, as typed. Empty means the user's own collections.
  std::string space;
};

// Resolves the space if one was given, gathers the wanted pages through pages(), then hands emit
// the same items in three forms: JSON, bare ids and table rows.
Status listCollections(App& app, const cli::Command& command, const collectionsListOptions& options) {
  // Comes before the first request. Bad paging flags are reported even to someone signed out:
  // `--limit 0` ends with exit 2, while a plain list without a sign-in ends with exit 4.
  PLOVRIN_CHECK(app.ready(command, options.flags));
  const Context& ctx = command.context();
  std::string spaceID;
  // The name is looked up once, before paging starts, so the page requests share one id and a name
  // that can't be resolved stops the command before a list is asked for.
  if (!options.space.empty()) {
    PLOVRIN_TRY(auto id, app.Names.spaceID(ctx, options.space));
    spaceID = std::move(id);
  }
  api::Client& client = *app.Client;
  // pages() decides which page numbers to ask for and calls this lambda with them. Search, sort
  // and direction must be the same on each page, or the pages would not fit together into one
  // list.
  PLOVRIN_TRY(auto found, pages(ctx, options.flags, [&](const Context& c, int page) {
                // Copied because options is const and shared with the command; only the copy gets
                // the page number.
                api::ListQuery query = options.query;
                query.Page = page;
                return spaceID.empty() ? api::Collections(client, c, query)
                                       : api::SpaceCollections(client, c, spaceID, query);
              }));

  // Kept in the order of found.Items, so -q prints the ids in the order in which the table shows
  // its rows.
  std::vector<std::string> ids;
  for (const auto& collection : found.Items) ids.push_back(collection.ID);
  // The table sits in a lambda so that emit can leave it unbuilt when another form is printed. The
  // lambda refers to locals of this function, so it must not be kept after emit returns.
  return app.Output.emit(toJSON(found.Items), ids, [&]() -> Status {
    std::vector<std::vector<std::string>> rows;
    for (const auto& collection : found.Items) {
      rows.push_back({collection.ID, collection.Name, std::to_string(collection.TopicsCount),
                      collection.IsSmart ? "smart" : "hand-picked", collection.Visibility});
    }
    // The last three arguments feed the line below the table, such as "Page 2 of 2 (2 in all).".
    return app.Output.table({"ID", "NAME", "TOPICS", "KIND", "VISIBILITY"}, rows, found.Page.Current,
                            found.Page.Last, found.Page.Total);
  });
}

std::unique_ptr<cli::Command> newCollectionsListCommand(App& app) {
  auto command = subcommand("list", "List your collections, or a space's",
                            "  plovrin collections list\n"
                            "  plovrin collections list --space \"Film Club\" -q",
                            cli::noArgs());
  // Shared, because the flags write through raw pointers into this object and run reads it later.
  // The lambda's copy of the pointer keeps it alive after this function returns; a plain local
  // would leave the flags pointing at a dead object.
  auto options = std::make_shared<collectionsListOptions>();
  listFlags(*command, options->query, options->flags);
  auto& flags = command->flags();
  flags.addString("sort", 0, &options->query.Sort, "", "order: name, updated, recent, topics, visibility");
  flags.addString("direction", 0, &options->query.Direction, "", "asc or desc");
  flags.addString("space", 0, &options->space, "", "a space's collections instead of yours (its id or name)");
  app.Output.quietFlag(*command);
  // The options are held by value through the shared pointer, but app is held by reference and so
  // must outlive the command.
  command->run = [&app, options](cli::Command& self, const cli::Args&) {
    return listCollections(app, self, *options);
  };
  return command;
}

// ---- view ------------------------------------------------------------------------------------

// The label of the first tier with the topic's key; the key itself when no tier has it.
std::string tierOf(const api::CollectionDetail& collection, const api::Topic& topic) {
  // A topic that is in no tier gets an empty cell.
  if (!topic.TierKey) return "";
  for (const auto& tier : collection.Tiers) {
    // The comparison respects case, so keys "s" and "S" are two tiers and may carry different
    // labels, such as "Superb" and "Big S".
    if (tier.Key == *topic.TierKey) return tier.Label;
  }
  // Reached when a topic still carries the key of a tier that the collection doesn't list: key
  // "gone" is shown as "gone".
  return *topic.TierKey;
}

// The collection's name and description, and an empty line: what the table form prints above
// its topics.
std::string collectionHeading(const api::CollectionDetail& collection) {
  std::string heading = collection.Name + '\n';
  // Without a description the heading is the name and the empty line: "Favourites\n\n".
  if (!collection.Description.empty()) heading += collection.Description + '\n';
  return heading + '\n';
}

// Streams the collection. EachCollectionTopic calls the first lambda with the collection's own
// data, which sets up the printer, and the second with a topic, which adds one entry. The topics
// callback relies on the first having run.
Status viewCollection(App& app, const cli::Command& command, const std::string& given) {
  // Placed before the name lookup, so that someone signed out gets exit 4 without a request being
  // sent.
  PLOVRIN_CHECK(app.requireSignIn());
  const Context& ctx = command.context();
  PLOVRIN_TRY(auto id, app.Names.collectionID(ctx, given));
  // Printed as the topics arrive: a collection may hold a great many.
  api::CollectionDetail collection;
  // Empty until the collection's head arrives, because the heading and the JSON container are made
  // from it. Both printer->add and printer->finish dereference it, so the head callback has to
  // come first.
  std::optional<ListPrinter> printer;
  PLOVRIN_CHECK(api::EachCollectionTopic(
      *app.Client, ctx, id,
      [&](const api::CollectionDetail& head) -> Status {
        // Copied, since head is a reference given for the length of this callback, while tierOf
        // needs the tiers for the topics that follow.
        collection = head;
        // The heading goes above the table form, while the JSON form nests the topics inside the
        // container, under "topics".
        printer.emplace(app.Output, ListOutput{.header = {"CATEGORY", "ID", "NAME", "SCORE", "TIER"},
                                               .above = collectionHeading(collection),
                                               .container = toJSON(collection)});
        return ok();
      },
      [&](api::Topic& topic) {
        // The JSON and the table row are passed as lambdas and the id as a plain value, so the
        // printer can build just the form it prints.
        return printer->add(
            [&] { return toJSON(topic); }, topic.ID,
            [&]() -> std::vector<std::string> {
              return {topic.CategoryID, topic.ID, topic.Name,
                      topic.Rating ? ui::Score(topic.ScaleMin, topic.ScaleMax, *topic.Rating) : "not rated",
                      tierOf(collection, topic)};
            });
      }));
  // Reached when the whole collection has been read without an error. It also covers the
  // collection without topics, where the heading is followed by "Nothing here.".
  return printer->finish();
}

std::unique_ptr<cli::Command> newCollectionsViewCommand(App& app) {
  auto command = subcommand(
      "view <collection>", "Show a collection's topics, in its order, with your latest score (-q: their ids)",
      "  plovrin collections view Favourites", cli::exactArgs(1));
  app.Output.quietFlag(*command);
  // args[0] exists because exactArgs(1) has already refused any other count.
  command->run = [&app](cli::Command& self, const cli::Args& args) {
    return viewCollection(app, self, args[0]);
  };
  return command;
}

// ---- create and edit -------------------------------------------------------------------------

constexpr const char* kCollectionsCreateLongHelp =
    "Create a collection. Words after create make up its name. A hand-picked collection holds the\n"
    "topics put in it (plovrin collections add); with --smart it gathers topics on its own from the\n"
    "rules given (--category, --status, --kind, --min-score, ...), and topics can still be added by hand.";

constexpr const char* kCollectionsEditLongHelp =
    "Change a collection. Only what is given changes; rules given replace those parts of a smart "
    "collection's rules.";

// Serves both create and edit. It fetches the service's form, writes the given flags into it and
// sends the whole form back, so that keys this program doesn't know survive the round trip. An
// empty collectionID means a new collection in the calls below.
Status saveCollection(App& app, const cli::Command& command, const collectionFlags& flags,
                      const cli::Args& args) {
  // Runs ahead of the sign-in check, so a contradiction such as --smart with --hand-picked is
  // reported with exit 2 even when signed out.
  PLOVRIN_CHECK(flags.check(command));
  PLOVRIN_CHECK(app.requireSignIn());
  const Context& ctx = command.context();

  // Of these three, name and spaceID stay empty on an edit, and collectionID stays empty on a
  // create.
  std::string name;
  std::string collectionID;
  std::string spaceID;
  if (flags.create) {
    // Joined with single spaces: the arguments My, list, of, films become "My list of films", the
    // same as when the name is quoted.
    name = fmt::format("{}", fmt::join(args, " "));
    if (!flags.space.empty()) {
      PLOVRIN_TRY(auto id, app.Names.spaceID(ctx, flags.space));
      spaceID = std::move(id);
    }
  } else {
    // An edit takes exactly one argument, so a name of several words has to be quoted here, unlike
    // on create.
    PLOVRIN_TRY(auto id, app.Names.collectionID(ctx, args[0]));
    collectionID = std::move(id);
  }

  // For a new collection this asks for the blank form, with the space's id if there is one; for an
  // existing one it asks for the form holding its current values.
  PLOVRIN_TRY(auto form, api::CollectionForm(*app.Client, ctx, collectionID, spaceID));
  // Changes the form in place. It can still refuse, for instance when rules are given for a
  // hand-picked collection, and must therefore stay ahead of the save, so that a refusal changes
  // nothing.
  PLOVRIN_CHECK(fillCollectionForm(app, command, flags, name, spaceID, form));
  PLOVRIN_TRY(auto saved, api::SaveCollection(*app.Client, ctx, collectionID, spaceID, form));

  // The collection as the service answered with it. The report uses its name and id, and a new
  // collection has no id before this point.
  const api::CollectionDetail& collection = saved.Value;
  changeReport report;
  report.Outcome = saved.Outcome;
  // Also the key under which the value appears in JSON: {"message": ..., "collection": {...}}.
  report.kind = "collection";
  report.value = RawJSON(toJSON(collection));
  // What -q prints.
  report.ids = {collection.ID};
  report.text = fmt::format("{} collection {} ({}).", flags.create ? "Created" : "Saved", collection.Name,
                            collection.ID);
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newCollectionsCreateCommand(App& app) {
  auto command = subcommand(
      "create <name>", "Create a collection: hand-picked, or smart (filled by rules)",
      "  plovrin collections create Favourites --visibility friends\n"
      "  plovrin collections create Best of 2026 --smart --min-score 8 --year 2026 --sort-rules score_desc\n"
      "  plovrin collections create Reading list --smart --kind book --status planned -q",
      cli::minimumArgs(1));
  command->longHelp = kCollectionsCreateLongHelp;
  // Shared for the same reason as the list options: the registered flags and run must see one
  // object that outlives this function.
  auto flags = std::make_shared<collectionFlags>();
  // saveCollection reads this to choose between joining the arguments into a name and looking up
  // an existing collection. The edit command leaves it unset.
  flags->create = true;
  flags->registerFlags(app, *command);
  command->run = [&app, flags](cli::Command& self, const cli::Args& args) {
    return saveCollection(app, self, *flags, args);
  };
  return command;
}

std::unique_ptr<cli::Command> newCollectionsEditCommand(App& app) {
  auto command =
      subcommand("edit <collection>", "Change a collection: its name, order, layout, visibility or rules",
                 "  plovrin collections edit Favourites --sort rating_desc --layout tiers\n"
                 "  plovrin collections edit \"Best of 2026\" --min-score 9 --year 2025",
                 cli::exactArgs(1));
  command->longHelp = kCollectionsEditLongHelp;
  auto flags = std::make_shared<collectionFlags>();
  flags->registerFlags(app, *command);
  command->run = [&app, flags](cli::Command& self, const cli::Args& args) {
    return saveCollection(app, self, *flags, args);
  };
  return command;
}

// ---- delete ----------------------------------------------------------------------------------

Status deleteCollection(App& app, const cli::Command& command, const std::string& given) {
  // Sign-in comes first, then the lookup, then the request; a name that can't be resolved ends the
  // command before anything is deleted.
  PLOVRIN_CHECK(app.requireSignIn());
  const Context& ctx = command.context();
  PLOVRIN_TRY(auto id, app.Names.collectionID(ctx, given));
  PLOVRIN_TRY(auto outcome, api::DeleteCollection(*app.Client, ctx, id));
  changeReport report;
  // Carries the service's message and, if the reply named a trash item, what is needed for the
  // line telling how to undo.
  report.Outcome = outcome;
  // Printed when the service sends no message of its own; a message such as "Moved to the trash."
  // takes its place.
  report.fallback = "Collection deleted.";
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newCollectionsDeleteCommand(App& app) {
  auto command =
      subcommand("delete <collection>", "Move a collection to the trash; its topics stay where they are",
                 "  plovrin collections delete \"Up next\"", cli::exactArgs(1));
  command->run = [&app](cli::Command& self, const cli::Args& args) {
    return deleteCollection(app, self, args[0]);
  };
  return command;
}

// ---- add and remove --------------------------------------------------------------------------

Status addToCollection(App& app, const cli::Command& command, const cli::Args& args) {
  // The collection, the category and the topic are resolved in turn, and the adding request comes
  // last, so a mistake in any of the three names leaves the collection as it was.
  PLOVRIN_CHECK(app.requireSignIn());
  const Context& ctx = command.context();
  PLOVRIN_TRY(auto collectionID, app.Names.collectionID(ctx, args[0]));
  PLOVRIN_TRY(auto ref, app.Names.topicRef(ctx, args[1], args[2]));
  // Read in full for the report, which needs the topic's name for its text and the whole record
  // for JSON. A topic that can't be read is not added.
  PLOVRIN_TRY(auto topic, api::GetTopic(*app.Client, ctx, ref.categoryID, ref.topicID));
  PLOVRIN_TRY(auto message, api::AddToCollection(*app.Client, ctx, collectionID, topic.ID));
  changeReport report;
  // AddToCollection yields just a message, not an outcome, so it is put into the report's outcome
  // by hand.
  report.Outcome.Message = message;
  report.kind = "topic";
  report.value = RawJSON(toJSON(topic));
  // Repeats the collection as the user typed it, since only its id was looked up: "Arrival is in
  // favourites." for a collection named Favourites.
  report.text = fmt::format("{} is in {}.", topic.Name, args[0]);
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newCollectionsAddCommand(App& app) {
  auto command = subcommand("add <collection> <category> <topic>", "Put a topic in a collection",
                            "  plovrin collections add Favourites films arrival", cli::exactArgs(3));
  command->longHelp =
      "Put a topic in a collection. The topic is named by its category and itself, as everywhere else.";
  command->run = [&app](cli::Command& self, const cli::Args& args) {
    return addToCollection(app, self, args);
  };
  return command;
}

// Opens the collection with its topics, because the topic is named without its category and has to
// be found among them. An unknown or ambiguous name returns from collectionTopic before the
// request is sent.
Status removeFromCollection(App& app, const cli::Command& command, const cli::Args& args) {
  PLOVRIN_TRY(auto collection, app.Names.openCollection(command, args[0]));
  PLOVRIN_TRY(auto topicID, collectionTopic(collection, args[1]));
  PLOVRIN_TRY(auto outcome,
              api::RemoveFromCollection(*app.Client, command.context(), collection.ID, topicID));
  changeReport report;
  report.Outcome = outcome;
  report.fallback = "Collection updated.";
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newCollectionsRemoveCommand(App& app) {
  auto command = subcommand("remove <collection> <topic>",
                            "Take a topic out of a collection; the topic and its ratings stay",
                            "  plovrin collections remove Favourites \"Past Lives\"", cli::exactArgs(2));
  command->longHelp =
      "Take a topic out of a collection, named by its id or its name in the collection. A smart\n"
      "collection keeps it out until it is added again by hand.";
  command->run = [&app](cli::Command& self, const cli::Args& args) {
    return removeFromCollection(app, self, args);
  };
  return command;
}

// ---- order -----------------------------------------------------------------------------------

Status orderCollection(App& app, const cli::Command& command, const cli::Args& args) {
  // Takes the arguments after the collection, or the lines of stdin for "-". minimumArgs(2)
  // guarantees at least one, so the range is never empty.
  PLOVRIN_TRY(auto given, app.lines(cli::Args(args.begin() + 1, args.end())));
  PLOVRIN_TRY(auto collection, app.Names.openCollection(command, args[0]));
  // The full new order: first the given topics, then the rest. The set beside it records which ids
  // are already in, because the vector alone would need a search for each topic.
  std::vector<std::string> order;
  std::set<std::string> placed;
  for (const auto& topic : given) {
    PLOVRIN_TRY(auto id, collectionTopic(collection, topic));
    // insert copies the id before it is moved into the vector, and .second is false for an id seen
    // before. A topic given twice, say as "hades" and as its id, therefore keeps its first place
    // and is sent once.
    if (placed.insert(id).second) order.push_back(std::move(id));
  }
  // Appends what was not given, in its present order. With arrival, hades, dune in the collection
  // and only dune given, the order sent is dune, arrival, hades.
  for (const auto& topic : collection.Topics) {
    if (placed.insert(topic.ID).second) order.push_back(topic.ID);
  }
  // Sent once, after all names have been resolved, so an error halfway through the input leaves
  // the old order standing.
  PLOVRIN_TRY(auto outcome, api::ReorderCollection(*app.Client, command.context(), collection.ID, order));
  changeReport report;
  report.Outcome = outcome;
  report.fallback = "Order saved.";
  report.kind = "order";
  // The ids as sent, including the topics that were not given.
  report.value = RawJSON(JSON(order));
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newOrderCommand(App& app) {
  auto command =
      subcommand("order <collection> <topic>... | -", "Put a hand-picked collection's topics in a new order",
                 "  plovrin collections order Favourites arrival-k7qm2x past-lives-p2x9da\n"
                 "  plovrin collections view Favourites -q | tac | plovrin collections order Favourites -",
                 cli::minimumArgs(2));
  command->longHelp =
      "Put a collection's topics in the order given: ids or names, or - to read ids from stdin, one per\n"
      "line. Topics left out keep their place after those given. The collection is then sorted by hand.";
  command->run = [&app](cli::Command& self, const cli::Args& args) {
    return orderCollection(app, self, args);
  };
  return command;
}

}  // namespace

// Reduces the topics to pairs of id and name and leaves the rules of matching to match(). It
// stands outside the unnamed namespace because the header offers it to other commands.
Result<std::string> collectionTopic(const api::CollectionDetail& collection, std::string_view given) {
  std::vector<named> topics;
  topics.reserve(collection.Topics.size());
  for (const auto& topic : collection.Topics) topics.push_back(named{topic.ID, topic.Name});
  // The singular and plural labels go into the messages, as in "2 topics in Favourites are named
  // ...".
  auto id = match("topic in " + collection.Name, "topics in " + collection.Name, given, topics);
  // An error is passed through withCloseNames with the same pairs, so any names it offers come
  // from this collection.
  if (!id) return withCloseNames(id.error(), given, topics);
  return id;
}

// The commands built here capture app by reference, so it must outlive the whole group.
std::unique_ptr<cli::Command> newCollectionsCommand(App& app) {
  auto command =
      group("collections", "Your collections: hand-picked or rule-fed lists of topics", {"collection"});
  command->add(newCollectionsListCommand(app));
  command->add(newCollectionsViewCommand(app));
  command->add(newCollectionsCreateCommand(app));
  command->add(newCollectionsEditCommand(app));
  command->add(newCollectionsDeleteCommand(app));
  command->add(newCollectionsAddCommand(app));
  command->add(newCollectionsRemoveCommand(app));
  command->add(newOrderCommand(app));
  command->add(newTiersCommand(app));
  return command;
}

}  // namespace plovrin

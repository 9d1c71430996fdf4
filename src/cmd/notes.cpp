// The `notes` group: a topic's timeline of notes, replies and recorded events, listed by cursor,
// and writing, changing and deleting notes. Notes do not go to the trash, so deleting one asks
// for --yes.
#include "api/notes.h"

#include <fmt/format.h>

#include <algorithm>

#include "cmd/commands.h"
#include "cmd/topic_print.h"
#include "frame/app.h"
#include "frame/paging.h"
#include "frame/resolve.h"
#include "support/record_codec.h"
#include "support/unicode.h"
#include "ui/text.h"

namespace plovrin {
namespace {

constexpr const char* kAddLongHelp =
    "Write a note on a topic: the words after the topic, or - to read it from stdin (Markdown is\n"
    "fine; @username mentions someone). Who sees it follows the topic's setting for notes unless --public\n"
    "(whoever sees the topic) or --private (only you) says. --reply-to answers a public note instead.";

// ---- The table ------------------------------------------------------------------------------

// A JSON value as a plain text: texts as they are, numbers in their shortest plain form.
std::string textOf(const JSON& value) {
  // Dumping a text would put it in quotes and escape it, so its own characters are taken instead.
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return value.dump();
  if (value.is_number_float()) return plainNumber(value.get<double>());
  // Booleans, arrays and objects have no plainer form here and show as JSON.
  return value.dump();
}

// "→ in progress", "→ 120/412 page"; the raw event on one line when it is not of that shape.
std::string eventText(const api::Note& note) {
  const JSON& event = note.Event.value();
  const std::string raw = note.Event.absent() ? "" : event.dump();
  auto asRaw = [&raw] { return ui::oneLine({raw}); };
  if (!event.is_object()) return asRaw();
  // Without a "to" there is nothing for the arrow to point at, so a missing or null one shows the
  // whole event as JSON.
  auto to = event.find("to");
  if (to == event.end() || to->is_null()) return asRaw();
  auto unit = event.find("unit");
  // A unit of another type means an event of unknown shape. A missing or null unit is fine and
  // only leaves the suffix off.
  if (unit != event.end() && !unit->is_null() && !unit->is_string()) return asRaw();

  // Built from left to right: {"to": 120, "total": 412, "unit": "page"} gives "→ 120", then
  // "/412", then " page". Without total and unit only the first part remains.
  std::string text = "\u2192 " + textOf(*to);
  if (auto total = event.find("total"); total != event.end() && !total->is_null())
    text += "/" + textOf(*total);
  if (unit != event.end() && unit->is_string() && !unit->get<std::string>().empty()) {
    text += " " + unit->get<std::string>();
  }
  // Runs over the finished text, so "in_progress" reads "in progress" and a unit's underscores go
  // as well. Events shown raw have returned earlier and keep theirs.
  std::replace(text.begin(), text.end(), '_', ' ');
  return text;
}

// The order of the tests is the rule: deleted and spoiler notes return before any of their text is
// used, so the table never shows it. A rating without a score falls through to its body, and a
// note with no body, or an empty one, to its event.
std::string noteText(const api::Note& note) {
  if (note.Deleted) return "(deleted)";
  if (note.Spoiler) return "(spoiler)";
  if (note.Type == "rating" && note.Score) {
    std::string score = plainNumber(*note.Score);
    return ui::oneLine({score, note.Notes.value_or("")});
  }
  if (note.Body && !note.Body->empty()) return ui::oneLine({*note.Body});
  return eventText(note);
}

// A note without an author shows "-", so the column is not left blank; the display name stands in
// only when the username is empty, and then without the "@".
std::string authorOf(const api::Note& note) {
  if (!note.Author) return "-";
  if (!note.Author->Username.empty()) return "@" + note.Author->Username;
  return note.Author->Name;
}

// The first match wins. A rating is named by its type whatever its kind, and a kind other than
// "note" is shown as it is. The parent is tested before the visibility, so a private reply reads
// "reply", not "private note".
std::string kindOf(const api::Note& note) {
  if (note.Type == "rating") return "rating";
  if (note.Kind != "note") return note.Kind;
  if (note.ParentID && !note.ParentID->empty()) return "reply";
  if (note.Visibility == "private") return "private note";
  return "note";
}

// The cells follow the order of the headings in listNotes; change both together. Ten characters
// keep the date of a timestamp: "2026-12-03T12:00:00Z" becomes "2026-12-03".
std::vector<std::string> noteRow(const api::Note& note) {
  return {note.ID, std::string(firstChars(note.OccurredAt, 10)), authorOf(note), kindOf(note),
          noteText(note)};
}

// ---- list and replies -----------------------------------------------------------------------

// One page of notes of the topic the arguments name.
using notesFetch = std::function<Result<api::CursorPage<api::Note>>(
    const Context&, const topicIDs&, const cli::Args& args, int size, const std::string& cursor)>;

// The shared body of list and replies, which differ only in the fetch they pass. The paging flags
// are checked before the topic is resolved, so a wrong flag ends the command before any lookup.
Status listNotes(App& app, cli::Command& command, const cli::Args& args, const paging& flags,
                 const notesFetch& fetch) {
  PLOVRIN_CHECK(flags.check(command));
  PLOVRIN_TRY(auto ids, app.Names.resolveTopic(command, args[0], args[1]));
  PLOVRIN_TRY(auto got, cursorPages(command.context(), flags,
                                    [&](const Context& ctx, int size, const std::string& cursor) {
                                      // The topic and the arguments stay the same for every page;
                                      // only the size and the cursor come from cursorPages.
                                      return fetch(ctx, ids, args, size, cursor);
                                    }));
  std::vector<std::string> noteIDs;
  std::vector<std::vector<std::string>> rows;
  noteIDs.reserve(got.Items.size());
  rows.reserve(got.Items.size());
  for (const auto& note : got.Items) {
    noteIDs.push_back(note.ID);
    rows.push_back(noteRow(note));
  }
  // emit receives the notes as JSON, their ids, and a function that prints the table. The cursor
  // hint sits inside that function, so it is printed only along with the table, and not when
  // printing the table fails.
  return app.Output.emit(toJSON(got.Items), noteIDs, [&]() -> Status {
    PLOVRIN_CHECK(app.Output.table({"ID", "DATE", "BY", "KIND", "NOTE"}, rows, 0, 0, 0));
    app.Output.printCursorHint(got.Next);
    return ok();
  });
}

// argCount is 2 for list and 3 for replies, and a fetch may read args[2] only when it is 3.
std::unique_ptr<cli::Command> newNotesListingCommand(App& app, std::string use, std::string shortHelp,
                                                     std::string example, int argCount, notesFetch fetch) {
  // The flags are written during parsing and read when the command runs, both after this function
  // has returned; the copy of the pointer held by the run function keeps them alive until then.
  auto flags = std::make_shared<paging>();
  // The third argument, where there is one, is a note's id.
  auto command = subcommand(std::move(use), std::move(shortHelp), std::move(example),
                            withIDAt(cli::exactArgs(argCount), 2, "note"));
  flags->registerFlags(*command, true);
  app.Output.quietFlag(*command);
  command->run = [&app, flags, fetch = std::move(fetch)](cli::Command& self, const cli::Args& args) {
    return listNotes(app, self, args, *flags, fetch);
  };
  return command;
}

std::unique_ptr<cli::Command> newNotesListCommand(App& app) {
  return newNotesListingCommand(
      app, "list <category> <topic>", "List a topic's notes, status changes and ratings, newest first",
      "  plovrin notes list films \"Past Lives\"\n"
      "  plovrin notes list films \"Past Lives\" --all --json",
      2,
      [&app](const Context& ctx, const topicIDs& ids, const cli::Args&, int size, const std::string& cursor) {
        return api::Notes(*app.Client, ctx, ids.categoryID, ids.topicID, size, cursor);
      });
}

std::unique_ptr<cli::Command> newNotesRepliesCommand(App& app) {
  return newNotesListingCommand(
      app, "replies <category> <topic> <note>", "List the replies to a note, oldest first",
      "  plovrin notes replies films \"Past Lives\" n7k2p9qx", 3,
      [&app](const Context& ctx, const topicIDs& ids, const cli::Args& args, int size,
             const std::string& cursor) {
        // args[2] is the note whose replies are wanted; the count of 3 given above guarantees that
        // it is there.
        return api::Replies(*app.Client, ctx, ids.categoryID, ids.topicID, args[2], size, cursor);
      });
}

// ---- add, edit and delete -------------------------------------------------------------------

// The switches of add and edit.
struct noteFlags {
  bool makePrivate = false;  // --private
  bool makePublic = false;   // --public
  bool spoiler = false;      // --spoiler
  bool noSpoiler = false;    // --no-spoiler
  std::string replyTo;       // --reply-to

  // add has no --no-spoiler and edit no --reply-to. The field of the switch that is not registered
  // keeps its default, so apply works for both commands.
  void registerFlags(cli::Command& command, bool editing) {
    auto& flags = command.flags();
    flags.addBool("private", 0, &makePrivate, false, "only you see it");
    flags.addBool("public", 0, &makePublic, false, "whoever sees the topic sees it");
    flags.addBool("spoiler", 0, &spoiler, false, "hide it behind a spoiler warning");
    if (editing) {
      flags.addBool("no-spoiler", 0, &noSpoiler, false, "show it without a spoiler warning");
    } else {
      flags.addString("reply-to", 0, &replyTo, "", "reply to this note (its id)");
    }
  }

  // Who sees the note and its spoiler warning, as far as the switches say.
  Status apply(api::NoteInput& input) const {
    // Both conflicts are refused before the input is touched, so a failed call leaves it as it
    // was. A switch that is not given changes nothing, which lets editNote tell whether anything
    // was asked for.
    if (makePrivate && makePublic) return usageErrorf("give --private or --public, not both");
    if (spoiler && noSpoiler) return usageErrorf("give --spoiler or --no-spoiler, not both");
    if (makePrivate) input.Visibility = "private";
    // The value sent for --public is "topic": the note is seen by those who see the topic, which
    // need not be everyone.
    if (makePublic) input.Visibility = "topic";
    if (spoiler) input.Spoiler = true;
    if (noSpoiler) input.Spoiler = false;
    return ok();
  }
};

// The words joined by blanks, or stdin for a single "-"; a blank note is refused.
Result<std::string> noteBody(App& app, cli::Args::const_iterator first, cli::Args::const_iterator last) {
  // The shell has already split the text, so The ending stayed arrives as three words and becomes
  // "The ending stayed". Runs of blanks survive only inside a quoted argument.
  std::string joined;
  for (auto word = first; word != last; ++word) {
    if (word != first) joined += ' ';
    joined += *word;
  }
  auto text = app.text(joined);
  if (!text) return text.error();
  // Tested after app.text, so blank input from stdin is refused just like a blank argument.
  if (isBlank(*text)) return usageErrorf("the note is empty");
  return text;
}

// The text and the switches are checked before the topic is resolved, so a usage error there costs
// no lookup and saves nothing. The text starts at the third argument; newNotesAddCommand requires
// at least three, which keeps begin() + 2 within range.
Status addNote(App& app, cli::Command& command, const cli::Args& args, const noteFlags& flags) {
  api::NoteInput input;
  PLOVRIN_TRY(auto body, noteBody(app, args.begin() + 2, args.end()));
  input.Body = std::move(body);
  PLOVRIN_CHECK(flags.apply(input));
  // Without --reply-to the parent stays unset and the note stands on its own.
  if (!flags.replyTo.empty()) input.ParentID = flags.replyTo;
  PLOVRIN_TRY(auto ids, app.Names.resolveTopic(command, args[0], args[1]));
  PLOVRIN_TRY(auto added, api::AddNote(*app.Client, command.context(), ids.categoryID, ids.topicID, input));
  changeReport report;
  report.Outcome = added.Outcome;
  report.fallback = "Note saved.";
  report.kind = "note";
  report.value = RawJSON(toJSON(added.Value));
  // Of the three changing commands only add reports an id, and only add registers the quiet flag:
  // the new note's id is not known beforehand, while edit and delete are given theirs.
  report.ids = {added.Value.ID};
  return app.Output.done(report);
}

Status editNote(App& app, cli::Command& command, const cli::Args& args, const noteFlags& flags) {
  api::NoteInput input;
  // The first three arguments are the category, the topic and the note, so a text exists only from
  // the fourth on. Without one the body stays unset, which allows a change of the switches alone.
  if (args.size() > 3) {
    PLOVRIN_TRY(auto body, noteBody(app, args.begin() + 3, args.end()));
    input.Body = std::move(body);
  }
  PLOVRIN_CHECK(flags.apply(input));
  // Has to follow apply, which fills in the visibility and the spoiler warning; tested earlier, an
  // edit with only --private would be refused as empty.
  if (!input.Body && !input.Visibility && !input.Spoiler) {
    return usageErrorf("give a new text, or --private, --public, --spoiler or --no-spoiler");
  }
  PLOVRIN_TRY(auto ids, app.Names.resolveTopic(command, args[0], args[1]));
  PLOVRIN_TRY(auto saved,
              api::EditNote(*app.Client, command.context(), ids.categoryID, ids.topicID, args[2], input));
  changeReport report;
  report.Outcome = saved.Outcome;
  report.fallback = "Note saved.";
  report.kind = "note";
  report.value = RawJSON(toJSON(saved.Value));
  return app.Output.done(report);
}

Status deleteNote(App& app, cli::Command& command, const cli::Args& args, bool yes) {
  // Comes before everything else, so without --yes no topic is resolved and no request is sent.
  if (!yes) return usageErrorf("{} cannot be undone; add --yes to go ahead", "deleting a note");
  PLOVRIN_TRY(auto ids, app.Names.resolveTopic(command, args[0], args[1]));
  PLOVRIN_TRY(auto outcome,
              api::DeleteNote(*app.Client, command.context(), ids.categoryID, ids.topicID, args[2]));
  // Deleting yields an outcome but no note, so the report carries neither a value nor an id.
  changeReport report;
  report.Outcome = outcome;
  report.fallback = "Note deleted.";
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newNotesAddCommand(App& app) {
  auto flags = std::make_shared<noteFlags>();
  auto command =
      subcommand("add <category> <topic> <text>", "Write a note on a topic, or reply to one",
                 "  plovrin notes add films \"Past Lives\" The ending stayed with me for days --public\n"
                 "  plovrin notes add films \"Past Lives\" --private --spoiler \"They part at the taxi\"\n"
                 "  plovrin notes add films \"Past Lives\" - < review.md",
                 cli::minimumArgs(3));
  command->longHelp = kAddLongHelp;
  flags->registerFlags(*command, false);
  app.Output.quietFlag(*command);
  command->run = [&app, flags](cli::Command& self, const cli::Args& args) {
    return addNote(app, self, args, *flags);
  };
  return command;
}

// Three arguments are the minimum because the text is optional; the one at index 2 must be the
// note's id, not words of the text.
std::unique_ptr<cli::Command> newNotesEditCommand(App& app) {
  auto flags = std::make_shared<noteFlags>();
  auto command =
      subcommand("edit <category> <topic> <note> [text]",
                 "Change one of your notes: its text, who sees it, or its spoiler warning",
                 "  plovrin notes edit films \"Past Lives\" n7k2p9qx The ending stays with me still\n"
                 "  plovrin notes edit films \"Past Lives\" n7k2p9qx --public --no-spoiler",
                 withIDAt(cli::minimumArgs(3), 2, "note"));
  flags->registerFlags(*command, true);
  command->run = [&app, flags](cli::Command& self, const cli::Args& args) {
    return editNote(app, self, args, *flags);
  };
  return command;
}

std::unique_ptr<cli::Command> newNotesDeleteCommand(App& app) {
  // The flag writes through the raw pointer taken from this shared one; the run function's copy
  // keeps the bool alive after this function returns.
  auto yes = std::make_shared<bool>(false);
  auto command = subcommand(
      "delete <category> <topic> <note> --yes", "Delete a note for good (notes do not go to the trash)",
      "  plovrin notes delete films \"Past Lives\" n7k2p9qx --yes", withIDAt(cli::exactArgs(3), 2, "note"));
  command->flags().addBool("yes", 0, yes.get(), false, "really delete it");
  command->run = [&app, yes](cli::Command& self, const cli::Args& args) {
    return deleteNote(app, self, args, *yes);
  };
  return command;
}

}  // namespace

// Each subcommand's run function holds app by reference, so app must outlive the returned group.
std::unique_ptr<cli::Command> newNotesCommand(App& app) {
  auto notes = group("notes", "A topic's notes: what you and others wrote, and its events", {"note"});
  notes->add(newNotesListCommand(app));
  notes->add(newNotesRepliesCommand(app));
  notes->add(newNotesAddCommand(app));
  notes->add(newNotesEditCommand(app));
  notes->add(newNotesDeleteCommand(app));
  return notes;
}

}  // namespace plovrin

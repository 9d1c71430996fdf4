/*
 * Holds the guide that a bare `plovrin` prints and the help of the interactive mode, as raw
 * strings whose line breaks and indents reach the terminal as they stand here. The guide is put
 * together at each call, because the default host is passed in and takes the place of a marker in
 * the text; the other text has nothing to fill in and is a plain constant. The guide describes
 * flags and exit codes that other code carries out, so a change of those needs a change of wording
 * here.
 */
#include "cmd/root_help.h"

namespace plovrin {

// NewRootCommand calls this with the endpoint of the build and keeps the result as the root's long
// help.
std::string rootLongHelp(const std::string& defaultEndpoint) {
  // The literal ends at the first closing parenthesis directly followed by a double quote, so that
  // pair must not occur inside the text. The root tests look for the first line and for the start
  // of the exit code list word for word.
  std::string text = R"(Rate, track and share your Plovrin from the terminal.

Every command takes what it needs from its arguments, flags or stdin and never asks a question, so
it works the same in a script as by hand. `plovrin ui` opens the interactive mode instead.

Naming things
  Name a category, topic, collection or space by its id as lists print it (films-k7qm2x), by its
  whole name ignoring case ("Past Lives"), or by its slug (past-lives). A topic is named by its
  category and then itself. Your own things are looked up first, then those of your spaces; a name
  that several things answer to lists their ids, so you can pick one. A slug whose last word has
  six letters or more reads as an id. People are named by their username.
    plovrin rate films "Past Lives" 8.5

Signing in
  `plovrin auth login` shows a code and opens Plovrin in your browser, where you approve it; you
  never type a password here. The sign-in is kept in $PLOVRIN_CONFIG, or in plovrin/config.json in
  your configuration folder, and renews itself.

Stateless mode (scripts and CI)
  Give a token with --token or PLOVRIN_TOKEN, and the host with --host or PLOVRIN_HOST (default
  @ENDPOINT@). Nothing is then read from or written to the configuration file.
  `plovrin auth token` prints a fresh token, good for about an hour.
    PLOVRIN_TOKEN=$(plovrin auth token) ./script.sh

Output
  Tables by default. --json prints the API's own field names: a list as an array of its items, a
  view as the object, a change as an object with "message" ("trashItem" after a delete) and the
  changed thing under its kind, such as "topic". -q/--quiet prints only public ids, one per line,
  so commands chain:
    plovrin topics list films -q | xargs -I{} plovrin topics status films {} finished
  --jq filters the JSON output through a jq expression; texts it gives print as they are:
    plovrin --json categories list --jq '.[].name'
  Results go to stdout; paging notes, hints and errors go to stderr.

Lists
  A list prints one page. --limit N prints up to N items, following the pages it needs; --all
  follows every page; --page N starts at page N. Notes and feeds continue with --cursor.

Text from stdin
  A long text given as "-" is read from stdin:
    echo "Better the second time." | plovrin rate films "Past Lives" 9 --note -

Deleting
  Deleting moves topics, ratings, categories and collections to the trash, from which
  `plovrin trash restore` brings them back. What cannot be undone (purging the trash, deleting a
  space, a note or an import, revoking an invite link) runs only with --yes.

Exit codes
  0  done
  1  failed; the message says why
  2  wrong usage: an unknown command or flag, a missing argument, a malformed value, a name that
     matches several things, or something final asked for without --yes
  4  not signed in, or the token is no longer valid
  5  not found: what was named does not exist or is not visible to you)";
  const std::string placeholder = "@ENDPOINT@";
  // Only the first marker is replaced, so a second one would be printed as it is. The marker must
  // stay in the text: without it find returns npos, and replace throws std::out_of_range.
  text.replace(text.find(placeholder), placeholder.size(), defaultEndpoint);
  return text;
}

// A const at namespace scope is private to its source file in C++ unless declared extern first,
// and the header included above does that. Without the include this definition could not be linked
// from other files.
const char* const kUILongHelp =
    R"(Open the interactive mode: browse your categories and topics, rate with score boxes,
search and quick-add, all from the keyboard. It needs a terminal on stdin and stdout.

Keys
  ↑/↓ or k/j   move
  enter        open
  esc          go back
  ?            show every key
  q            quit
In lists
  r            rate
  a            add a topic
  /            search
On the score boxes
  ←/→          move the score in halves (whole steps on a 0 to 100 scale)
  home/end     jump to the ends
  7.9          typing gives an exact score
  tab          add a note
  enter        save)";

}  // namespace plovrin

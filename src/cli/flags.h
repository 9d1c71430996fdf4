// Flags of the command-line framework: a FlagSet holds a command's local or persistent flags, each
// bound to a variable the caller owns.
//
//   std::string host; bool json = false; int limit = 0;
//   cmd.persistentFlags().addString("host", 0, &host, "", "API host");
//   cmd.flags().addInt("limit", 'n', &limit, 20, "how many to show");
//
// Adding a flag stores its default in the target at once; every Command::execute stores the
// defaults again before parsing, so one tree can be executed many times. A flag keeps its default
// unless the command line sets it. Targets must outlive the FlagSet's use.
//
// Kinds, with the type name the help shows after a valued flag:
//   text (string), integer (int), number (float, a double), switch (bool; no value needed, but
//   `--yes=false` works), repeatable text (stringArray: each occurrence adds one value), and
//   comma-separated list (strings: each occurrence adds its comma-separated values). The first
//   occurrence of a repeatable flag replaces its default.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/result.h"

namespace plovrin::cli {

enum class FlagKind { text, integer, number, boolean, textArray, textList };

// One flag's record. Callers read it (lookup, help, completion); the framework writes it.
struct Flag {
  std::string name;
  char shorthand = 0;  // 0: no short form
  std::string usage;
  FlagKind kind = FlagKind::text;
  // Where the value goes, and the default stored there before each parse.
  std::variant<std::string*, int*, double*, bool*, std::vector<std::string>*> target;
  std::variant<std::string, int, double, bool, std::vector<std::string>> defaultValue;
  // Set on the command line during the current (or last) execute.
  bool changed = false;

  // The help's type name: "string", "int", "float", "stringArray", "strings"; "" for switches.
  std::string typeName() const;
  // The default as the help shows it: 20, 0.5, true, text as is, lists as [a,b].
  std::string defaultText() const;
  // Whether the default is the kind's zero value (0, false, empty text, empty list); the help
  // shows "(default ...)" only for the others.
  bool defaultIsZero() const;
  // Stores the default in the target and clears `changed`.
  void reset();
  // Parses `value` and stores it (appending for repeatable kinds); marks the flag changed. The
  // error is the reason only, e.g. `strconv.ParseInt: parsing "x": invalid syntax`.
  Status set(std::string_view value);
};

class FlagSet {
 public:
  FlagSet() = default;
  FlagSet(const FlagSet&) = delete;
  FlagSet& operator=(const FlagSet&) = delete;

  // `shorthand` is 0 for none. Defining a name twice replaces the earlier flag.
  void addString(std::string name, char shorthand, std::string* target, std::string defaultValue,
                 std::string usage);
  void addInt(std::string name, char shorthand, int* target, int defaultValue, std::string usage);
  void addDouble(std::string name, char shorthand, double* target, double defaultValue, std::string usage);
  void addBool(std::string name, char shorthand, bool* target, bool defaultValue, std::string usage);
  // Repeatable: `--dim a --dim b,c` gives {"a", "b,c"}.
  void addStringArray(std::string name, char shorthand, std::vector<std::string>* target,
                      std::vector<std::string> defaultValue, std::string usage);
  // Repeatable, each occurrence split at commas: `--tag a --tag b,c` gives {"a", "b", "c"}.
  void addStringList(std::string name, char shorthand, std::vector<std::string>* target,
                     std::vector<std::string> defaultValue, std::string usage);

  bool has(std::string_view name) const;
  // The flag of that name or short form; nullptr when there is none.
  Flag* lookup(std::string_view name) const;
  Flag* lookupShort(char shorthand) const;
  // In the order added.
  std::vector<Flag*> all() const;

 private:
  void add(Flag flag);
  std::vector<std::unique_ptr<Flag>> flags_;
};

// pflag's usage listing of `flags` (sorted by name by the caller or not: printed in the given
// order): "  -q, --quiet   help" / "      --page int   help (default 1)", aligned on the longest
// name column with three blanks after it; each line ends with "\n".
std::string formatFlagUsages(const std::vector<const Flag*>& flags);

}  // namespace plovrin::cli

/*
 * Keeps a command's flag records and turns command-line text into values in the caller's
 * variables. The typed add methods build a Flag and pass it to FlagSet::add, which stores the
 * default in the target and files the record by name. A parser then finds a record with lookup or
 * lookupShort and calls Flag::set, which checks the text and stores it; reset puts the default
 * back for another run. The kind, target and defaultValue of a Flag must agree on one type,
 * because set, defaultText and defaultIsZero switch on kind and then use std::get, which throws on
 * a mismatch.
 */
#include "cli/flags.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "cli/command.h"
#include "cli/text.h"

namespace plovrin::cli {
namespace {

// The reasons follow Go's strconv, which is what users of such parsers are used to reading.
Error syntaxError(std::string_view function, std::string_view value) {
  return errorf("strconv.{}: parsing {}: invalid syntax", function, goQuote(value));
}

// Both error helpers quote the value as typed, so callers pass `value` and not the text left after
// removing a '+'.
Error rangeError(std::string_view function, std::string_view value) {
  return errorf("strconv.{}: parsing {}: value out of range", function, goQuote(value));
}

// std::from_chars takes no leading '+', so one is removed first. Reading into a long long lets a
// number just beyond int parse, so that it can be reported as out of range.
Result<int> parseInt(std::string_view value) {
  std::string_view digits = value;
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return syntaxError("ParseInt", value);
  long long number = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // All the text must be used up: for "1.5" the parse stops at the '.', a syntax error. The last
  // condition refuses "+-5", which would read as -5 once the '+' is gone; value[0] exists because
  // digits is not empty.
  if (ec == std::errc::invalid_argument || end != digits.data() + digits.size() ||
      (value[0] == '+' && digits[0] == '-')) {
    return syntaxError("ParseInt", value);
  }
  // 99999999999 fits in a long long and is caught by the comparison with INT_MAX; a number too
  // long even for that arrives as result_out_of_range.
  if (ec == std::errc::result_out_of_range || number < INT_MIN || number > INT_MAX) {
    return rangeError("ParseInt", value);
  }
  return static_cast<int>(number);
}

// Takes the same steps as parseInt, but also reads fractions and exponents: "-1.5e1" gives -15,
// while "1e999" is a range error.
Result<double> parseDouble(std::string_view value) {
  std::string_view digits = value;
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty() || (value[0] == '+' && digits[0] == '-')) return syntaxError("ParseFloat", value);
  double number = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (ec == std::errc::invalid_argument || end != digits.data() + digits.size()) {
    return syntaxError("ParseFloat", value);
  }
  if (ec == std::errc::result_out_of_range) return rangeError("ParseFloat", value);
  return number;
}

// Spellings are compared exactly, so "yes" and "tRUE" are syntax errors.
Result<bool> parseBool(std::string_view value) {
  for (std::string_view yes : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (value == yes) return true;
  }
  for (std::string_view no : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (value == no) return false;
  }
  return syntaxError("ParseBool", value);
}

// Blanks and empty parts are kept: "a, b" gives {"a", " b"} and "a," gives {"a", ""}.
std::vector<std::string> splitCommas(std::string_view value) {
  std::vector<std::string> parts;
  if (value.empty()) return parts;  // `--tag ""` is an empty list
  size_t start = 0;
  while (true) {
    size_t comma = value.find(',', start);
    // For the last part comma is npos, so the length is far too large and substr cuts it at the
    // end of the text.
    parts.emplace_back(value.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return parts;
}

std::string formatDouble(double value) { return fmt::format("{}", value); }

}  // namespace

// The first backquoted word of the usage names the value: "show `n` rows" gives {"n", "show n
// rows"}. Without a closing backquote the usage stays as it is and the type name is used.
std::pair<std::string, std::string> unquoteUsage(const Flag& flag) {
  size_t open = flag.usage.find('`');
  if (open != std::string::npos) {
    size_t close = flag.usage.find('`', open + 1);
    if (close != std::string::npos) {
      std::string name = flag.usage.substr(open + 1, close - open - 1);
      std::string usage = flag.usage.substr(0, open) + name + flag.usage.substr(close + 1);
      return {name, usage};
    }
  }
  return {flag.typeName(), flag.usage};
}

std::string Flag::typeName() const {
  switch (kind) {
    case FlagKind::text:
      return "string";
    case FlagKind::integer:
      return "int";
    case FlagKind::number:
      return "float";
    case FlagKind::boolean:
      return "";
    case FlagKind::textArray:
      return "stringArray";
    case FlagKind::textList:
      return "strings";
  }
  return "";
}

std::string Flag::defaultText() const {
  switch (kind) {
    case FlagKind::text:
      return std::get<std::string>(defaultValue);
    case FlagKind::integer:
      return std::to_string(std::get<int>(defaultValue));
    case FlagKind::number:
      return formatDouble(std::get<double>(defaultValue));
    case FlagKind::boolean:
      return std::get<bool>(defaultValue) ? "true" : "false";
    case FlagKind::textArray:
    case FlagKind::textList:
      return fmt::format("[{}]", fmt::join(std::get<std::vector<std::string>>(defaultValue), ","));
  }
  return "";
}

bool Flag::defaultIsZero() const {
  switch (kind) {
    case FlagKind::text:
      return std::get<std::string>(defaultValue).empty();
    case FlagKind::integer:
      return std::get<int>(defaultValue) == 0;
    case FlagKind::number:
      return std::get<double>(defaultValue) == 0;
    case FlagKind::boolean:
      return !std::get<bool>(defaultValue);
    case FlagKind::textArray:
    case FlagKind::textList:
      return std::get<std::vector<std::string>>(defaultValue).empty();
  }
  return true;
}

void Flag::reset() {
  changed = false;
  std::visit(
      [&](auto* pointer) {
        using Value = std::remove_pointer_t<decltype(pointer)>;
        // The pointer's type selects the default: an int* takes the int alternative. It is copied,
        // not moved, because the next reset needs it again.
        if (pointer) *pointer = std::get<Value>(defaultValue);
      },
      target);
}

// A value that does not parse returns its error before the store, so the target and `changed` stay
// as they were.
Status Flag::set(std::string_view value) {
  switch (kind) {
    case FlagKind::text:
      *std::get<std::string*>(target) = std::string(value);
      break;
    case FlagKind::integer: {
      PLOVRIN_TRY(auto number, parseInt(value));
      *std::get<int*>(target) = number;
      break;
    }
    case FlagKind::number: {
      PLOVRIN_TRY(auto number, parseDouble(value));
      *std::get<double*>(target) = number;
      break;
    }
    case FlagKind::boolean: {
      PLOVRIN_TRY(auto truth, parseBool(value));
      *std::get<bool*>(target) = truth;
      break;
    }
    case FlagKind::textArray:
    case FlagKind::textList: {
      // With the default {"d"}, `--dim a,b --dim c` clears "d" and stores "a,b", then appends "c".
      // A first `--tag=` splits into nothing and so leaves an empty list.
      auto* values = std::get<std::vector<std::string>*>(target);
      std::vector<std::string> added =
          kind == FlagKind::textList ? splitCommas(value) : std::vector<std::string>{std::string(value)};
      // The first occurrence replaces the default; later ones add to it.
      if (!changed) values->clear();
      values->insert(values->end(), added.begin(), added.end());
      break;
    }
  }
  // This comes last because the list case above reads `changed` to tell the first occurrence from
  // later ones.
  changed = true;
  return ok();
}

// A flag of a known name is overwritten in place: it keeps its position in the listing, and a
// Flag* from an earlier lookup then points to the new definition.
void FlagSet::add(Flag flag) {
  flag.reset();
  auto same = std::find_if(flags_.begin(), flags_.end(), [&](auto& f) { return f->name == flag.name; });
  if (same != flags_.end()) {
    **same = std::move(flag);
  } else {
    // Each record has its own allocation, so pointers handed out by lookup and all() survive the
    // growth of the vector.
    flags_.push_back(std::make_unique<Flag>(std::move(flag)));
  }
}

void FlagSet::addString(std::string name, char shorthand, std::string* target, std::string defaultValue,
                        std::string usage) {
  // The braces fill Flag's fields in the order they are declared, here and in the other add
  // methods, so reordering the struct means changing these calls.
  add(Flag{std::move(name), shorthand, std::move(usage), FlagKind::text, target, std::move(defaultValue)});
}

void FlagSet::addInt(std::string name, char shorthand, int* target, int defaultValue, std::string usage) {
  add(Flag{std::move(name), shorthand, std::move(usage), FlagKind::integer, target, defaultValue});
}

void FlagSet::addDouble(std::string name, char shorthand, double* target, double defaultValue,
                        std::string usage) {
  add(Flag{std::move(name), shorthand, std::move(usage), FlagKind::number, target, defaultValue});
}

void FlagSet::addBool(std::string name, char shorthand, bool* target, bool defaultValue, std::string usage) {
  add(Flag{std::move(name), shorthand, std::move(usage), FlagKind::boolean, target, defaultValue});
}

void FlagSet::addStringArray(std::string name, char shorthand, std::vector<std::string>* target,
                             std::vector<std::string> defaultValue, std::string usage) {
  add(Flag{std::move(name), shorthand, std::move(usage), FlagKind::textArray, target,
           std::move(defaultValue)});
}

void FlagSet::addStringList(std::string name, char shorthand, std::vector<std::string>* target,
                            std::vector<std::string> defaultValue, std::string usage) {
  add(Flag{std::move(name), shorthand, std::move(usage), FlagKind::textList, target,
           std::move(defaultValue)});
}

bool FlagSet::has(std::string_view name) const { return lookup(name) != nullptr; }

Flag* FlagSet::lookup(std::string_view name) const {
  for (auto& flag : flags_) {
    if (flag->name == name) return flag.get();
  }
  return nullptr;
}

Flag* FlagSet::lookupShort(char shorthand) const {
  // Flags without a short form hold 0, so without this check a search for 0 would return the first
  // of them.
  if (shorthand == 0) return nullptr;
  for (auto& flag : flags_) {
    if (flag->shorthand == shorthand) return flag.get();
  }
  return nullptr;
}

std::vector<Flag*> FlagSet::all() const {
  std::vector<Flag*> all;
  for (auto& flag : flags_) all.push_back(flag.get());
  return all;
}

std::string formatFlagUsages(const std::vector<const Flag*>& flags) {
  // Each line is the name column, then the usage; the usage starts three blanks after the
  // longest name column, and its own line breaks are indented to that start.
  std::vector<std::pair<std::string, std::string>> lines;
  size_t width = 0;
  for (const Flag* flag : flags) {
    // The six blanks stand in for "  -q, ", so the long names line up whether or not a flag has a
    // short form.
    std::string names = flag->shorthand ? fmt::format("  -{}, --{}", flag->shorthand, flag->name)
                                        : fmt::format("      --{}", flag->name);
    auto [valueName, usage] = unquoteUsage(*flag);
    if (!valueName.empty()) names += " " + valueName;
    // The default is appended before the usage is broken into lines, so it ends up after the last
    // line of a multi-line usage. Text defaults are quoted, others are not.
    if (!flag->defaultIsZero()) {
      usage += flag->kind == FlagKind::text ? fmt::format(" (default {})", goQuote(flag->defaultText()))
                                            : fmt::format(" (default {})", flag->defaultText());
    }
    width = std::max(width, names.size());
    lines.emplace_back(std::move(names), std::move(usage));
  }
  std::string text;
  // Padding needs the widest name column, which is known only after the first loop. With a width
  // of 23, usages and their continuation lines start after 26 characters.
  std::string indent = "\n" + std::string(width + 3, ' ');
  for (auto& [names, usage] : lines) {
    std::string body;
    for (char c : usage) {
      if (c == '\n') {
        body += indent;
      } else {
        body += c;
      }
    }
    text += names + std::string(width - names.size() + 3, ' ') + body + "\n";
  }
  return text;
}

}  // namespace plovrin::cli

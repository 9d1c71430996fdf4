// Argument values: stdin texts and lists, uploads, scales, key=value pairs, choices and years.
#include "frame/input.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <istream>

#include "cli/command.h"
#include "frame/app.h"
#include "platform/platform.h"
#include "support/unicode.h"

namespace plovrin {
namespace {

// A whole number with an optional sign, nothing else around it.
bool parseWhole(std::string_view text, int& value) {
  // std::from_chars takes a leading minus but no plus, so one plus is taken off by hand: "+10"
  // reads as 10, while "++10" still starts with a plus and fails below.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both halves matter: a number too large for an int is reported through the error code, while
  // "10x" parses as 10 and is caught because the parse stopped before the end.
  return problem == std::errc() && end == text.data() + text.size();
}

// Marks stdin as taken and reads it to its end; more than kMaxInputBytes is an error.
Result<std::string> takeStdin(App& app) {
  if (app.stdinTaken) return usageErrorf("only one value can be read from stdin (-) per command");
  // Set before the first read, so a read that fails or runs over the limit still uses up stdin.
  app.stdinTaken = true;
  std::string read;
  char buffer[65536];
  // One byte past the limit tells a text of exactly the limit from a longer one.
  while (read.size() <= kMaxInputBytes && app.In) {
    // The loop condition keeps this at 1 or more. Close to the limit it shrinks the request, so
    // the text never grows past kMaxInputBytes + 1 bytes.
    const std::size_t want = std::min(sizeof buffer, kMaxInputBytes + 1 - read.size());
    app.In.read(buffer, static_cast<std::streamsize>(want));
    // The last read is usually short and sets the stream's fail bit, yet its bytes are good;
    // gcount tells how many came.
    read.append(buffer, static_cast<std::size_t>(app.In.gcount()));
  }
  // Only bad() counts as a failure, since reaching the end of the input also sets the fail bit.
  if (app.In.bad()) return wrap("read stdin: ", Error("the input stream failed"));
  if (read.size() > kMaxInputBytes) {
    return Error("read stdin: the input is larger than " + api::describeBytes(kMaxInputBytes) +
                 "; nothing was sent");
  }
  return read;
}

}  // namespace

// ---- stdin ---------------------------------------------------------------------------------

Result<std::string> App::text(const std::string& value) {
  if (value != "-") return value;
  auto read = takeStdin(*this);
  if (!read) return read.error();
  // Only line ends go: trailing blanks may be part of what was meant.
  while (!read->empty() && (read->back() == '\n' || read->back() == '\r')) read->pop_back();
  return read;
}

Result<std::vector<std::string>> App::lines(const std::vector<std::string>& args) {
  // Stdin is read only when "-" is the sole argument; in any longer list it stays an ordinary
  // word.
  if (args.size() != 1 || args[0] != "-") return args;
  // The line ends that text() strips make no difference here, because words are split at white
  // space anyway.
  PLOVRIN_TRY(auto read, text("-"));
  std::vector<std::string> words;
  std::string_view rest = read;
  std::size_t at = 0;
  std::size_t start = 0;
  while (at < rest.size()) {
    Rune rune = decodeRune(rest, at);
    if (isSpace(rune.value)) {
      // Between two blanks in a row at equals start, so no empty word is added. In "a  b" the
      // first blank yields "a", the second nothing.
      if (at > start) words.emplace_back(rest.substr(start, at - start));
      start = at + rune.size;
    }
    at += rune.size;
  }
  // The last word has no blank after it to close it, so it is added here.
  if (at > start) words.emplace_back(rest.substr(start, at - start));
  return words;
}

Result<api::File> App::upload(const Context& ctx, const std::string& value, const std::string& field) {
  if (value == "-") {
    // The bytes as they came: a picture must not lose a trailing line end.
    PLOVRIN_TRY(auto read, takeStdin(*this));
    return api::File{field, field, std::move(read)};
  }
  if (value.starts_with("http://") || value.starts_with("https://"))
    return download(ctx, value, field, *newTransport());
  auto content = platform::readFile(value, nullptr, kMaxInputBytes);
  // Tested ahead of the general failure because it ends differently: an oversized file is a plain
  // error, an unreadable one a usage error.
  if (!content && errorAs<platform::FileTooLarge>(content.error())) {
    return Error("read " + value + ": the file is larger than " + api::describeBytes(kMaxInputBytes) +
                 "; nothing was sent");
  }
  if (!content) return usageErrorf("cannot read {}: {}", value, content.error().message());
  auto slash = value.find_last_of("/\\");
  std::string name = slash == std::string::npos ? value : value.substr(slash + 1);
  return api::File{field, std::move(name), std::move(*content)};
}

// ---- Checked values -----------------------------------------------------------------------

Result<scaleRange> parseScale(std::string_view text) {
  std::string_view trimmed = trimSpace(text);
  auto dash = trimmed.find('-');
  scaleRange scale;
  // The first dash splits the text, so "-1-10" has an empty left side and fails. "1-10" gives 1
  // and 10, and both must then lie within their ranges.
  if (dash != std::string_view::npos && parseWhole(trimmed.substr(0, dash), scale.min) &&
      parseWhole(trimmed.substr(dash + 1), scale.max) && (scale.min == 0 || scale.min == 1) &&
      scale.max >= 2 && scale.max <= 100) {
    return scale;
  }
  return usageErrorf("a scale runs from 0 or 1 up to 2..100, such as 1-10 or 0-100, got {}",
                     cli::goQuote(text));
}

Result<std::map<std::string, std::string>> parseKeyValues(std::string_view flag,
                                                          const std::vector<std::string>& values) {
  std::map<std::string, std::string> pairs;
  for (const auto& value : values) {
    // Only the first equals sign splits, so "q=a=b" is the key "q" with the value "a=b".
    auto equals = value.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == value.size()) {
      return usageErrorf("--{} looks like key=value, got {}", flag, cli::goQuote(value));
    }
    pairs[value.substr(0, equals)] = value.substr(equals + 1);
  }
  return pairs;
}

Status oneOf(std::string_view label, std::string_view value, std::vector<std::string> allowed) {
  if (std::find(allowed.begin(), allowed.end(), value) != allowed.end()) return ok();
  // The list is the function's own copy, sorted only so that the message reads the same in
  // whatever order the caller gave the words.
  std::sort(allowed.begin(), allowed.end());
  return usageErrorf("{} is one of {}, got {}", label, fmt::join(allowed, ", "), cli::goQuote(value));
}

Result<int> yearArg(const std::vector<std::string>& args, std::chrono::system_clock::time_point now) {
  if (args.empty()) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_year counts from 1900, so 2031 is held as 131.
    return local.tm_year + 1900;
  }
  int year = 0;
  if (!parseWhole(args[0], year) || year < 1900 || year > 2999) {
    return usageErrorf("a year looks like 2025, got {}", cli::goQuote(args[0]));
  }
  return year;
}

}  // namespace plovrin

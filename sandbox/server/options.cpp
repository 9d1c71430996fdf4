/*
 * Turns the command line into Options in one pass from left to right, stopping at the first error.
 * Each flag fetches its value through a shared helper, and small parsers check the value before it
 * is stored, so a caller gets either complete options or a message. A flag given again overwrites
 * the earlier value. Whole numbers in this file go through wholeNumber, with the range checks left
 * to its callers.
 */
#include "sandbox/server/options.h"

#include <fmt/format.h>

#include <charconv>

#include "sandbox/seed/bench_seed.h"

namespace plovrin::sandbox {

namespace {

// The number must fill the text: from_chars skips no leading spaces and takes no plus sign, and
// stopping early, as at the x of "80x", is refused like overflow. A minus sign is accepted, so
// callers must check the range.
Result<int64_t> wholeNumber(std::string_view text, std::string_view what) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    return errorf("{} must be a whole number, got \"{}\"", what, text);
  }
  return value;
}

Status parseListen(std::string_view text, Options& options) {
  // The last colon splits host from port, because an IPv6 host has colons of its own: "[::1]:8080"
  // gives port 8080 and, once the brackets are off, host "::1".
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return errorf("--listen looks like HOST:PORT, got \"{}\"", text);
  std::string host(text.substr(0, colon));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty()) return errorf("--listen needs a host, such as 127.0.0.1:8080; got \"{}\"", text);
  PLOVRIN_TRY(auto port, wholeNumber(text.substr(colon + 1), "the port of --listen"));
  if (port < 0 || port > 65535) return errorf("the port of --listen is from 0 to 65535, got {}", port);
  options.host = host;
  options.port = static_cast<int>(port);
  return ok();
}

// "demo", or "bench:N" with N topics.
Status parseSeed(const std::string& text, Options& options) {
  if (text == "demo") {
    options.seed = text;
    return ok();
  }
  constexpr std::string_view kBench = "bench:";
  if (text.rfind(kBench, 0) != 0) return errorf("--seed knows demo and bench:N, got \"{}\"", text);
  std::string_view count = std::string_view(text).substr(kBench.size());
  bool digits = !count.empty() && count.find_first_not_of("0123456789") == std::string_view::npos;
  // "bench:", "bench:x" and "bench:0" all end in the one message below; the inner error's text is
  // never shown.
  auto topics = digits ? wholeNumber(count, "N") : Result<int64_t>(errorf("not digits"));
  if (!topics || *topics < 1 || *topics > kBenchTopicsMax) {
    return errorf("--seed bench:N takes N topics from 1 to {}, got \"{}\"", kBenchTopicsMax, text);
  }
  options.seed = "bench";
  options.benchTopics = static_cast<int>(*topics);
  return ok();
}

}  // namespace

Result<int64_t> parseDuration(std::string_view text) {
  int64_t unit = 1;
  std::string_view digits = text;
  if (!text.empty()) {
    switch (text.back()) {
      case 's':
        digits.remove_suffix(1);
        break;
      case 'm':
        unit = 60;
        digits.remove_suffix(1);
        break;
      case 'h':
        unit = 3600;
        digits.remove_suffix(1);
        break;
      default:
        break;
    }
  }
  auto value = wholeNumber(digits, "a duration");
  // The limit is 100 years of 365 days, divided by the unit before comparing, so the
  // multiplication below cannot overflow. For hours that allows 876000. "15m" passes as 15 and
  // returns 900; a lone "s" leaves no digits and is refused.
  if (!value || *value <= 0 || *value > int64_t{100} * 365 * 24 * 3600 / unit) {
    return errorf("a duration looks like 90s, 15m or 1h, got \"{}\"", text);
  }
  return *value * unit;
}

Result<Options> parseOptions(const std::vector<std::string>& args) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i];
    std::optional<std::string> inlineValue;
    // Only the first equals sign splits, so "--faults=seed=2,error=0.5" keeps "seed=2,error=0.5"
    // whole as the value.
    if (size_t eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = flag.substr(eq + 1);
      flag = flag.substr(0, eq);
    }
    // Taking the next argument moves i forward, so a branch must call this just once. That
    // argument is taken as it stands, even when it begins with a dash.
    auto value = [&]() -> Result<std::string> {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= args.size()) return errorf("{} needs a value", flag);
      return args[++i];
    };
    auto noValue = [&]() -> Status {
      if (inlineValue) return errorf("{} takes no value", flag);
      return ok();
    };
    // Help does not end the reading: a bad flag after it is still an error.
    if (flag == "-h" || flag == "--help") {
      PLOVRIN_CHECK(noValue());
      options.help = true;
    } else if (flag == "--listen") {
      PLOVRIN_TRY(auto text, value());
      PLOVRIN_CHECK(parseListen(text, options));
    } else if (flag == "--db") {
      PLOVRIN_TRY(auto text, value());
      if (text.empty()) return errorf("--db needs a file, or :memory:");
      options.db = text;
    } else if (flag == "--token-ttl") {
      PLOVRIN_TRY(auto text, value());
      PLOVRIN_TRY(auto seconds, parseDuration(text));
      options.settings.tokenTtl = seconds;
    } else if (flag == "--poll-interval") {
      PLOVRIN_TRY(auto text, value());
      // Plain seconds without a unit, unlike --token-ttl, and 0 is allowed.
      PLOVRIN_TRY(auto seconds, wholeNumber(text, "--poll-interval"));
      if (seconds < 0 || seconds > 3600) return errorf("--poll-interval is from 0 to 3600 seconds");
      options.settings.pollInterval = seconds;
    } else if (flag == "--auto-approve") {
      // The account is optional, so only a next argument that is not a flag is taken as it.
      std::optional<std::string> account = inlineValue;
      if (!account && i + 1 < args.size() && !args[i + 1].empty() && args[i + 1].front() != '-') {
        account = args[++i];
      }
      // Reached by "--auto-approve=" with nothing after the sign. A name that begins with a dash
      // can be given only in that inline form.
      if (account && account->empty()) return errorf("--auto-approve takes an account name, or nothing");
      options.settings.autoApprove = true;
      options.settings.autoApproveAccount = account.value_or("");
    } else if (flag == "--seed") {
      PLOVRIN_TRY(auto text, value());
      PLOVRIN_CHECK(parseSeed(text, options));
    } else if (flag == "--faults") {
      PLOVRIN_TRY(auto text, value());
      PLOVRIN_TRY(auto plan, parseFaults(text));
      // Stored only once the plan has parsed, so faultsText always matches faults.
      options.faults = plan;
      options.faultsText = text;
    } else if (flag == "--no-imports") {
      PLOVRIN_CHECK(noValue());
      options.settings.importsOff = true;
    } else if (flag == "--releases") {
      PLOVRIN_TRY(auto text, value());
      options.settings.releasesDir = text;
    } else {
      // Quotes the argument as typed, with any "=value" part that was cut from flag.
      return errorf("unknown flag \"{}\"", args[i]);
    }
  }
  return options;
}

// The defaults and limits in this text are written by hand, so a change to Options or to
// kBenchTopicsMax needs one here too.
std::string usage() {
  return R"(plovrin-sandbox: a local Plovrin service to try plovrin against, and to test it.

Usage: plovrin-sandbox [flags]

Flags:
  --listen HOST:PORT     where to listen (default 127.0.0.1:0, a free port); the first line
                         printed says the address, e.g. plovrin-sandbox listening on http://127.0.0.1:8080
  --db PATH              keep the state in this SQLite file (default :memory:, gone at exit)
  --seed demo            fill a demo library on first start: categories, topics, ratings, a space
  --seed bench:N         fill a large library on first start, for benchmarks: the category Films
                         with N topics (1 to 1000000), each rated and tracked, collections and
                         notifications
  --auto-approve [NAME]  approve every sign-in code at once, for scripts: for the account NAME
                         (such as robin), or the first account when no name is given
  --token-ttl DURATION   how long access tokens last, such as 90s, 15m or 1h (default 1h)
  --poll-interval SECS   the pause between sign-in polls that codes ask for (default 5)
  --releases DIR         serve plovrin-<version>-<os>-<arch>.zip/.tar.gz files of DIR as releases
  --no-imports           answer 404 on the import and Steam routes, like a service that offers
                         neither
  --faults PLAN          fail a share of the requests on purpose, for tests of clients, such as
                         seed=7,drop=0.1,delay=0.1:200ms,error=0.1,truncate=0.1
                           drop      close the connection without a reply (nothing changed)
                           delay     wait the time given, then answer
                           error     answer 503 (nothing changed)
                           truncate  make the change, then send half of the reply and close
                           seed      the same seed fails the same requests in every run
                           sign-in=on  let faults touch sign-in and the approval page too
  -h, --help             this help

Then point plovrin at it: plovrin --host http://127.0.0.1:PORT auth login
Codes are approved at http://127.0.0.1:PORT/device. SIGINT or SIGTERM stops the sandbox.
)";
}

}  // namespace plovrin::sandbox

/*
 * Parses the --faults text into a plan and decides from that plan which fault a request gets.
 * parseFaults splits the text at commas, checks each key and value, and stops at the first error,
 * which it prefixes with the option's name. chooseFault keeps no state: the caller supplies the
 * request number, so the same plan and number give the same fault again. faultsApplyTo is a
 * separate question about the path, to be asked before a number is used up.
 */
#include "sandbox/server/faults.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace plovrin::sandbox {

namespace {

constexpr int64_t kLongestDelayMilliseconds = 60'000;

// Empty parts are kept: "a,,b" gives three, and empty text gives one. The parts are views into the
// text, which must outlive them.
std::vector<std::string_view> splitOn(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

Result<double> faultRate(std::string_view key, std::string_view text) {
  double rate = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), rate);
  // The end check refuses trailing characters, as in "0.1x". from_chars also accepts "nan", which
  // would pass both range comparisons, hence isfinite.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(rate) ||
      rate < 0 || rate > 1) {
    return errorf("{} is a rate from 0 to 1, such as {}=0.1; got \"{}\"", key, key, text);
  }
  return rate;
}

// "200ms" or "2s".
Result<int64_t> delayMilliseconds(std::string_view text) {
  int64_t unit = 0;
  std::string_view digits = text;
  // "ms" is tested first, since "200ms" ends with "s" too.
  if (text.ends_with("ms")) {
    unit = 1;
    digits.remove_suffix(2);
  } else if (text.ends_with("s")) {
    unit = 1000;
    digits.remove_suffix(1);
  }
  int64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The limit is divided by the unit, so the product below cannot overflow: for seconds it is
  // 60000 / 1000 = 60, and "61s" is refused. The unit == 0 test comes first and keeps the division
  // from running on zero.
  if (unit == 0 || digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || value < 0 ||
      value > kLongestDelayMilliseconds / unit) {
    return errorf("the delay's time looks like 200ms or 2s, at most 60s; got \"{}\"", text);
  }
  return value * unit;
}

// splitmix64: a well-mixed 64-bit value for each (seed, n), the same on every machine.
uint64_t mixed(uint64_t seed, uint64_t n) {
  // With n + 1, seed 0 and n 0 do not start from zero, which the steps below would leave at zero.
  uint64_t z = seed + (n + 1) * 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

Result<FaultPlan> parseFaults(std::string_view text) {
  auto fail = [&](const Error& why) { return errorf("--faults: {}", why.message()); };
  if (text.empty()) return fail(errorf("give at least one fault, such as error=0.1"));
  FaultPlan plan;
  std::vector<std::string_view> seen;
  for (std::string_view item : splitOn(text, ',')) {
    size_t eq = item.find('=');
    if (eq == std::string_view::npos) {
      return fail(
          errorf("\"{}\" is not key=value (keys: seed, drop, delay, error, truncate, sign-in)", item));
    }
    std::string_view key = item.substr(0, eq);
    std::string_view value = item.substr(eq + 1);
    // A repeated key is an error, so no later value silently replaces an earlier one.
    for (std::string_view earlier : seen) {
      if (earlier == key) return fail(errorf("{} is given twice", key));
    }
    seen.push_back(key);
    if (key == "seed") {
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), plan.seed);
      if (value.empty() || ec != std::errc() || end != value.data() + value.size()) {
        return fail(errorf("the seed is a whole number, got \"{}\"", value));
      }
    } else if (key == "drop" || key == "error" || key == "truncate") {
      auto rate = faultRate(key, value);
      if (!rate) return fail(rate.error());
      (key == "drop" ? plan.drop : key == "error" ? plan.error : plan.truncate) = *rate;
    } else if (key == "delay") {
      size_t colon = value.find(':');
      if (colon == std::string_view::npos) {
        return fail(errorf("delay is a rate and a time, such as delay=0.1:200ms; got \"{}\"", value));
      }
      auto rate = faultRate(key, value.substr(0, colon));
      if (!rate) return fail(rate.error());
      auto milliseconds = delayMilliseconds(value.substr(colon + 1));
      if (!milliseconds) return fail(milliseconds.error());
      plan.delay = *rate;
      plan.delayMilliseconds = *milliseconds;
    } else if (key == "sign-in") {
      if (value != "on" && value != "off") return fail(errorf("sign-in is on or off, got \"{}\"", value));
      plan.signIn = value == "on";
    } else {
      return fail(errorf("unknown key \"{}\" (keys: seed, drop, delay, error, truncate, sign-in)", key));
    }
  }
  double total = plan.drop + plan.delay + plan.error + plan.truncate;
  // Decimal rates are rounded in binary, so a sum meant to be exactly 1 may land slightly above
  // it; the margin lets that through.
  if (total > 1 + 1e-9) return fail(errorf("the rates add up to {}, more than 1", total));
  return plan;
}

bool faultsApplyTo(const FaultPlan& plan, std::string_view path) {
  if (plan.signIn) return true;
  // "/device" is matched whole or with a following slash, so a path such as "/devices" still gets
  // faults.
  bool signIn = path.starts_with("/oauth/") || path == "/device" || path.starts_with("/device/");
  return !signIn;
}

Fault chooseFault(const FaultPlan& plan, uint64_t n) {
  // The top 53 bits as a share in [0, 1), compared with the rates laid end to end.
  double draw = static_cast<double>(mixed(plan.seed, n) >> 11) / static_cast<double>(uint64_t{1} << 53);
  // With drop=0.1 and error=0.2, a draw of 0.05 drops, 0.25 is an error, and 0.3 or more is no
  // fault. A rate of 0 leaves the bound unchanged, so its fault is never chosen. Reordering these
  // steps would change which fault a given seed yields.
  double bound = plan.drop;
  if (draw < bound) return Fault::drop;
  bound += plan.delay;
  if (draw < bound) return Fault::delay;
  bound += plan.error;
  if (draw < bound) return Fault::error;
  bound += plan.truncate;
  if (draw < bound) return Fault::truncate;
  return Fault::none;
}

}  // namespace plovrin::sandbox

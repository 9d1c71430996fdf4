// Argument values: turning raw argument text into what commands need. A text or a list of ids
// given as "-" is read from stdin (see App::text, App::lines and App::upload in app.h; stdin is
// read at most once per command); a file to upload comes from disk, stdin or a web address
// (download); and a rating scale, key=value pairs, a fixed-word choice and a year are checked
// here. Malformed values are usage errors (exit 2); failed reads are plain errors (exit 1).
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "api/multipart.h"
#include "api/transport.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin {

// The most that is read from stdin or from a download; more is an error that names the limit, and
// nothing is sent (a note or a cover cut short would be stored as if whole).
inline constexpr std::size_t kMaxInputBytes = 20 * 1024 * 1024;

// The time limit of a whole download, redirects included.
inline constexpr std::chrono::seconds kDownloadTimeout{30};

// A rating scale: its lowest and highest score.
struct scaleRange {
  int min = 0;
  int max = 0;
};

// "1-10", "0-100": the lowest score 0 or 1, the highest 2 to 100.
Result<scaleRange> parseScale(std::string_view text);

// The values of a repeatable key=value flag; a later key replaces an earlier one.
Result<std::map<std::string, std::string>> parseKeyValues(std::string_view flag,
                                                          const std::vector<std::string>& values);

// Passes when the value is exactly one of the allowed words (case matters).
Status oneOf(std::string_view label, std::string_view value, std::vector<std::string> allowed);

// No argument: this year by the local calendar at `now`; one: a year from 1900 to 2999.
Result<int> yearArg(const std::vector<std::string>& args, std::chrono::system_clock::time_point now);

// GETs an http or https address as a file to upload. It uses a transport of its own, never the
// service's Client, so neither the service's token nor its headers go to the outside address;
// redirects are followed only to http and https addresses.
Result<api::File> download(const Context& ctx, const std::string& address, const std::string& field);
// The same through a given transport (tests).
Result<api::File> download(const Context& ctx, const std::string& address, const std::string& field,
                           api::Transport& transport);

// The file name of a downloaded address: the last element of its path, or `field` when the
// address has no usable path.
std::string downloadName(std::string_view address, const std::string& field);

}  // namespace plovrin

// Downloading a release archive. It is not a request to the service: no token and none of the
// service's headers go with it, only https is followed (a loopback address may be http, for a
// local test service), the whole download has one deadline, and the body is bounded.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "api/transport.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin::update {

inline constexpr std::chrono::minutes kDownloadDeadline{5};
// Larger than any archive of the program, smaller than a memory exhausted on purpose.
inline constexpr std::size_t kMaxArchiveBytes = 256 * 1024 * 1024;

// The whole body of a 200 reply to GET address. Fails with "download the release: <reason>", or
// "download the release: the server answered <status>" for any other status.
Result<std::string> downloadRelease(
    const Context& ctx, api::Transport& transport, const std::string& address,
    std::function<void(std::size_t received, std::size_t total)> progress = {});

}  // namespace plovrin::update

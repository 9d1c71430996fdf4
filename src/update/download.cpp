/*
 * Fetches a release archive into memory with a single GET through api::exchange, and turns a
 * failed exchange or a status other than 200 into an error.
 */
#include "update/download.h"

#include <fmt/format.h>

#include "api/redirects.h"
#include "api/service_error.h"

namespace plovrin::update {

Result<std::string> downloadRelease(const Context& ctx, api::Transport& transport, const std::string& address,
                                    std::function<void(std::size_t, std::size_t)> progress) {
  api::HTTPRequest request;
  request.method = "GET";
  request.url = address;
  request.maxBody = kMaxArchiveBytes;
  request.progress = std::move(progress);
  auto reply = api::exchange(transport, ctx, std::move(request),
                             api::ExchangeOptions{.timeout = kDownloadDeadline, .secureOnly = true});
  if (!reply) return wrap("download the release: ", reply.error());
  if (reply->status != 200) {
    // If statusText has no words for a code, this gives "599 " and the loop trims it to "599".
    std::string status = fmt::format("{} {}", reply->status, api::statusText(reply->status));
    while (!status.empty() && status.back() == ' ') status.pop_back();
    return errorf("download the release: the server answered {}", status);
  }
  // Moved, as the body may be hundreds of megabytes.
  return std::move(reply->body);
}

}  // namespace plovrin::update

/*
 * Asks the service for the latest release and decodes the reply into a cliRelease by the field
 * lists below, which pair the names in the reply with the members.
 */
#include "update/release.h"

#include "api/record_reply.h"
#include "api/service_error.h"
#include "support/record_codec.h"

namespace plovrin::update {

PLOVRIN_RECORD(releaseFile, field("platform", &releaseFile::Platform), field("name", &releaseFile::Name),
               field("size", &releaseFile::Size), field("sha256", &releaseFile::SHA256),
               field("url", &releaseFile::URL))

PLOVRIN_RECORD(cliRelease, field("version", &cliRelease::Version),
               field("publishedAt", &cliRelease::PublishedAt), field("notes", &cliRelease::Notes),
               field("files", &cliRelease::Files))

Result<cliRelease> latestRelease(api::Client& client, const Context& ctx) {
  cliRelease release;
  if (auto read = client.Send(ctx, "GET", "downloads/cli", {}, api::into(release)); !read) {
    // Only a 404 from the service itself gets its own message, since it means an empty release
    // list; other errors are wrapped, which keeps the cause in the chain.
    if (auto* service = errorAs<api::ServiceError>(read.error()); service && service->Status == 404) {
      return Error("no plovrin release has been published yet");
    }
    return wrap("look up the latest release: ", read.error());
  }
  return release;
}

}  // namespace plovrin::update

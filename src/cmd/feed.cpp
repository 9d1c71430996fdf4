// `plovrin feed`: what happened lately, the user's own activity and that of friends and spaces.
#include "api/activity.h"
#include "cmd/commands.h"
#include "cmd/feed_print.h"
#include "frame/app.h"

namespace plovrin {

// The command is only built here; requests to the service start when its run callback is called.
std::unique_ptr<cli::Command> newFeedCommand(App& app) {
  auto command = subcommand("feed", "Show what happened lately: your activity and your friends' and spaces'",
                            "  plovrin feed\n"
                            "  plovrin feed --limit 100 --json",
                            cli::noArgs());
  // Held by a shared pointer because the run callback, which keeps a copy, reads the parsed flags
  // after this function has returned.
  auto flags = std::make_shared<paging>();
  flags->registerFlags(*command, true);
  command->run = [&app, flags](cli::Command& self, const cli::Args&) -> Status {
    // A failure returns here, before app.Client is dereferenced or a page is fetched.
    PLOVRIN_CHECK(app.ready(self, *flags));
    api::Client& client = *app.Client;
    return printFeed(app.Output, self.context(), *flags,
                     [&client](const Context& ctx, int size, const std::string& cursor) {
                       return api::GetFeed(client, ctx, size, cursor);
                     });
  };
  return command;
}

}  // namespace plovrin

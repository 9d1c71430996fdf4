/*
 * Binds a list command's page options to the fields of a paging value and refuses combinations
 * that cannot work. Registration stores the addresses of those fields, so the paging value and the
 * query must stay in place while the command is used. Once the command line is parsed, App::ready
 * runs the check and then asks for the sign-in.
 */
#include "frame/paging.h"

#include "frame/app.h"

namespace plovrin {

void paging::registerFlags(cli::Command& command, bool cursorMode) {
  auto& flags = command.flags();
  if (cursorMode) {
    flags.addString("cursor", 0, &cursor, "", "continue after an earlier page (its \"More:\" cursor)");
  } else {
    flags.addInt("page", 'p', &page, 0, "start at this page of the list");
  }
  flags.addInt("limit", 'n', &limit, 0,
               "print up to this many, following the pages needed (default: one page)");
  flags.addBool("all", 0, &all, false, "follow every page");
}

Status paging::check(const cli::Command& command) const {
  // Limit 0 is also the default and means one page, so the value alone cannot show a mistake;
  // changed() separates a typed "--limit 0", refused here, from no --limit at all.
  if (command.changed("limit") && limit < 1) return usageErrorf("--limit is at least 1");
  // Page 0 is the default and means the first page, so only a negative page is refused.
  if (page < 0) return usageErrorf("--page is at least 1");
  if (all && limit >= 1) return usageErrorf("give --all or --limit, not both");
  return ok();
}

void listFlags(cli::Command& command, api::ListQuery& query, paging& flags) {
  command.flags().addString("search", 's', &query.Search, "", "only those whose name matches");
  flags.registerFlags(command, false);
}

// The flags come first, so a usage error is reported even to someone who is signed out.
Status App::ready(const cli::Command& command, const paging& flags) const {
  PLOVRIN_CHECK(flags.check(command));
  return requireSignIn();
}

namespace paging_detail {

Error notAdvancing(int sent, int asked) {
  return errorf("the service sent page {} when page {} was asked for; stopped following pages", sent, asked);
}

Error cursorCycle(const std::string& cursor) {
  return errorf("the service sent cursor {} a second time; stopped following pages", cli::goQuote(cursor));
}

}  // namespace paging_detail

}  // namespace plovrin

// The members of spaces: who belongs (members list, role, remove), inviting people with an
// account and answering or withdrawing invitations, invite links that anyone holding one can use,
// and joining with one.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "api/record_reply.h"
#include "api/spaces.h"
#include "cmd/spaces.h"
#include "frame/app.h"
#include "frame/input.h"
#include "frame/resolve.h"
#include "support/record_codec.h"
#include "support/unicode.h"
#include "ui/text.h"

namespace plovrin {
namespace {

// A command of spaceMemberChange's shape, with the checks that need no service first.
std::unique_ptr<cli::Command> newSpaceChangeCommand(App& app, std::string use, std::string shortHelp,
                                                    std::string example, cli::ArgsValidator args,
                                                    std::string fallback, spaceChange change,
                                                    std::function<Status(const cli::Args&)> check = {}) {
  auto command = subcommand(std::move(use), std::move(shortHelp), std::move(example), std::move(args));
  // The lambda outlives this call, so the text and both callbacks are moved into it. The app is
  // held by reference and must outlive the command.
  command->run = [&app, fallback = std::move(fallback), change = std::move(change), check = std::move(check)](
                     cli::Command& self, const cli::Args& args) -> Status {
    // An empty std::function tests false, so a command built without a check goes straight on. The
    // check runs before spaceMemberChange resolves the space, so a bad argument is refused without
    // a request, even when signed out.
    if (check) PLOVRIN_CHECK(check(args));
    return spaceMemberChange(app, self, args, fallback, change);
  };
  return command;
}

// Shared by listMembers, for the invitations a space has sent, and listInvitations, for those the
// user has received. The three zeros stand where listSpaces passes its current page, last page and
// total, because these rows are not paged.
Status invitationsTable(App& app, const std::vector<api::Invitation>& invitations) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(invitations.size());
  for (const auto& invitation : invitations) {
    rows.push_back(
        {invitation.ID, invitation.SpaceName, invitation.InviterName, "@" + invitation.InviteeUsername});
  }
  return app.Output.table({"INVITATION", "SPACE", "FROM", "TO"}, rows, 0, 0, 0);
}

// ---- members ---------------------------------------------------------------------------------

Status listMembers(App& app, const cli::Command& command, const std::string& space) {
  // The space may be given by name or ID; the API calls below work only with the resolved ID.
  PLOVRIN_TRY(auto id, app.Names.resolveSpace(command, space));
  PLOVRIN_TRY(auto members, api::GetMembers(*app.Client, command.context(), id));
  // Quiet output gives usernames, not IDs, because role and remove take a username. Pending
  // invitees are not in this list, so -q prints members only.
  std::vector<std::string> usernames;
  usernames.reserve(members.MemberList.size());
  for (const auto& member : members.MemberList) usernames.push_back(member.Username);
  // The callback draws the tables and captures this function's locals by reference, so it is only
  // valid during this call.
  return app.Output.emit(toJSON(members), usernames, [&]() -> Status {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(members.MemberList.size());
    for (const auto& member : members.MemberList) {
      // A member may have no join date, which leaves the cell empty. Otherwise the first ten
      // characters keep the day alone: "2026-01-05T09:00:00Z" becomes "2026-01-05".
      rows.push_back({member.Username, member.Name, member.Role, std::to_string(member.Ratings),
                      std::string(firstChars(member.JoinedAt.value_or(""), 10))});
    }
    PLOVRIN_CHECK(app.Output.table({"USERNAME", "NAME", "ROLE", "RATINGS", "JOINED"}, rows, 0, 0, 0));
    // Without pending invitations the output ends here, with no blank line and no second heading.
    if (members.PendingInvitations.empty()) return ok();
    // The blank line is written straight to app.Out, so the first table is flushed before it. A
    // failed flush ends the command before the second table.
    PLOVRIN_CHECK(app.Output.flushOut());
    app.Out << '\n';
    return invitationsTable(app, members.PendingInvitations);
  });
}

// Only list has a function of its own. Role and remove supply just an API call to
// newSpaceChangeCommand, and spaceMemberChange does the rest. In those callbacks args[0] is the
// space as typed, already resolved into spaceID, so their own operands start at args[1].
std::unique_ptr<cli::Command> newMembersCommand(App& app) {
  auto members = group("members", "A space's members and their roles");

  auto list =
      subcommand("list <space>", "List a space's members, and for its managers the invitations waiting",
                 "  plovrin spaces members list \"Film Club\"", cli::exactArgs(1));
  app.Output.quietFlag(*list);
  list->run = [&app](cli::Command& self, const cli::Args& args) { return listMembers(app, self, args[0]); };
  members->add(std::move(list));

  members->add(newSpaceChangeCommand(
      app, "role <space> <username> <admin|member>", "Make a member an admin, or a member again",
      "  plovrin spaces members role \"Film Club\" robin admin", cli::exactArgs(3), "Role changed.",
      [](App& app, const Context& ctx, const std::string& spaceID, const cli::Args& args) {
        // The username goes on as typed, with a leading "@" kept, unlike in invite, which strips
        // it.
        return api::SetRole(*app.Client, ctx, spaceID, args[1], args[2]);
      },
      [](const cli::Args& args) {
        // The match is exact, so "Admin" is refused with: the role is one of admin, member, got
        // "Admin".
        return oneOf("the role", args[2], {"admin", "member"});
      }));

  // No check is passed here: the username goes to the service as typed, and the member is removed
  // without asking for --yes.
  members->add(newSpaceChangeCommand(
      app, "remove <space> <username>", "Take someone out of a space; their own library stays",
      "  plovrin spaces members remove \"Film Club\" robin", cli::exactArgs(2), "Removed.",
      [](App& app, const Context& ctx, const std::string& spaceID, const cli::Args& args) {
        return api::RemoveMember(*app.Client, ctx, spaceID, args[1]);
      }));
  return members;
}

// ---- invitations -----------------------------------------------------------------------------

Status invite(App& app, const cli::Command& command, const cli::Args& args) {
  // This does not go through spaceMemberChange, because that reports only an outcome, while an
  // invitation also has a value and an ID to print.
  PLOVRIN_TRY(auto id, app.Names.resolveSpace(command, args[0]));
  const std::string& given = args[1];
  // One leading "@" is dropped, so "@robin" and "robin" both send "robin".
  std::string username = given.starts_with('@') ? given.substr(1) : given;
  PLOVRIN_TRY(auto sent, api::Invite(*app.Client, command.context(), id, username));
  changeReport report;
  // The outcome carries the service's own message; the fallback text is printed when the answer
  // has none.
  report.Outcome = sent.Outcome;
  report.fallback = "Invitation sent.";
  report.kind = "invitation";
  report.value = RawJSON(toJSON(sent.Value));
  // With -q this ID is what gets printed, ready to be passed to invitations cancel.
  report.ids = {sent.Value.ID};
  return app.Output.done(report);
}

Status listInvitations(App& app, const cli::Command& command) {
  // No space is resolved here, so sign-in is checked explicitly before the request. Signed out,
  // the command ends with exit code 4 and sends nothing.
  PLOVRIN_CHECK(app.requireSignIn());
  std::vector<api::Invitation> invitations;
  // The last argument names the key that holds the array: the service answers {"data": [...]}.
  PLOVRIN_CHECK(
      app.Client->get(command.context(), "space-invitations", {}, api::into(invitations), {"data"}));
  // These are the IDs that accept and decline take, so quiet output can be fed to them.
  std::vector<std::string> ids;
  ids.reserve(invitations.size());
  for (const auto& invitation : invitations) ids.push_back(invitation.ID);
  return app.Output.emit(toJSON(invitations), ids, [&] { return invitationsTable(app, invitations); });
}

Status answerInvitation(App& app, const cli::Command& command, const std::string& invitationID, bool accept) {
  // The ID's form is checked before sign-in, so "a b" is a usage error even for someone signed
  // out.
  PLOVRIN_CHECK(checkID("invitation", invitationID));
  PLOVRIN_CHECK(app.requireSignIn());
  // The chosen word ends the request path, as in space-invitations/inv-9/accept.
  PLOVRIN_TRY(auto outcome, api::AnswerInvitation(*app.Client, command.context(), invitationID,
                                                  accept ? "accept" : "decline"));
  changeReport report;
  report.Outcome = outcome;
  report.fallback = accept ? "You joined the space." : "Invitation declined.";
  return app.Output.done(report);
}

// Accept and decline act for the person invited and need only the invitation's ID. Cancel acts for
// the space that sent it, so it also takes the space and is built by newSpaceChangeCommand.
std::unique_ptr<cli::Command> newInvitationsCommand(App& app) {
  auto invitations = group("invitations", "Invitations to spaces: yours to answer, and those a space sent");

  auto list = subcommand("list", "List the invitations to spaces waiting for your answer",
                         "  plovrin spaces invitations list", cli::noArgs());
  app.Output.quietFlag(*list);
  list->run = [&app](cli::Command& self, const cli::Args&) { return listInvitations(app, self); };
  invitations->add(std::move(list));

  // One pass builds accept, the next decline. The lambda copies the flag, since the loop variable
  // is gone by the time the command runs.
  for (bool accept : {true, false}) {
    auto answer = subcommand(accept ? "accept <invitation>" : "decline <invitation>",
                             accept ? "Accept an invitation and join the space" : "Decline an invitation",
                             accept ? "  plovrin spaces invitations accept inv-5f2a9c"
                                    : "  plovrin spaces invitations decline inv-5f2a9c",
                             cli::exactArgs(1));
    answer->run = [&app, accept](cli::Command& self, const cli::Args& args) {
      return answerInvitation(app, self, args[0], accept);
    };
    invitations->add(std::move(answer));
  }

  invitations->add(newSpaceChangeCommand(
      app, "cancel <space> <invitation>", "Withdraw an invitation a space sent",
      "  plovrin spaces invitations cancel \"Film Club\" inv-5f2a9c", cli::exactArgs(2),
      "Invitation withdrawn.",
      [](App& app, const Context& ctx, const std::string& spaceID, const cli::Args& args) {
        return api::CancelInvitation(*app.Client, ctx, spaceID, args[1]);
      },
      [](const cli::Args& args) { return checkID("invitation", args[1]); }));
  return invitations;
}

// ---- invite links ----------------------------------------------------------------------------

Status listLinks(App& app, const cli::Command& command, const std::string& space) {
  // Quiet output gives link IDs, which is what revoke takes. The addresses are not in the table,
  // as they are printed only by createLink.
  PLOVRIN_TRY(auto id, app.Names.resolveSpace(command, space));
  PLOVRIN_TRY(auto links, api::InviteLinks(*app.Client, command.context(), id));
  std::vector<std::string> ids;
  ids.reserve(links.size());
  for (const auto& link : links) ids.push_back(link.ID);
  return app.Output.emit(toJSON(links), ids, [&] {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(links.size());
    for (const auto& link : links) {
      // A null or absent expiry becomes an empty string here and "never" in the table.
      std::string expires = link.ExpiresAt.value_or("");
      // With a limit of 10 and no one joined yet this reads "0/10"; a link without a limit that
      // four people used reads "4".
      std::string uses = std::to_string(link.UsesCount);
      if (link.MaxUses) uses += "/" + std::to_string(*link.MaxUses);
      rows.push_back({link.ID, "@" + link.CreatorUsername, std::string(firstChars(link.CreatedAt, 10)),
                      expires.empty() ? "never" : std::string(firstChars(expires, 10)), uses});
    }
    return app.Output.table({"ID", "BY", "MADE", "EXPIRES", "USES"}, rows, 0, 0, 0);
  });
}

// Zero means no limit for both fields and is also the flags' default, so leaving out a flag and
// passing 0 are the same.
struct linkLimits {
  int days = 0;
  int uses = 0;
};

Status createLink(App& app, const cli::Command& command, const std::string& space, const linkLimits& limits) {
  // Zero skips the check because it means no expiry. Other values are compared as text, so 5 is
  // refused before the space is looked up.
  if (limits.days != 0) PLOVRIN_CHECK(oneOf("--days", std::to_string(limits.days), {"1", "7", "30"}));
  PLOVRIN_TRY(auto id, app.Names.resolveSpace(command, space));
  // A zero limit reaches the service as null: --uses 10 alone sends expires_in_days null and
  // max_uses 10.
  PLOVRIN_TRY(auto link, api::CreateInviteLink(*app.Client, command.context(), id, limits.days, limits.uses));
  // An answer without an address gives an empty string, and -q then prints a bare newline.
  const std::string address = link.URL.value_or("");
  // The outcome is left unset on purpose of the output: if it carried a service message such as
  // "Link made.", that would be printed in place of the address.
  changeReport report;
  report.fallback = address;
  report.kind = "link";
  report.value = RawJSON(toJSON(link));
  // Unlike in invite, the quiet value is the address and not the ID, because the address cannot be
  // had again later.
  report.ids = {address};
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newLinksCommand(App& app) {
  auto links = group("links", "Invite links: anyone with one can join the space");

  auto list = subcommand("list <space>", "List a space's invite links that still work",
                         "  plovrin spaces links list \"Film Club\"", cli::exactArgs(1));
  list->longHelp =
      "List a space's invite links that still work. A link's address is shown only once, when it is made.";
  app.Output.quietFlag(*list);
  list->run = [&app](cli::Command& self, const cli::Args& args) { return listLinks(app, self, args[0]); };
  links->add(std::move(list));

  auto create =
      subcommand("create <space>", "Make an invite link and print its address (shown only this once)",
                 "  plovrin spaces links create \"Film Club\" --days 7 --uses 10", cli::exactArgs(1));
  // The flags write through raw pointers into this struct while the arguments are parsed, and the
  // run lambda reads it afterwards. The lambda's shared pointer keeps the struct alive as long as
  // the command can run.
  auto limits = std::make_shared<linkLimits>();
  create->flags().addInt("days", 0, &limits->days, 0,
                         "the link stops working after 1, 7 or 30 days (default: never)");
  create->flags().addInt("uses", 0, &limits->uses, 0,
                         "the link stops working after this many people joined (default: no limit)");
  app.Output.quietFlag(*create);
  create->run = [&app, limits](cli::Command& self, const cli::Args& args) {
    return createLink(app, self, args[0], *limits);
  };
  links->add(std::move(create));

  // The check below captures this pointer before the flag is registered on it. That order works
  // because the value is read only when the command runs, after parsing.
  auto yes = std::make_shared<bool>(false);
  auto revoke = newSpaceChangeCommand(
      app, "revoke <space> <link> --yes", "Stop an invite link from working, for good",
      "  plovrin spaces links revoke \"Film Club\" lnk-3b8e1d --yes", cli::exactArgs(2),
      "The link no longer works.",
      [](App& app, const Context& ctx, const std::string& spaceID, const cli::Args& args) {
        return api::RevokeInviteLink(*app.Client, ctx, spaceID, args[1]);
      },
      [yes](const cli::Args& args) -> Status {
        // The missing --yes is reported before the ID is looked at, and both come before any
        // request.
        if (!*yes) return needsYes("revoking an invite link");
        // An ID such as "../x" is refused here, so it never becomes part of a request path.
        return checkID("link", args[1]);
      });
  revoke->flags().addBool("yes", 0, yes.get(), false, "really revoke it");
  links->add(std::move(revoke));
  return links;
}

// ---- join ------------------------------------------------------------------------------------

Status join(App& app, const cli::Command& command, const std::string& link, bool preview) {
  // Either a full link or the bare token at its end is taken, and both give the same token. This
  // comes before the sign-in check, so unusable input is reported first.
  PLOVRIN_TRY(auto token, inviteToken(link));
  PLOVRIN_CHECK(app.requireSignIn());
  const Context& ctx = command.context();
  // The preview branch returns on each of its paths, so it never reaches the AcceptInvite call
  // that joins the space.
  if (preview) {
    PLOVRIN_TRY(auto space, api::PreviewInvite(*app.Client, ctx, token));
    PLOVRIN_TRY(bool printed, app.Output.printJSON(toJSON(space)));
    // When the JSON was printed, the sentence for people must not follow it.
    if (printed) return ok();
    app.Out << fmt::format("{} ({}): {}, invited by {}.\n", space.Name, space.ID,
                           ui::count(space.MembersCount, "member"), space.InviterName);
    if (space.IsMember) app.Out << "You are already a member.\n";
    return ok();
  }
  PLOVRIN_TRY(auto joined, api::AcceptInvite(*app.Client, ctx, token));
  changeReport report;
  report.Outcome = joined.Outcome;
  report.fallback = "You joined " + joined.Value.Name + ".";
  report.kind = "space";
  report.value = RawJSON(toJSON(joined.Value));
  // No ids are set, since join registers no quiet flag.
  return app.Output.done(report);
}

std::unique_ptr<cli::Command> newJoinCommand(App& app) {
  auto command =
      subcommand("join <invite-link>", "Join a space with an invite link (--preview only shows it)",
                 "  plovrin spaces join https://plovrin.app/space-invite-links/q7Zk2mW9xR4t\n"
                 "  plovrin spaces join https://plovrin.app/space-invite-links/q7Zk2mW9xR4t --preview",
                 cli::exactArgs(1));
  auto preview = std::make_shared<bool>(false);
  command->flags().addBool("preview", 0, preview.get(), false, "only show the space the link leads to");
  command->run = [&app, preview](cli::Command& self, const cli::Args& args) {
    return join(app, self, args[0], *preview);
  };
  return command;
}

}  // namespace

// The common path of role, remove, invitation cancel and link revoke: resolve the space, make the
// change, report it. It needs args[0] to be present, which each command's exactArgs ensures. The
// change gets the whole argument list, not one with the space taken off, so its operands keep
// their positions from args[1] on.
Status spaceMemberChange(App& app, const cli::Command& command, const cli::Args& args,
                         const std::string& fallback, const spaceChange& change) {
  PLOVRIN_TRY(auto id, app.Names.resolveSpace(command, args[0]));
  PLOVRIN_TRY(auto outcome, change(app, command.context(), id, args));
  changeReport report;
  report.Outcome = outcome;
  // Printed when the service sends no message: an answer of {} to a role change prints "Role
  // changed.", while a removal answered with "Gone." prints that.
  report.fallback = fallback;
  return app.Output.done(report);
}

// Adds to the command that newSpacesCommand is building, beside its own subcommands. Members,
// invitations and links are groups, while invite and join sit directly under spaces.
void addMembershipCommands(App& app, cli::Command& spaces) {
  spaces.add(newMembersCommand(app));
  auto inviteCommand = subcommand("invite <space> <username>", "Invite someone with an account to a space",
                                  "  plovrin spaces invite \"Film Club\" @robin", cli::exactArgs(2));
  app.Output.quietFlag(*inviteCommand);
  inviteCommand->run = [&app](cli::Command& self, const cli::Args& args) { return invite(app, self, args); };
  spaces.add(std::move(inviteCommand));
  spaces.add(newInvitationsCommand(app));
  spaces.add(newLinksCommand(app));
  spaces.add(newJoinCommand(app));
}

}  // namespace plovrin

// Invite links: a manager makes a link (lasting 1, 7 or 30 days or for ever, for a number of
// people or any), whose address is shown once; anyone signed in who holds it may look at the
// space it leads to and join it while it works. Managers list the links that still work and
// revoke them.
#include <fmt/format.h>
#include <openssl/evp.h>

#include "sandbox/routes.h"
#include "sandbox/server/clock.h"
#include "sandbox/server/fields.h"
#include "sandbox/spaces/space_joining.h"
#include "sandbox/spaces/space_record.h"
#include "sandbox/store/ids.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

constexpr int64_t kSecondsPerDay = 24 * 60 * 60;
constexpr int64_t kMaxInviteUses = 100000;
// The condition for a link that still works, on space_invite_links as l, with one ? for the
// current time. NULL in a limit means no limit. heldLink makes the same three checks in code to
// give a reason, so the two must change together.
constexpr const char* kWorkingLink =
    "l.revoked_at IS NULL AND (l.expires_at IS NULL OR l.expires_at > ?) "
    "AND (l.max_uses IS NULL OR l.uses_count < l.max_uses)";

// What is stored of a token: its SHA-256, in hex.
std::string inviteTokenHash(const std::string& token) {
  // The buffer has room for the largest digest, and size is set to the length really written: 32
  // bytes for SHA-256, so 64 hex digits. The width of two keeps leading zeros, as byte 10 gives
  // "0a"; without it hashes would vary in length.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(token.data(), token.size(), digest, &size, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

// Needs a row from kLinkSelect, which adds creator_username. The token's hash is in that row too
// but is left out here, and the address is added by createLink alone.
JSON inviteLinkJSON(const Row& row) {
  return JSON{
      {"id", row.text("pid")},
      {"creatorUsername", row.text("creator_username")},
      {"createdAt", isoTime(row.integer("created_at"))},
      {"expiresAt", row.isNull("expires_at") ? JSON(nullptr) : JSON(isoTime(row.integer("expires_at")))},
      {"maxUses", row.isNull("max_uses") ? JSON(nullptr) : JSON(row.integer("max_uses"))},
      {"usesCount", row.integer("uses_count")}};
}

// Ends in a space so that a WHERE can be appended directly.
constexpr const char* kLinkSelect =
    "SELECT l.*, u.username AS creator_username FROM space_invite_links l JOIN users u ON u.id = "
    "l.creator_id ";

// An empty value means no limit and is stored as NULL.
struct LinkLimits {
  std::optional<int64_t> days;
  std::optional<int64_t> uses;
};

Result<LinkLimits> linkLimitsOf(const JSON& body) {
  Problems problems;
  Fields fields(body, problems);
  LinkLimits limits;
  limits.days = fields.integer("expires_in_days");
  // The first test asks whether a number was given, not whether it is nonzero, so 0 days is
  // refused rather than taken as no end.
  if (limits.days && *limits.days != 1 && *limits.days != 7 && *limits.days != 30) {
    problems.add("expires_in_days", "A link lasts 1, 7 or 30 days, or null for no end.");
  }
  limits.uses = fields.integer("max_uses");
  if (limits.uses && (*limits.uses < 1 || *limits.uses > kMaxInviteUses)) {
    problems.add("max_uses",
                 fmt::format("A link serves from 1 to {} people, or null for no limit.", kMaxInviteUses));
  }
  // Checked only after both fields, so a body with 5 days and 0 uses hears about both at once.
  PLOVRIN_CHECK(problems.status());
  return limits;
}

Result<Reply> createLink(Call& call) {
  PLOVRIN_TRY(auto space, spaceToManage(call, call.param("space"), "make invite links to"));
  PLOVRIN_TRY(auto limits, linkLimitsOf(call.body));
  // The token itself is never stored, only its hash, so the address cannot be built again after
  // this reply.
  std::string token = randomWord(32);
  PLOVRIN_TRY(auto pid, newBareID(call.db, "space_invite_links", "link-"));
  std::optional<int64_t> expiresAt;
  // For 7 days this is now + 604800 seconds. Without days it stays empty and the link has no end.
  if (limits.days) expiresAt = call.now + *limits.days * kSecondsPerDay;
  PLOVRIN_CHECK(
      call.db.exec("INSERT INTO space_invite_links (pid, space_id, creator_id, token_hash, created_at, "
                   "expires_at, max_uses) VALUES (?, ?, ?, ?, ?, ?, ?)",
                   {pid, space.id, call.me().id, inviteTokenHash(token), call.now, expiresAt, limits.uses}));
  // Read back because the record shows the creator's username, which comes from the join with
  // users.
  PLOVRIN_TRY(auto row, call.db.one(std::string(kLinkSelect) + "WHERE l.pid = ?", {pid}));
  JSON link = inviteLinkJSON(*row);
  link["url"] = fmt::format("{}/space-invite-links/{}", call.baseURL, token);
  return jsonReply(
      JSON{{"message", "Invite link made; its address is shown only this once."}, {"data", link}}, 201);
}

Result<Reply> listLinks(Call& call) {
  PLOVRIN_TRY(auto space, spaceToManage(call, call.param("space"), "see the invite links of"));
  // The values follow the order of the question marks: the space first, then the time that
  // kWorkingLink compares with. Ordering by id lists the newest link last.
  PLOVRIN_TRY(auto rows, call.db.query(std::string(kLinkSelect) + "WHERE l.space_id = ? AND " + kWorkingLink +
                                           " ORDER BY l.id",
                                       {space.id, call.now}));
  JSON list = JSON::array();
  for (const auto& row : rows) list.push_back(inviteLinkJSON(row));
  return jsonReply(JSON{{"data", std::move(list)}});
}

// Revoking a link that was revoked already changes nothing and is not an error.
Result<Reply> revokeLink(Call& call) {
  PLOVRIN_TRY(auto space, spaceToManage(call, call.param("space"), "revoke invite links to"));
  const std::string& pid = call.param("link");
  // The link is looked up whether or not it still works, but only within this space, so another
  // space's link gets 404.
  PLOVRIN_TRY(auto row, call.db.one("SELECT id FROM space_invite_links WHERE space_id = ? AND pid = ?",
                                    {space.id, pid}));
  if (!row) return notFound(fmt::format("There is no invite link {} to {}.", pid, space.name));
  // COALESCE keeps the time of the first revocation when the link is revoked again.
  PLOVRIN_CHECK(
      call.db.exec("UPDATE space_invite_links SET revoked_at = COALESCE(revoked_at, ?) WHERE id = ?",
                   {call.now, row->integer("id")}));
  return jsonReply(JSON{{"message", "The link no longer works."}});
}

// A link that no longer works is still returned, with its refusal set, because the callers treat
// members and others differently.
struct HeldLink {
  int64_t id = 0;
  std::string inviterName;
  std::optional<std::string> refusal;  // why it no longer works
  SpaceStanding space;                 // as the caller stands to it, whoever may see it otherwise
};

// The link whose token the body holds, and its space as the caller stands to it; 404 when no
// link has that token.
Result<HeldLink> heldLink(const Call& call) {
  Problems problems;
  Fields fields(call.body, problems);
  std::string token = trimmed(fields.text("token").value_or(""));
  // A token of the wrong type has a problem already and also reads as empty here, so the first
  // test keeps it from being called missing as well.
  if (!problems.any() && token.empty()) problems.add("token", "The token of the invite link is required.");
  PLOVRIN_CHECK(problems.status());
  PLOVRIN_TRY(auto row,
              call.db.one("SELECT l.*, u.name AS inviter_name, s.pid AS space_pid FROM "
                          "space_invite_links l JOIN users u ON u.id = l.creator_id JOIN spaces s ON "
                          "s.id = l.space_id WHERE l.token_hash = ? AND s.deleted_at IS NULL",
                          {inviteTokenHash(token)}));
  if (!row) return notFound("There is no such invite link.");
  HeldLink link;
  link.id = row->integer("id");
  link.inviterName = row->text("inviter_name");
  // The first reason that applies is the one told, so a link both revoked and expired counts as
  // revoked. The end itself is already too late: with expires_at 1000 the link works at 999 and is
  // refused at 1000.
  if (!row->isNull("revoked_at")) {
    link.refusal = "This invite link was revoked.";
  } else if (!row->isNull("expires_at") && row->integer("expires_at") <= call.now) {
    link.refusal = fmt::format("This invite link expired at {}.", isoTime(row->integer("expires_at")));
  } else if (!row->isNull("max_uses") && row->integer("uses_count") >= row->integer("max_uses")) {
    link.refusal = "This invite link was used as many times as it allows.";
  }
  PLOVRIN_TRY(auto space, spaceAsHeldBy(call.db, row->text("space_pid"), call.me().id));
  if (!space) return errorf("the space of invite link {} is gone", link.id);
  link.space = std::move(*space);
  return link;
}

// A member who follows a link again is told so, whether or not it still works; anyone else is
// refused a link that no longer works.
Result<Reply> previewLink(Call& call) {
  PLOVRIN_TRY(auto link, heldLink(call));
  // 410 says that the link existed but has stopped working, unlike the 404 for a token that no
  // link has.
  if (link.refusal && !link.space.isMember()) return refuse(410, *link.refusal);
  PLOVRIN_TRY(auto members,
              call.db.one("SELECT COUNT(*) AS n FROM space_members WHERE space_id = ?", {link.space.id}));
  return jsonReply(JSON{{"data",
                         {{"id", link.space.pid},
                          {"name", link.space.name},
                          {"description", link.space.description ? JSON(*link.space.description) : JSON()},
                          {"membersCount", members->integer("n")},
                          {"inviterName", link.inviterName},
                          {"isMember", link.space.isMember()}}}});
}

Result<Reply> acceptLink(Call& call) {
  PLOVRIN_TRY(auto link, heldLink(call));
  std::string message = fmt::format("You are already a member of {}.", link.space.name);
  // A member skips the refusal, the join and the count, so following a link again succeeds and
  // uses nothing up.
  if (!link.space.isMember()) {
    if (link.refusal) return refuse(410, *link.refusal);
    PLOVRIN_CHECK(joinSpace(call, link.space));
    // Counted only after the join went through. With max_uses 1 the count goes from 0 to 1, and
    // the next heldLink finds 1 >= 1 and sets the refusal.
    PLOVRIN_CHECK(
        call.db.exec("UPDATE space_invite_links SET uses_count = uses_count + 1 WHERE id = ?", {link.id}));
    message = fmt::format("You joined {}.", link.space.name);
  }
  // Read again because link.space still holds the caller's standing from before the join.
  PLOVRIN_TRY(auto space, spaceOfMember(call, link.space.pid));
  PLOVRIN_TRY(auto json, spaceRecordJSON(call, space));
  return jsonReply(JSON{{"message", message}, {"data", std::move(json)}});
}

}  // namespace

void addSpaceInviteLinkRoutes(Router& router) {
  router.add("POST", "/v1/spaces/{space}/invite-links", Access::signedIn, createLink);
  router.add("GET", "/v1/spaces/{space}/invite-links", Access::signedIn, listLinks);
  router.add("DELETE", "/v1/spaces/{space}/invite-links/{link}", Access::signedIn, revokeLink);
  // Looking changes nothing, yet it is a POST because the token comes in the body, where heldLink
  // reads it.
  router.add("POST", "/v1/space-invite-links/preview", Access::signedIn, previewLink);
  router.add("POST", "/v1/space-invite-links/accept", Access::signedIn, acceptLink);
}

}  // namespace plovrin::sandbox

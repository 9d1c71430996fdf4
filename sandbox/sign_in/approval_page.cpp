// The approval page at /device, the verification address of the device sign-in: it shows the
// code, lets the visitor pick the account to sign in, and approves or declines the code.
// The sandbox has no passwords; choosing the account is what signing in means here.
#include <fmt/format.h>

#include "sandbox/routes.h"
#include "sandbox/sign_in/accounts.h"
#include "sandbox/sign_in/device_codes.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// The title is escaped here but the body is inserted as it is, so callers must escape any data
// they put into it. The doubled braces in the CSS are how fmt writes a single literal brace.
std::string page(const std::string& title, const std::string& body) {
  return fmt::format(R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{0} · plovrin sandbox</title>
<style>
body {{ font-family: system-ui, sans-serif; max-width: 30rem; margin: 3rem auto; padding: 0 1rem;
       color: #1c1917; }}
.code {{ font: bold 2rem ui-monospace, monospace; letter-spacing: .15em; margin: 1rem 0; }}
button {{ font-size: 1rem; padding: .5rem 1.25rem; margin-right: .5rem; }}
select, input {{ font-size: 1rem; padding: .3rem; }}
.note {{ color: #57534e; }}
</style>
</head>
<body>
<h1>{0}</h1>
{1}
</body>
</html>
)",
                     htmlEscape(title), body);
}

// Submits with GET, so the typed code comes back to showApproval() as the user_code query value.
std::string codeForm() {
  return R"(<form method="get" action="/device">
<p><label>The code that plovrin shows: <input name="user_code" autofocus autocomplete="off"></label></p>
<p><button type="submit">Next</button></p>
</form>)";
}

Result<std::string> approvalForm(Database& db, const DeviceCode& code, int64_t now) {
  PLOVRIN_TRY(auto users, allUsers(db));
  PLOVRIN_TRY(auto primary, primaryUser(db, now));
  std::string options;
  for (const auto& user : users) {
    // Names are escaped because they land in both an attribute and text. The primary account is
    // preselected, so approving without touching the list signs that one in.
    options += fmt::format(R"(<option value="{}"{}>{} (@{})</option>)", htmlEscape(user.username),
                           user.id == primary.id ? " selected" : "", htmlEscape(user.name),
                           htmlEscape(user.username));
  }
  // The visitor sees the code as shownUserCode() formats it, while the hidden field carries the
  // code as stored, which decide() looks up again.
  return fmt::format(R"(<p>Check that this is the code that plovrin shows:</p>
<p class="code">{0}</p>
<form method="post" action="/device">
<input type="hidden" name="user_code" value="{1}">
<p><label>Sign in as <select name="username">{2}</select></label></p>
<p><button type="submit" name="decision" value="approve">Approve</button>
<button type="submit" name="decision" value="decline">Decline</button></p>
</form>
<p class="note">Approving gives plovrin access to this account until it signs out.</p>)",
                     htmlEscape(shownUserCode(code.userCode)), htmlEscape(code.userCode), options);
}

// A code can be decided once, as approving or declining moves it out of "pending". The expiry time
// itself is too late: a code with expiresAt 900 is usable at 899 but not at 900.
bool usable(const DeviceCode& code, int64_t now) { return code.state == "pending" && now < code.expiresAt; }

// Unknown, expired and used codes share this one answer, with the entry form below it for trying
// another. It is a Reply and not an error, so the request's transaction still commits.
Reply unknownCode() {
  return htmlReply(page("Code not found",
                        "<p>That code is not known, or it has expired or been used. "
                        "Start the sign-in again in plovrin for a new one.</p>" +
                            codeForm()),
                   404);
}

// A missing field and one that is not a string both read as "". Without the check, at() would
// throw on a missing key and the visitor would get a 500.
std::string formValue(const Call& call, const std::string& key) {
  if (!call.body.contains(key) || !call.body.at(key).is_string()) return "";
  return call.body.at(key).get<std::string>();
}

Result<Reply> showApproval(Call& call) {
  std::string typed = call.queryValue("user_code").value_or("");
  // Opening /device with no code, or with an empty one, asks for it instead of reporting it as
  // unknown.
  if (typed.empty()) return htmlReply(page("Sign in to plovrin", codeForm()));
  PLOVRIN_TRY(auto code, deviceCodeByUserCode(call.db, typed));
  // The empty case is tested first because usable() needs a code to look at.
  if (!code || !usable(*code, call.now)) return unknownCode();
  PLOVRIN_TRY(auto form, approvalForm(call.db, *code, call.now));
  return htmlReply(page("Sign in to plovrin", form));
}

Result<Reply> decide(Call& call) {
  PLOVRIN_TRY(auto code, deviceCodeByUserCode(call.db, formValue(call, "user_code")));
  // Checked again although showApproval() did so, because the code may have expired or been
  // decided while the page was open.
  if (!code || !usable(*code, call.now)) return unknownCode();
  std::string decision = formValue(call, "decision");
  if (decision == "decline") {
    // A declined code is stored with no account.
    PLOVRIN_CHECK(setDeviceCodeState(call.db, code->id, "denied", std::nullopt));
    return htmlReply(page("Declined", "<p>The sign-in was declined; plovrin stops waiting.</p>"));
  }
  // Any other value, or none, changes nothing: the code stays pending and the visitor can go back
  // and choose.
  if (decision != "approve") {
    return htmlReply(page("Sign in to plovrin", "<p>Choose Approve or Decline.</p>"), 400);
  }
  // The account is looked up only when approving, so declining works whatever username was sent.
  // An unknown name is refused before the state changes, which leaves the code pending.
  PLOVRIN_TRY(auto user, userNamed(call.db, formValue(call, "username")));
  if (!user) return htmlReply(page("Sign in to plovrin", "<p>There is no such account.</p>"), 400);
  PLOVRIN_CHECK(setDeviceCodeState(call.db, code->id, "approved", user->id));
  return htmlReply(
      page("Approved", fmt::format("<p>plovrin is signed in as {} (@{}). You can close this page and "
                                   "go back to the terminal.</p>",
                                   htmlEscape(user->name), htmlEscape(user->username))));
}

}  // namespace

// Both routes are open to anyone because a browser visiting the page sends no bearer token. The
// POST body arrives as a form, which readBody() has already turned into the object that
// formValue() reads.
void addApprovalRoutes(Router& router) {
  router.add("GET", "/device", Access::anyone, showApproval);
  router.add("POST", "/device", Access::anyone, decide);
}

}  // namespace plovrin::sandbox

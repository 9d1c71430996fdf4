/*
 * Posts forms to the sign-in endpoints and turns refusals into errors that callers can tell apart.
 * Client::oauth sends a reply of status 400 or more to oauthError and others through parseBody to
 * the caller's decoder; Client::Renew builds the refresh grant on it and returns the new tokens
 * without storing them. The code of a refusal travels as an OAuthError detail, which isOAuthError
 * looks for.
 */
#include "api/oauth.h"

#include <fmt/format.h>

#include <optional>

#include "api/body.h"
#include "api/client.h"
#include "api/record_reply.h"
#include "api/redirects.h"
#include "api/service_error.h"
#include "build_info.h"

namespace plovrin::api {

std::optional<Error> fixedOAuthError(std::string_view code) {
  std::string_view message;
  if (code == kAuthorizationPending) {
    message = "the code was not approved yet";
  } else if (code == kSlowDown) {
    message = "asked too often";
  } else if (code == kAccessDenied) {
    message = "the sign-in was declined in the browser";
  } else if (code == kExpiredToken) {
    message = "the code expired before it was approved; start again for a new one";
  } else {
    return std::nullopt;
  }
  return Error(std::string(message), std::make_shared<OAuthError>(std::string(code)));
}

bool isOAuthError(const Error& err, std::string_view code) {
  const OAuthError* found = errorAs<OAuthError>(err);
  return found && found->Code == code;
}

Error oauthError(int status, std::string_view body) {
  std::string code;
  std::string description;
  std::string message;
  // A body that is not a JSON object, such as an HTML error page, leaves all three texts empty,
  // and the error is then made from the status alone.
  if (auto parsed = parseBody(body); parsed && parsed->is_object()) {
    // A missing member or one that is not a string counts as empty, so {"error": 5} names no code.
    auto text = [&](const char* name) -> std::string {
      auto found = parsed->find(name);
      return found != parsed->end() && found->is_string() ? found->get<std::string>() : "";
    };
    code = text("error");
    description = text("error_description");
    message = text("message");
  }
  // The fixed text wins over any description the server sent.
  if (auto fixed = fixedOAuthError(code)) return *fixed;
  Error refused =
      !description.empty() ? serviceError(status, description)
      : !message.empty()
          ? serviceError(status, message)
          : serviceError(status, fmt::format("the sign-in server answered with status {}", status));
  if (code.empty()) return refused;
  // The refusal is kept as the cause, so both the OAuthError and the ServiceError with its status
  // can be found.
  return Error(refused.message(), std::make_shared<OAuthError>(code), refused);
}

Status requireAccessToken(const Tokens& tokens) {
  if (tokens.AccessToken.empty()) return Error("the sign-in server answered without an access token");
  return ok();
}

plovrin::Status Client::oauth(const Context& ctx, std::string_view path, const Query& form,
                              const Decoder& destination) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // Built from nothing, so the client's access token and language are not sent along.
  HTTPRequest request;
  request.method = "POST";
  request.url = BaseURL + "/oauth/" + std::string(path);
  request.body = encodeQuery(form);
  request.header.add("Accept", "application/json");
  request.header.add("Content-Type", "application/x-www-form-urlencoded");
  request.header.add("User-Agent", UserAgent);

  // Codes and refresh tokens travel in these bodies: no hop to another origin, ever.
  PLOVRIN_TRY(auto reply,
              exchange(*transport_, ctx, std::move(request), {.timeout = Timeout, .sameOriginOnly = true}));
  if (reply.status >= 400) return oauthError(reply.status, reply.body);
  auto value = parseBody(reply.body);
  plovrin::Status decoded = ok();
  // Without a destination nothing is decoded, but the body must still parse as JSON. A failed
  // parse, a failed decode and an exception from the decoder all end in the one error below.
  if (value && destination) {
    try {
      decoded = destination(*value);
    } catch (const std::exception& error) {
      decoded = Error(jsonErrorText(error));
    }
  }
  if (!value || !decoded) {
    return errorf(
        "unexpected response from {} (status {}, not the JSON expected): is --host the API (e.g. {})?",
        BaseURL, reply.status, build::kDefaultEndpoint);
  }
  return ok();
}

Result<Tokens> Client::Renew(const Context& ctx, const std::string& refreshToken) {
  Tokens tokens;
  PLOVRIN_CHECK(oauth(ctx, "token",
                      {{"grant_type", {"refresh_token"}},
                       {"client_id", {build::kClientID}},
                       {"refresh_token", {refreshToken}}},
                      into(tokens)));
  // A pair without an access token would overwrite the kept sign-in with nothing.
  PLOVRIN_CHECK(requireAccessToken(tokens));
  return tokens;
}

}  // namespace plovrin::api

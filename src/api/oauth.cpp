#include "api/oauth.h"

#include <fmt/format.h>

#include <optional>

#include "api/body.h"
#include "api/client.h"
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
  if (auto parsed = parseBody(body); parsed && parsed->is_object()) {
    auto text = [&](const char* name) -> std::string {
      auto found = parsed->find(name);
      return found != parsed->end() && found->is_string() ? found->get<std::string>() : "";
    };
    code = text("error");
    description = text("error_description");
    message = text("message");
  }
  if (auto fixed = fixedOAuthError(code)) return *fixed;
  if (!description.empty()) return serviceError(status, description);
  if (!message.empty()) return serviceError(status, message);
  return serviceError(status, fmt::format("the sign-in server answered with status {}", status));
}

plovrin::Status Client::oauth(const Context& ctx, std::string_view path, const Query& form,
                              const Decoder& destination) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  HttpRequest request;
  request.method = "POST";
  request.url = BaseURL + "/oauth/" + std::string(path);
  request.body = encodeQuery(form);
  request.header.add("Accept", "application/json");
  request.header.add("Content-Type", "application/x-www-form-urlencoded");
  request.header.add("User-Agent", UserAgent);

  auto reply = exchange(*transport_, ctx, std::move(request), Timeout);
  if (!reply) return reply.error();
  if (reply->status >= 400) return oauthError(reply->status, reply->body);
  auto value = parseBody(reply->body);
  plovrin::Status decoded = ok();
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
        BaseURL, reply->status, build::kDefaultEndpoint);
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
  return tokens;
}

}  // namespace plovrin::api

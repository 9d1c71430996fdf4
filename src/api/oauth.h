// The sign-in server's errors. Its error replies are {"error": code, "error_description": ...,
// "message": ...}; the four codes of the device flow (RFC 8628) become fixed errors with an
// OAuthError detail, so that the device poller can tell "authorization_pending" from
// "slow_down" (isOAuthError); every other error reply becomes a ServiceError.
// Client::oauth and Client::Renew live in oauth.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/error.h"
#include "support/result.h"

namespace plovrin::api {

inline constexpr std::string_view kAuthorizationPending = "authorization_pending";
inline constexpr std::string_view kSlowDown = "slow_down";
inline constexpr std::string_view kAccessDenied = "access_denied";
inline constexpr std::string_view kExpiredToken = "expired_token";
// The refresh grant's refusal of a refresh token that is used up or unknown.
inline constexpr std::string_view kInvalidGrant = "invalid_grant";

struct OAuthError : ErrorDetail {
  explicit OAuthError(std::string code) : Code(std::move(code)) {}
  std::string Code;  // one of the four codes above
};

// The fixed error of one of the four codes ("the code was not approved yet"...), or nullopt for
// any other code.
std::optional<Error> fixedOAuthError(std::string_view code);

// Whether err (or an error it wraps) is the sign-in server's error of that code.
bool isOAuthError(const Error& err, std::string_view code);

// The error of a sign-in server reply of status 400 or more: a fixed error for the four codes,
// else a ServiceError whose message is "error_description", else "message", else "the sign-in
// server answered with status %d" (wrapped in an error with the OAuthError detail of the code
// when the reply names one, so that isOAuthError tells "invalid_grant").
Error oauthError(int status, std::string_view body);

struct Tokens;
// A token reply must carry an access token: "the sign-in server answered without an access token".
Status requireAccessToken(const Tokens& tokens);

}  // namespace plovrin::api

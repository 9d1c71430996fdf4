// Test helpers of the api tests: a Client aimed at a FakeService.
#pragma once

#include <memory>
#include <string>

#include "api/client.h"
#include "fake_service/fake_service.h"

namespace plovrin::api {

inline ClientOptions optionsFor(const FakeService& service, std::string token = "",
                                std::string refreshToken = "") {
  ClientOptions options;
  options.BaseURL = service.url();
  options.Token = std::move(token);
  options.RefreshToken = std::move(refreshToken);
  return options;
}

inline std::unique_ptr<Client> clientFor(const FakeService& service, std::string token = "",
                                         std::string refreshToken = "") {
  return std::make_unique<Client>(optionsFor(service, std::move(token), std::move(refreshToken)));
}

// A JSON value on one line, for comparing request bodies.
inline std::string compact(const Json& value) { return value.dump(); }

// The status of a result, for tables of calls that return different record types.
template <class T>
plovrin::Status done(const Result<T>& result) {
  if (!result) return result.error();
  return ok();
}

}  // namespace plovrin::api

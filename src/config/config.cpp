/*
 * Finds the file of the kept sign-in and turns its JSON text into a Config and back. Load goes
 * from the environment to a path, to the file's text and on to parseConfig; Save takes the same
 * path and replaces the file with what encodeConfig gives. Nothing is kept between calls, so each
 * one looks the path up again.
 */
#include "config/config.h"

#include <nlohmann/json.hpp>

#include "build_info.h"
#include "support/json.h"

namespace plovrin {

Result<std::string> Path(const platform::Environment& env) {
  if (auto path = env("PLOVRIN_CONFIG"); !path.empty()) return path;
  PLOVRIN_TRY(auto folder, platform::userConfigDir(env));
  return folder + "/plovrin/config.json";
}

Result<Config> parseConfig(std::string_view text) {
  PLOVRIN_TRY(auto parsed, parseJSON(text));
  if (!parsed.is_object()) return Error("the file does not hold a JSON object");
  Config config;
  // Leaves the field untouched when the member is absent or null, so both read as an empty text. A
  // wrong type, such as {"host": 5}, ends the parse with an error naming the member.
  auto member = [&](const char* name, std::string& into) -> Status {
    auto found = parsed.find(name);
    if (found == parsed.end() || found->is_null()) return ok();
    if (!found->is_string()) return errorf("\"{}\" is not a text", name);
    into = found->get<std::string>();
    return ok();
  };
  PLOVRIN_CHECK(member("host", config.Host));
  PLOVRIN_CHECK(member("token", config.Token));
  PLOVRIN_CHECK(member("refreshToken", config.RefreshToken));
  PLOVRIN_CHECK(member("username", config.Username));
  PLOVRIN_CHECK(member("tokenStorage", config.TokenStorage));
  if (!config.TokenStorage.empty() && config.TokenStorage != kSystemTokenStorage) {
    return errorf("\"tokenStorage\" is \"{}\", where this plovrin knows only \"{}\"", config.TokenStorage,
                  kSystemTokenStorage);
  }
  if (config.Host.empty()) config.Host = build::kDefaultEndpoint;
  return config;
}

Result<Config> Load(const platform::Environment& env) {
  PLOVRIN_TRY(auto path, Path(env));
  bool missing = false;
  // An absent file is reported through missing, not as an error; a file that is there but cannot
  // be read ends Load here instead of passing for a fresh start.
  PLOVRIN_TRY(auto text, platform::readFile(path, &missing));
  if (!missing) return parseConfig(text);
  Config config;
  config.Host = build::kDefaultEndpoint;
  return config;
}

std::string encodeConfig(const Config& config) {
  JSON file = JSON::object();
  file["host"] = config.Host;
  // Tokens kept in the credential store have no copy in the file, whatever the Config holds.
  const bool inFile = config.TokenStorage.empty();
  if (inFile && !config.Token.empty()) file["token"] = config.Token;
  if (inFile && !config.RefreshToken.empty()) file["refreshToken"] = config.RefreshToken;
  if (!config.Username.empty()) file["username"] = config.Username;
  if (!inFile) file["tokenStorage"] = config.TokenStorage;
  return jsonForm(file);
}

Status Config::Save(const platform::Environment& env) const {
  PLOVRIN_TRY(auto path, Path(env));
  return platform::replaceFile(path, encodeConfig(*this), 0600, 0700);
}

}  // namespace plovrin

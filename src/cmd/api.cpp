// `plovrin api <path>`: one request to any path of the API with the current sign-in, the reply
// printed as JSON. The escape hatch for whatever the other commands do not cover.
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "cmd/app.h"
#include "cmd/commands.h"

namespace plovrin {
namespace {

struct apiOptions {
  std::string method = "GET";
  std::vector<std::string> fields;
};

Status runAPI(App& app, cli::Command& command, const std::string& path, const apiOptions& options) {
  std::string method = options.method;
  std::transform(method.begin(), method.end(), method.begin(),
                 [](unsigned char c) { return std::toupper(c); });

  std::map<std::string, std::string> fields;  // a later key replaces an earlier one
  for (const auto& field : options.fields) {
    auto equals = field.find('=');
    if (equals == std::string::npos) return errorf("fields look like key=value, got {}", cli::goQuote(field));
    fields[field.substr(0, equals)] = field.substr(equals + 1);
  }

  api::Query query;
  std::optional<Json> body;
  if (method == "GET") {
    for (const auto& [key, value] : fields) query[key] = {value};
  } else if (!fields.empty()) {
    Json object = Json::object();
    for (const auto& [key, value] : fields) object[key] = value;  // values stay texts
    body = std::move(object);
  }

  PLOVRIN_TRY(auto reply, app.Client->Do(command.context(), method, path, query, body));
  if (reply.Body.empty()) {
    app.Out << reply.StatusCode << '\n';
    return ok();
  }
  auto parsed = parseJson(reply.Body);
  if (!parsed && app.jqFilter) {
    return errorf("the reply is not JSON, so --jq cannot filter it: {}", parsed.error().message());
  }
  if (!parsed) {
    // Not JSON: the bytes as they came into a file or a pipe, but no escape sequence of the
    // service's reaches a terminal.
    std::optional<ui::ExactOutput> exact;
    if (!app.OutputIsTerminal || !app.OutputIsTerminal()) exact.emplace(app.Out);
    app.Out << reply.Body;
    return app.flushOut();
  }
  // Read generically, so objects are written with their members in ascending order of name.
  return app.writeJSON(*parsed, JsonOrder::sorted);
}

}  // namespace

std::unique_ptr<cli::Command> newAPICommand(App& app) {
  auto command = std::make_unique<cli::Command>();
  auto options = std::make_shared<apiOptions>();
  command->use = "api <path>";
  command->shortHelp = "Make a signed-in request to any API endpoint and print the JSON";
  command->longHelp =
      "Make a request to any path of the API (under /v1) with your sign-in, and print the reply as JSON.\n"
      "The same renewal of an expired token and the same exit codes apply as for every other command.\n"
      "Fields given with -f are sent as the JSON body (or as the query for GET).";
  command->example =
      "  plovrin api me\n"
      "  plovrin api categories -f search=films\n"
      "  plovrin api -X POST categories/films-k7qm2x/topics/past-lives-a8b2c9/ratings \\\n"
      "      -f overall_score=8.5 -f experienced_at=2026-12-01";
  command->args = usageArgs(cli::exactArgs(1));
  command->flags().addString("method", 'X', &options->method, "GET", "HTTP method");
  app.quietFlag(*command);  // accepted like everywhere, but the reply is printed as it is
  app.printsOnlyJSON(*command);
  command->flags().addStringArray("field", 'f', &options->fields, {}, "a key=value field to send");
  command->run = [&app, options](cli::Command& self, const cli::Args& args) {
    return runAPI(app, self, args[0], *options);
  };
  return command;
}

}  // namespace plovrin

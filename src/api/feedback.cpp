/*
 * Sends feedback and content reports to the service, and reads back the feedback already sent.
 * Both kinds of message attach the same fixed entries: contextObject builds them into a JSON
 * object, while the form upload writes them out field by field from the same array. Whether a
 * screenshot is given decides between JSON and a form.
 */
#include "api/feedback.h"

#include <array>
#include <string_view>
#include <utility>

#include "api/record_reply.h"

namespace plovrin::api {

namespace {

// Where a message comes from, as the service's web pages would say it of themselves.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kRequestContext{{
    {"page", "cli"},
    {"theme", "terminal"},
    {"viewport", "terminal"},
}};

JSON contextObject() {
  JSON context = JSON::object();
  for (const auto& [key, value] : kRequestContext) context[std::string(key)] = value;
  return context;
}

}  // namespace

Result<std::vector<FeedbackItem>> Feedback(Client& client, const Context& ctx) {
  std::vector<FeedbackItem> items;
  PLOVRIN_CHECK(client.get(ctx, "feedback", {}, into(items), {"data"}));
  return items;
}

Result<Outcome> SendFeedback(Client& client, const Context& ctx, const std::string& type,
                             const std::string& message, std::optional<File> screenshot) {
  if (!screenshot) {
    return client.change(ctx, "POST", "feedback",
                         JSON{{"type", type}, {"message", message}, {"context", contextObject()}});
  }
  // A form has no nested values: the context goes as one field per entry.
  Query fields{{"type", {type}}, {"message", {message}}};
  // The entry page becomes the field "context[page]" with the value "cli", the form's counterpart
  // of {"context": {"page": "cli"}} in the JSON body.
  for (const auto& [key, value] : kRequestContext) {
    fields["context[" + std::string(key) + "]"] = {std::string(value)};
  }
  // The screenshot is a by-value parameter, so its field name can be set and its content moved out
  // without touching a File the caller kept.
  screenshot->Field = "screenshot";
  std::vector<File> files;
  files.push_back(std::move(*screenshot));
  PLOVRIN_TRY(auto response, client.Upload(ctx, "POST", "feedback", fields, files));
  return outcomeOf(response);
}

Result<Outcome> Report(Client& client, const Context& ctx, const std::string& targetType,
                       const std::string& targetID, const std::string& reason, const std::string& details) {
  JSON body{
      {"target_type", targetType}, {"target_id", targetID}, {"reason", reason}, {"context", contextObject()}};
  if (!details.empty()) body["details"] = details;
  return client.change(ctx, "POST", "reports", body);
}

}  // namespace plovrin::api

/*
 * Builds the errors by which a handler refuses a request, each carrying a Refusal with a status
 * and perhaps field messages. Plain refusals have a status and no fields. Field messages are
 * gathered in a Problems and become one 422 error, and a single field error takes the same path.
 */
#include "sandbox/server/refusal.h"

#include <fmt/format.h>

namespace plovrin::sandbox {

Error refuse(int status, std::string message) {
  return Error(
      std::move(message),
      std::make_shared<Refusal>(status, std::vector<std::pair<std::string, std::vector<std::string>>>{}));
}

Error notFound(std::string message) { return refuse(404, std::move(message)); }

Error forbidden(std::string message) { return refuse(403, std::move(message)); }

void Problems::add(const std::string& field, std::string message) {
  // A linear search keeps the fields in the order they were first named, and error() takes its
  // main message from the first.
  for (auto& [name, messages] : fields_) {
    if (name == field) {
      messages.push_back(std::move(message));
      return;
    }
  }
  fields_.push_back({field, {std::move(message)}});
}

bool Problems::has(const std::string& field) const {
  for (const auto& entry : fields_) {
    if (entry.first == field) return true;
  }
  return false;
}

void Problems::merge(const Problems& other) {
  for (const auto& [field, messages] : other.fields_) {
    for (const auto& message : messages) add(field, message);
  }
}

Error Problems::error() const {
  size_t count = 0;
  for (const auto& entry : fields_) count += entry.second.size();
  std::string message = fields_.empty() ? "The given data was invalid." : fields_.front().second.front();
  if (count > 1) {
    // The first message is already in the text, so three messages give "(and 2 more errors)" and
    // two give "(and 1 more error)".
    message += fmt::format(" (and {} more error{})", count - 1, count == 2 ? "" : "s");
  }
  return Error(message, std::make_shared<Refusal>(422, fields_));
}

Status Problems::status() const {
  if (fields_.empty()) return ok();
  return error();
}

Error fieldError(const std::string& field, std::string message) {
  Problems problems;
  problems.add(field, std::move(message));
  return problems.error();
}

}  // namespace plovrin::sandbox

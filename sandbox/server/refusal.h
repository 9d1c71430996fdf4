// Refusals: the errors that handlers return when the service says no. The router turns one
// into the service's error reply, {"message": ..., "errors": {field: [messages]}}, with its
// status; any other error becomes a 500 reply.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "support/error.h"
#include "support/result.h"

namespace plovrin::sandbox {

using JSON = nlohmann::ordered_json;

struct Refusal : ErrorDetail {
  Refusal(int status, std::vector<std::pair<std::string, std::vector<std::string>>> fields)
      : status(status), fields(std::move(fields)) {}
  int status;
  std::vector<std::pair<std::string, std::vector<std::string>>> fields;
};

Error refuse(int status, std::string message);
Error notFound(std::string message);
Error forbidden(std::string message);

// Field messages gathered while a request body is judged. Reported as one 422 reply whose
// message is the first field message, followed by "(and N more errors)" when there are more.
class Problems {
 public:
  void add(const std::string& field, std::string message);
  bool any() const { return !fields_.empty(); }
  bool has(const std::string& field) const;
  // Adds every message of `other`.
  void merge(const Problems& other);
  Error error() const;
  // The 422 error when there are problems, else success.
  Status status() const;

 private:
  std::vector<std::pair<std::string, std::vector<std::string>>> fields_;
};

// A refusal with one field message.
Error fieldError(const std::string& field, std::string message);

}  // namespace plovrin::sandbox

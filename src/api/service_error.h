// The service's error replies: any status from 400 up, with an optional JSON body
// {"message": ..., "errors": {"field": ["message", ...]}}. newError turns one into an Error whose
// message is the text printed after "Error: " and whose ServiceError detail keeps the status and
// the field messages (errorAs<ServiceError>(err)).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

namespace plovrin::api {

struct ServiceError : ErrorDetail {
  int Status = 0;
  std::string Message;
  std::map<std::string, std::vector<std::string>> Fields;  // empty when the reply has none

  // The error's text: the message alone, or the message (unless it repeats a field message)
  // followed by one "field: message" line per field message, fields in name order.
  std::string text() const;
};

// An Error carrying a ServiceError; its message is ServiceError::text().
Error serviceError(int status, std::string message,
                   std::map<std::string, std::vector<std::string>> fields = {});

// The error of a reply with that status and body. A body that is not the error form is
// tolerated; an empty message becomes the status's reason phrase ("Not Found").
Error newError(int status, std::string_view body);

// The standard reason phrase of a status ("Service Unavailable"), or "" for an unknown one.
std::string_view statusText(int status);

// The ServiceError in err's chain with that status, or nullptr.
const ServiceError* serviceErrorWithStatus(const Error& err, int status);

}  // namespace plovrin::api

// Multipart form bodies (multipart/form-data) for uploads.
#pragma once

#include <string>
#include <vector>

#include "api/url.h"

namespace plovrin::api {

// One file part of an upload.
struct File {
  std::string Field;    // the form field name
  std::string Name;     // the file name sent
  std::string Content;  // the bytes
};

struct MultipartBody {
  std::string contentType;  // "multipart/form-data; boundary=..."
  std::string body;
};

// A random boundary of 60 hexadecimal digits, which no part is checked against: the chance
// that a file holds it by accident is nil.
std::string randomBoundary();

// The form: every field (keys ascending, values in order), then extraFields in the order given,
// then every file part (content type application/octet-stream), then the closing boundary.
MultipartBody writeMultipart(const std::string& boundary, const Query& fields,
                             const std::vector<std::pair<std::string, std::string>>& extraFields,
                             const std::vector<File>& files);

}  // namespace plovrin::api

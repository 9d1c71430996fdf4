/*
 * Builds a multipart/form-data body as one string in memory, with the content type that goes with
 * it. Parts follow a fixed order: query fields, extra fields, then files. Values and file contents
 * are copied unchanged, so the boundary passed in must not occur in them; randomBoundary makes one
 * suited to that.
 */
#include "api/multipart.h"

#include <random>

namespace plovrin::api {

namespace {

// Quotes inside a Content-Disposition parameter escaped as Go's mime/multipart does; line
// breaks percent-encoded as browsers do, so that a name cannot end the part's header.
std::string escapeQuotes(const std::string& text) {
  // For example, a"b becomes a\"b, and a CR LF pair becomes %0D%0A.
  std::string out;
  for (char c : text) {
    if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else {
      if (c == '\\' || c == '"') out += '\\';
      out += c;
    }
  }
  return out;
}

void addField(std::string& body, const std::string& boundary, const std::string& name,
              const std::string& value) {
  body += "--" + boundary + "\r\n";
  body += "Content-Disposition: form-data; name=\"" + escapeQuotes(name) + "\"\r\n\r\n";
  body += value;
  body += "\r\n";
}

}  // namespace

std::string randomBoundary() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device device;
  // The cast comes before the shift so that the first draw fills the upper 32 bits of the seed.
  std::mt19937_64 generator((static_cast<uint64_t>(device()) << 32) ^ device());
  std::string out;
  for (int i = 0; i < 60; ++i) out += kHex[generator() % 16];
  return out;
}

MultipartBody writeMultipart(const std::string& boundary, const Query& fields,
                             const std::vector<std::pair<std::string, std::string>>& extraFields,
                             const std::vector<File>& files) {
  MultipartBody out;
  out.contentType = "multipart/form-data; boundary=" + boundary;
  for (const auto& [key, values] : fields) {
    // A key with several values gives one part per value, all under the same name.
    for (const auto& value : values) addField(out.body, boundary, key, value);
  }
  for (const auto& [key, value] : extraFields) addField(out.body, boundary, key, value);
  for (const File& file : files) {
    out.body += "--" + boundary + "\r\n";
    out.body += "Content-Disposition: form-data; name=\"" + escapeQuotes(file.Field) + "\"; filename=\"" +
                escapeQuotes(file.Name) + "\"\r\n";
    out.body += "Content-Type: application/octet-stream\r\n\r\n";
    out.body += file.Content;
    out.body += "\r\n";
  }
  // The trailing "--" marks the end of the body and is written even when there are no parts.
  out.body += "--" + boundary + "--\r\n";
  return out;
}

}  // namespace plovrin::api

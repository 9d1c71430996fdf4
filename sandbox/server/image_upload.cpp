/*
 * Recognises a picture by its leading bytes and notes at most one problem per upload, its size
 * being judged before its kind.
 */
#include "sandbox/server/image_upload.h"

#include <fmt/format.h>

#include <string_view>

namespace plovrin::sandbox {

std::string imageType(const std::string& bytes) {
  auto starts = [&](std::string_view magic, size_t at = 0) {
    // The length is checked first, because substr throws when it starts past the end.
    return bytes.size() >= at + magic.size() && std::string_view(bytes).substr(at, magic.size()) == magic;
  };
  if (starts("\xFF\xD8\xFF")) return "image/jpeg";
  if (starts("\x89PNG\r\n\x1A\n")) return "image/png";
  if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
  // RIFF also holds other formats; its four-byte length sits between the two marks.
  if (starts("RIFF") && starts("WEBP", 8)) return "image/webp";
  return "";
}

void checkImageUpload(const Upload* upload, const std::string& field, const std::string& what,
                      Problems& problems) {
  if (!upload) return;
  if (upload->bytes.size() > kImageUploadLimit) {
    problems.add(field, fmt::format("The {} may be at most 5 MB.", what));
  } else if (imageType(upload->bytes).empty()) {
    problems.add(field, fmt::format("The {} must be a JPEG, PNG, WebP or GIF image.", what));
  }
}

}  // namespace plovrin::sandbox

// Pictures sent in multipart forms (topic covers, space pictures): what kind of image the
// bytes are, and the judging that every uploaded picture gets.
#pragma once

#include <string>

#include "sandbox/server/router.h"

namespace plovrin::sandbox {

// The largest picture taken: 5 MB.
constexpr size_t kImageUploadLimit = 5 * 1024 * 1024;

// The image type by its first bytes, as a content type: image/jpeg, image/png, image/webp or
// image/gif; "" for anything else. The bytes are judged, not the name or type the sender gave.
std::string imageType(const std::string& bytes);

// Notes under `field` a picture that is too big or not an image; `what` names it in the
// message ("cover", "picture"). Nothing to judge when no file was sent.
void checkImageUpload(const Upload* upload, const std::string& field, const std::string& what,
                      Problems& problems);

}  // namespace plovrin::sandbox

// The libcurl transport over a given way of opening libcurl: the program's own (curlLibrary) or,
// in tests, one that fails as a machine without libcurl would.
#pragma once

#include <functional>
#include <memory>

#include "api/curl_library.h"
#include "api/transport.h"

namespace plovrin::api {

using CurlLibraryOpener = std::function<Result<const CurlLibrary*>()>;

// Opens libcurl at the first request, not before; when it cannot be opened every request fails
// with the opener's error, as a failure to connect would.
std::shared_ptr<Transport> newCurlTransport(CurlLibraryOpener openLibrary);

}  // namespace plovrin::api

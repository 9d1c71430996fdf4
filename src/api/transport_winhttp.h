// The transport of the Windows build: WinHTTP, with the system's proxy settings and certificate
// store, connections kept alive across exchanges, and WinHTTP's own redirect handling off.
#pragma once

#include <memory>

#include "api/transport.h"

namespace plovrin::api {

std::shared_ptr<Transport> newWinHTTPTransport();

}  // namespace plovrin::api

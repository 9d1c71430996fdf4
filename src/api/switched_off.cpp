/*
 * Rewords a 404 from the service as a not-found error with its own message, and returns other
 * errors as given.
 */
#include "api/switched_off.h"

#include <fmt/format.h>

#include "api/service_error.h"

namespace plovrin::api {

Error switchedOff(const Error& err, std::string_view what) {
  if (serviceErrorWithStatus(err, 404) == nullptr) return err;
  return exitError(
      ExitCode::notFound,
      errorf("not found: {} switched off on this server, or what was named does not exist", what));
}

}  // namespace plovrin::api

// Serving one HTTP request: decodes the address, the query and the body (JSON, url-encoded or
// multipart, with "_method" standing in for the verb of a form), finds the route, checks the
// bearer token where the route needs one, and runs the handler in one database transaction
// under the store's lock, so one request at a time touches the state.
#pragma once

#include <httplib.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "sandbox/server/router.h"
#include "sandbox/server/settings.h"
#include "sandbox/store/database.h"

namespace plovrin::sandbox {

// Everything the service keeps, and the lock that makes one request at a time touch it.
struct Store {
  std::unique_ptr<Database> db;
  std::mutex lock;
  Settings settings;
  // Requests waiting for the lock: background work (the import worker) lets them go first, as a
  // mutex taken again at once by the thread that let it go would keep them waiting.
  std::atomic<int> requestsWaiting{0};
};

void serveRequest(const Router& router, Store& store, const httplib::Request& request,
                  httplib::Response& response);

}  // namespace plovrin::sandbox

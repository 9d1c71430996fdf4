// Carries out --faults on the HTTP side: picks each request's fault (see faults.h) and drops
// the connection, waits, answers 503 or cuts the reply short around the normal serving.
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <functional>

#include "sandbox/server/faults.h"

namespace plovrin::sandbox {

class FaultInjector {
 public:
  using Serve = std::function<void(const httplib::Request&, httplib::Response&)>;

  explicit FaultInjector(FaultPlan plan) : plan_(plan) {}

  // Not while requests are served.
  void reset(const FaultPlan& plan) {
    plan_ = plan;
    count_ = 0;
  }

  // Serves the request with `serve`, or not, as its fault says.
  void handle(const httplib::Request& request, httplib::Response& response, const Serve& serve);

 private:
  FaultPlan plan_;
  std::atomic<uint64_t> count_{0};
};

}  // namespace plovrin::sandbox

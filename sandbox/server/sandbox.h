// Sandbox: the whole local service in one object: its store, its routes, its HTTP server and the
// worker that runs imports in the background while it serves.
// main() runs one; tests start one in-process on a free port.
//
//   auto sandbox = Sandbox::open(":memory:", settings);
//   auto port = (*sandbox)->bind("127.0.0.1", 0);
//   std::thread server([&] { (*sandbox)->serve(); });
//   ...
//   (*sandbox)->stop();
//   server.join();
#pragma once

#include <memory>
#include <string>

#include "sandbox/server/faults.h"
#include "sandbox/server/settings.h"
#include "support/result.h"

namespace plovrin::sandbox {

class Sandbox {
 public:
  // Opens (or creates) the database at path (":memory:" for one that lives as long as the
  // sandbox) and makes sure the primary account exists.
  static Result<std::unique_ptr<Sandbox>> open(const std::string& path, Settings settings);

  // Fills the demo library (once per database).
  Status seedDemo();
  // Fills the bench library of this many topics (once per database).
  Status seedBench(int topics);

  // Makes a share of the requests fail on purpose, as the plan says; call before serve().
  void injectFaults(const FaultPlan& plan);

  // Binds to host and port (0: a free port) and gives the port bound.
  Result<int> bind(const std::string& host, int port);

  // Answers requests until stop(); false when serving could not start.
  bool serve();

  // Ends serve(); safe to call from another thread.
  void stop();

  // Takes every import row due by the clock now and returns when they are in. While serving, the
  // import worker does this by itself a few times a second; tests that move the clock call it.
  Status catchUpImports();

  ~Sandbox();

 private:
  // The store, the routes, the HTTP server and the import worker, kept out of this header.
  struct Parts;
  Sandbox();
  std::unique_ptr<Parts> parts_;
};

}  // namespace plovrin::sandbox

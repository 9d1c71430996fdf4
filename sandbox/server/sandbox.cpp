/*
 * Assembles the local service and drives its life, from preparing the database and routes to
 * listening and shutting down. Each request goes to the fault injector, which is handed
 * serveRequest() as the step that does the real work. Seeding and the index build take the same
 * store lock as requests do. bind() has to come before serve(), which listens on the socket
 * already bound.
 */
#include "sandbox/server/sandbox.h"

#include <httplib.h>

#include "sandbox/imports/import_worker.h"
#include "sandbox/library/topic_name_index.h"
#include "sandbox/routes.h"
#include "sandbox/seed/bench_seed.h"
#include "sandbox/seed/seed.h"
#include "sandbox/server/fault_injector.h"
#include "sandbox/server/http_server.h"
#include "sandbox/server/serving.h"
#include "sandbox/sign_in/accounts.h"
#include "sandbox/store/schema.h"
#include "sandbox/store/sql_text.h"

namespace plovrin::sandbox {

namespace {

// Covers are at most 5 MB; anything much larger is refused before it is read whole.
constexpr size_t kPayloadLimit = 16 * 1024 * 1024;

}  // namespace

// Members are destroyed in reverse order, so the import worker goes before the store it was given.
// Keep store declared ahead of imports.
struct Sandbox::Parts {
  Store store;
  Router router;
  HTTPServer server;
  FaultInjector faults{FaultPlan{}};
  ImportWorker imports{store};
};

Sandbox::Sandbox() : parts_(std::make_unique<Parts>()) {}

// Defined here, where Parts is complete, because unique_ptr needs the full type to delete it.
Sandbox::~Sandbox() = default;

Result<std::unique_ptr<Sandbox>> Sandbox::open(const std::string& path, Settings settings) {
  PLOVRIN_TRY(auto db, Database::open(path));
  PLOVRIN_CHECK(defineTextFunctions(*db));
  PLOVRIN_CHECK(createSchema(*db));
  // Reads the clock from settings, so it has to run before settings is moved into the store below.
  PLOVRIN_CHECK(primaryUser(*db, settings.clock()));
  std::unique_ptr<Sandbox> sandbox(new Sandbox());
  Parts& parts = *sandbox->parts_;
  parts.store.db = std::move(db);
  parts.store.settings = std::move(settings);
  addAllRoutes(parts.router);
  // The handlers capture a reference to Parts, which sits on the heap and stays put when the
  // unique_ptr to the Sandbox is returned.
  auto handle = [&parts](const httplib::Request& request, httplib::Response& response) {
    parts.faults.handle(request, response, [&parts](const httplib::Request& req, httplib::Response& res) {
      serveRequest(parts.router, parts.store, req, res);
    });
  };
  // One handler takes every path, and Router picks the route. httplib sends HEAD requests to the
  // Get handler too.
  parts.server.Get(".*", handle);
  parts.server.Post(".*", handle);
  parts.server.Put(".*", handle);
  parts.server.Patch(".*", handle);
  parts.server.Delete(".*", handle);
  parts.server.set_payload_max_length(kPayloadLimit);
  return sandbox;
}

Status Sandbox::seedDemo() {
  std::lock_guard<std::mutex> guard(parts_->store.lock);
  // The full qualification reaches the free function; a plain seedDemo would find this member,
  // which takes no arguments.
  return plovrin::sandbox::seedDemo(*parts_->store.db, parts_->store.settings);
}

Status Sandbox::seedBench(int topics) {
  std::lock_guard<std::mutex> guard(parts_->store.lock);
  return plovrin::sandbox::seedBench(*parts_->store.db, parts_->store.settings, topics);
}

void Sandbox::injectFaults(const FaultPlan& plan) { parts_->faults.reset(plan); }

Result<int> Sandbox::bind(const std::string& host, int port) {
  {
    // The names that lists sort and search by are indexed before the first request, which would
    // otherwise wait for them.
    std::lock_guard<std::mutex> guard(parts_->store.lock);
    PLOVRIN_CHECK(ensureTopicNameIndex(*parts_->store.db));
  }
  int bound = parts_->server.bindTo(host, port);
  if (bound < 0) return errorf("cannot listen on {}:{}", host, port);
  return bound;
}

bool Sandbox::serve() {
  parts_->imports.start();
  bool served = parts_->server.listen_after_bind();
  // Reached whether listening ended through stop() or never started, so the worker does not
  // outlive serve().
  parts_->imports.stop();
  return served;
}

void Sandbox::stop() { parts_->server.stop(); }

Status Sandbox::catchUpImports() { return parts_->imports.catchUp(); }

}  // namespace plovrin::sandbox

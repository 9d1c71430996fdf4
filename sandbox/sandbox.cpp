#include "sandbox/sandbox.h"

#include "sandbox/accounts.h"
#include "sandbox/routes.h"
#include "sandbox/schema.h"
#include "sandbox/seed.h"

namespace plovrin::sandbox {

namespace {

// Covers are at most 5 MB; anything much larger is refused before it is read whole.
constexpr size_t kPayloadLimit = 16 * 1024 * 1024;

}  // namespace

Result<std::unique_ptr<Sandbox>> Sandbox::open(const std::string& path, Settings settings) {
  auto db = Database::open(path);
  if (!db) return db.error();
  PLOVRIN_CHECK(createSchema(**db));
  auto user = primaryUser(**db, settings.clock());
  if (!user) return user.error();
  std::unique_ptr<Sandbox> sandbox(new Sandbox());
  sandbox->store_.db = std::move(*db);
  sandbox->store_.settings = std::move(settings);
  addAllRoutes(sandbox->router_);
  auto handle = [s = sandbox.get()](const httplib::Request& request, httplib::Response& response) {
    s->router_.serve(s->store_, request, response);
  };
  sandbox->server_.Get(".*", handle);
  sandbox->server_.Post(".*", handle);
  sandbox->server_.Put(".*", handle);
  sandbox->server_.Patch(".*", handle);
  sandbox->server_.Delete(".*", handle);
  sandbox->server_.set_payload_max_length(kPayloadLimit);
  // Replies go out without the 40 ms pause that Nagle and delayed acknowledgements add between
  // a reply's header and body on a kept-alive connection.
  sandbox->server_.set_tcp_nodelay(true);
  return sandbox;
}

Status Sandbox::seedDemo() {
  std::lock_guard<std::mutex> guard(store_.lock);
  return plovrin::sandbox::seedDemo(*store_.db, store_.settings);
}

Result<int> Sandbox::bind(const std::string& host, int port) {
  int bound = port == 0 ? server_.bind_to_any_port(host) : (server_.bind_to_port(host, port) ? port : -1);
  if (bound < 0) return errorf("cannot listen on {}:{}", host, port);
  return bound;
}

bool Sandbox::serve() { return server_.listen_after_bind(); }

void Sandbox::stop() { server_.stop(); }

}  // namespace plovrin::sandbox

#include "sandbox/server/http_server.h"

#include <sys/socket.h>

#include <iterator>
#include <string>
#include <string_view>

namespace plovrin::sandbox {

namespace {

// Each open connection holds a worker thread; this many connections are served at once.
constexpr size_t kWorkerLimit = 1024;
// A connection that asks nothing for this long is closed: kept-alive ones between requests,
// and ones that stop halfway through a request.
constexpr time_t kIdleSeconds = 2;
// Clients such as plovrin keep one connection for all the requests of a run.
constexpr size_t kRequestsPerConnection = 1000;

// An Accept-Encoding value without its "br" entries.
std::string withoutBrotli(std::string_view accepted) {
  std::string kept;
  while (!accepted.empty()) {
    size_t comma = accepted.find(',');
    std::string_view entry = accepted.substr(0, comma);
    accepted = comma == std::string_view::npos ? std::string_view() : accepted.substr(comma + 1);
    std::string_view name = entry.substr(0, entry.find(';'));
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name.empty() || name == "br") continue;
    if (!kept.empty()) kept += ",";
    kept += entry;
  }
  return kept;
}

}  // namespace

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::enqueue(std::function<void()> job) {
  std::lock_guard<std::mutex> guard(mutex_);
  jobs_.push_back(std::move(job));
  // Every queued job needs a free worker; past the limit, jobs wait for one to finish.
  if (idle_ < jobs_.size() && threads_.size() < limit_) threads_.emplace_back([this] { work(); });
  ready_.notify_one();
}

void WorkerPool::shutdown() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void WorkerPool::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    ++idle_;
    ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (jobs_.empty()) return;  // stopping, and nothing left to run
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

HTTPServer::HTTPServer() {
  new_task_queue = [] { return new WorkerPool(kWorkerLimit); };
  set_keep_alive_timeout(kIdleSeconds);
  set_read_timeout(kIdleSeconds);
  set_keep_alive_max_count(kRequestsPerConnection);
  // Replies go out without the 40 ms pause that Nagle and delayed acknowledgements add between
  // a reply's header and body on a kept-alive connection.
  set_tcp_nodelay(true);
  // The HTTP library compresses with brotli whenever a client accepts it, at its fixed highest
  // quality: seconds for a reply of a few megabytes, minutes for a large library's. Without "br"
  // among what the client accepts, it takes gzip (or nothing), which costs a small part of that.
  // The request is the server's own, not const; the handler is only given a const view of it.
  set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
    auto& headers = const_cast<httplib::Request&>(request).headers;
    auto [first, last] = headers.equal_range("Accept-Encoding");  // names compared ignoring case
    for (auto field = first; field != last;) {
      field->second = withoutBrotli(field->second);
      field = field->second.empty() ? headers.erase(field) : std::next(field);
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
}

int HTTPServer::bindTo(const std::string& host, int port) {
  int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
  // Listening again sets the length of the queue of connections not yet accepted; the library's
  // five fill up while its thread is busy, and further clients wait a second for a retry.
  if (bound >= 0) ::listen(svr_sock_, SOMAXCONN);
  return bound;
}

}  // namespace plovrin::sandbox

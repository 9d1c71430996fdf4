#include "sandbox/http_server.h"

#include <sys/socket.h>

namespace plovrin::sandbox {

namespace {

// Each open connection holds a worker thread; this many connections are served at once.
constexpr size_t kWorkerLimit = 1024;
// A connection that asks nothing for this long is closed: kept-alive ones between requests,
// and ones that stop halfway through a request.
constexpr time_t kIdleSeconds = 2;
// Clients such as plovrin keep one connection for all the requests of a run.
constexpr size_t kRequestsPerConnection = 1000;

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

HttpServer::HttpServer() {
  new_task_queue = [] { return new WorkerPool(kWorkerLimit); };
  set_keep_alive_timeout(kIdleSeconds);
  set_read_timeout(kIdleSeconds);
  set_keep_alive_max_count(kRequestsPerConnection);
  // Replies go out without the 40 ms pause that Nagle and delayed acknowledgements add between
  // a reply's header and body on a kept-alive connection.
  set_tcp_nodelay(true);
}

int HttpServer::bindTo(const std::string& host, int port) {
  int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
  // Listening again sets the length of the queue of connections not yet accepted; the library's
  // five fill up while its thread is busy, and further clients wait a second for a retry.
  if (bound >= 0) ::listen(svr_sock_, SOMAXCONN);
  return bound;
}

}  // namespace plovrin::sandbox

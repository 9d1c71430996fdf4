// The sandbox's HTTP server: cpp-httplib's server, set up so that idle and slow clients cannot
// keep others waiting.
//
// cpp-httplib gives every connection one worker for as long as the connection stays open, its
// own pool has a handful of them, and it listens with a queue of five pending connections: a
// few hundred idle or half-sent connections left no worker for anyone else, and new clients
// waited for their connection attempts to be repeated. Here a connection that arrives when no
// worker is free gets a new thread (up to a limit that no local use comes near), the listening
// queue is as long as the system allows, and connections that ask nothing are closed soon.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plovrin::sandbox {

// Runs each job (a connection) on a free thread, starting a thread when none is free, up to
// `limit`; past it, jobs wait for one to finish. Threads are kept for the next connections and
// all end at shutdown.
class WorkerPool : public httplib::TaskQueue {
 public:
  explicit WorkerPool(size_t limit) : limit_(limit) {}
  ~WorkerPool() override;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void enqueue(std::function<void()> job) override;
  // Runs the jobs already queued, then ends every thread.
  void shutdown() override;

 private:
  void work();

  const size_t limit_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool stopping_ = false;
};

class HTTPServer : public httplib::Server {
 public:
  HTTPServer();

  // Binds to host and port (0: a free port) and gives the port bound, or -1.
  int bindTo(const std::string& host, int port);
};

}  // namespace plovrin::sandbox

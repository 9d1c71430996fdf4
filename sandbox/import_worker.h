// The import worker: a thread of the sandbox that takes the rows of running imports as they
// fall due, so that a run moves on whether or not anyone looks at it, and every read of the
// library sees the rows taken in so far.
//
// It takes rows under the store's lock in their own transaction, as a request would, so it never
// races with request handling. It looks for due rows a few times a second; catchUp() asks it for
// a pass now and waits for it, which is how tests that move the sandbox's clock see the run at
// that moment: only the worker's thread ever takes rows, so a run goes the same way whoever asks.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "sandbox/serving.h"

namespace plovrin::sandbox {

class ImportWorker {
 public:
  explicit ImportWorker(Store& store) : store_(store) {}
  ~ImportWorker() { stop(); }
  ImportWorker(const ImportWorker&) = delete;
  ImportWorker& operator=(const ImportWorker&) = delete;

  // Starts the thread (again after a stop).
  void start();
  // Ends the thread after the transaction it is in, if any; safe to call more than once.
  void stop();
  // Takes every row due by the clock now, and returns when it is done; on the caller's thread
  // when the worker is not running.
  Status catchUp();

 private:
  void run();
  // Takes due rows until none is left, one transaction at a time.
  Status takeDueRows();

  Store& store_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
  bool running_ = false;
  bool stopping_ = false;
  uint64_t passesAsked_ = 0;  // catchUp() calls so far
  uint64_t passesDone_ = 0;   // of those, the ones a finished pass began after
  Status lastPass_ = ok();
  std::string lastFailure_;  // the failure last told on stderr, told once
};

}  // namespace plovrin::sandbox

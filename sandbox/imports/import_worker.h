// The import worker: a thread of the sandbox that takes the rows of running imports as they
// fall due, so that a run moves on whether or not anyone looks at it, and every read of the
// library sees the rows taken in so far.
//
// It takes a few rows at a time, each few under the store's lock in a transaction of their own,
// as requests are handled: it never races with request handling, and requests are answered
// between the transactions of a large run. It looks for due rows a few times a second;
// catchUp() asks it for a pass now and waits for it, which is how tests that move the
// sandbox's clock see the run at that moment. While it runs, only its thread takes rows, so a
// run goes the same way whoever asks and whenever it looks.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "sandbox/server/serving.h"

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
  // Takes due rows until none is left, a few at a time, letting go of the store's lock between.
  Status takeDueRows();
  // Takes a few due rows in one transaction under the store's lock; false when none is due.
  Result<bool> takeRowsInOneTransaction();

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

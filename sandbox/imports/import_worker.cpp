#include "sandbox/imports/import_worker.h"

#include <chrono>
#include <iostream>

#include "sandbox/imports/import_run.h"

namespace plovrin::sandbox {

namespace {

// How often the worker looks for due rows by itself: rows fall due by whole seconds, so a row
// shows up at most this late.
constexpr std::chrono::milliseconds kImportWorkerLook{250};

// How long the worker waits for a request that is waiting for the lock to take it.
constexpr std::chrono::milliseconds kImportWorkerGiveWay{1};

}  // namespace

void ImportWorker::start() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (running_) return;
  running_ = true;
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
}

void ImportWorker::stop() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!running_ || stopping_) return;
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
  {
    std::lock_guard<std::mutex> guard(mutex_);
    running_ = false;
    stopping_ = false;
  }
  changed_.notify_all();
}

Status ImportWorker::catchUp() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!running_) {
    lock.unlock();
    return takeDueRows();
  }
  uint64_t asked = ++passesAsked_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return !running_ || stopping_ || passesDone_ >= asked; });
  return passesDone_ >= asked ? lastPass_ : ok();
}

void ImportWorker::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    // A pass answers the catchUp() calls made before it began: it reads the clock after them.
    uint64_t pass = passesAsked_;
    lock.unlock();
    Status taken = takeDueRows();
    if (!taken && taken.error().message() != lastFailure_) {
      lastFailure_ = taken.error().message();
      std::cerr << "plovrin-sandbox: an import could not take its rows: " << lastFailure_ << "\n";
    }
    lock.lock();
    passesDone_ = pass;
    lastPass_ = taken;
    changed_.notify_all();
    changed_.wait_for(lock, kImportWorkerLook, [&] { return stopping_ || passesAsked_ > passesDone_; });
  }
}

Result<bool> ImportWorker::takeRowsInOneTransaction() {
  // Requests go first: a large run takes its rows in the gaps between them.
  while (store_.requestsWaiting.load() > 0) std::this_thread::sleep_for(kImportWorkerGiveWay);
  std::lock_guard<std::mutex> guard(store_.lock);
  Database& db = *store_.db;
  PLOVRIN_CHECK(db.begin());
  Result<bool> taken = false;
  try {
    taken = takeDueImportRows(db, store_.settings);
    if (taken) {
      if (Status committed = db.commit(); !committed) taken = committed.error();
    }
  } catch (const std::exception& e) {
    // A fault of the sandbox itself, as a request's would be: undone, and told.
    taken = errorf("{}", e.what());
  }
  if (!taken) db.rollback();
  return taken;
}

Status ImportWorker::takeDueRows() {
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (stopping_) return ok();
    }
    PLOVRIN_TRY(auto took, takeRowsInOneTransaction());
    if (!took) return ok();
    if (store_.settings.afterImportRows) store_.settings.afterImportRows();
  }
}

}  // namespace plovrin::sandbox

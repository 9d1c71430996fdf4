// Context: lets a caller end an operation early. A cancelled context makes waits and service
// exchanges end at once with cancelledError(). Copies share one state; cancel() is thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "support/result.h"

namespace plovrin {

class Context {
 public:
  // A context that is never cancelled unless cancel() is called on it or a copy.
  static Context background();

  void cancel() const;
  bool cancelled() const;

  // Waits for `duration` or until cancelled, whichever comes first; cancelledError() in the second case.
  Status sleep(std::chrono::milliseconds duration) const;

 private:
  struct State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
  };
  Context() : state_(std::make_shared<State>()) {}
  std::shared_ptr<State> state_;
};

}  // namespace plovrin

/*
 * Keeps a cancelled flag behind a mutex; cancel() sets it and wakes all sleepers through the
 * condition variable, and nothing clears it again.
 */
#include "support/context.h"

namespace plovrin {

Context Context::background() { return Context(); }

void Context::cancel() const {
  {
    std::lock_guard lock(state_->mutex);
    state_->cancelled = true;
  }
  state_->changed.notify_all();
}

bool Context::cancelled() const {
  std::lock_guard lock(state_->mutex);
  return state_->cancelled;
}

Status Context::sleep(std::chrono::milliseconds duration) const {
  std::unique_lock lock(state_->mutex);
  // The predicate ignores spurious wakeups and returns at once if the context was cancelled
  // beforehand.
  if (state_->changed.wait_for(lock, duration, [&] { return state_->cancelled; })) return cancelledError();
  return ok();
}

}  // namespace plovrin

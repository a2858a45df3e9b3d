/*
 * Lends out at most workers_ states, all guarded by mu_. acquire takes a free state, builds one
 * while made_ is below workers_, or waits; release returns it to free_ and wakes one waiter. all_
 * owns the states, free_ only points at them.
 */
#include "service/state_pool.hpp"

namespace tk {

StatePool::Admit StatePool::acquire(Clock::time_point deadline, QueryState*& qs) {
  std::unique_lock<std::mutex> lock(mu_);
  if (stopped_) return Admit::kStopping;
  if (free_.empty() && made_ == workers_) {
    if (waiting_ >= queue_) return Admit::kQueueFull;
    ++waiting_;
    const bool got = freed_.wait_until(lock, deadline, [&] { return stopped_ || !free_.empty(); });
    --waiting_;
    // Tested before the result of the wait, so a stop refuses the request even if a state has come
    // free.
    if (stopped_) return Admit::kStopping;
    if (!got) return Admit::kDeadline;
  }
  if (!free_.empty()) {
    qs = free_.back();
    free_.pop_back();
    return Admit::kGranted;
  }
  // A new state is made outside the lock: its tables take a while to fill,
  // and other requests may meanwhile take states given back.
  ++made_;
  // made_ already counts this state, so callers arriving during the build can't push the total
  // past workers_.
  lock.unlock();
  auto fresh = std::make_unique<QueryState>(data_.gs, data_.ks, data_.attr_truss);
  allocate_per_run(*fresh);
  qs = fresh.get();
  lock.lock();
  all_.push_back(std::move(fresh));
  return Admit::kGranted;
}

void StatePool::release(QueryState* qs) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    free_.push_back(qs);
  }
  freed_.notify_one();
}

void StatePool::stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopped_ = true;
  }
  freed_.notify_all();
}

size_t StatePool::busy() const {
  std::lock_guard<std::mutex> lock(mu_);
  // A state still being built counts as busy.
  return made_ - free_.size();
}

size_t StatePool::waiting() const {
  std::lock_guard<std::mutex> lock(mu_);
  return waiting_;
}

}  // namespace tk

/*
 * A single thread sleeps until the earliest armed deadline and then sets that entry's flag. arm
 * and disarm change two maps together under mu_: armed_ is ordered by time, then ticket, so its
 * first entry is due next, and when_ finds the time for a ticket. arm wakes the thread because the
 * new deadline may come before the one it waits for.
 */
#include "service/deadline_watch.hpp"

namespace tk {

DeadlineWatch::DeadlineWatch() : watcher_(&DeadlineWatch::watch, this) {}

DeadlineWatch::~DeadlineWatch() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    done_ = true;
  }
  changed_.notify_all();
  watcher_.join();
}

uint64_t DeadlineWatch::arm(Clock::time_point when, std::atomic<bool>* flag) {
  uint64_t ticket;
  if (when <= Clock::now()) flag->store(true, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> lock(mu_);
    ticket = next_++;
    armed_.emplace(std::make_pair(when, ticket), flag);
    when_.emplace(ticket, when);
  }
  changed_.notify_all();
  return ticket;
}

void DeadlineWatch::disarm(uint64_t ticket) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = when_.find(ticket);
  if (it == when_.end()) return;
  armed_.erase(std::make_pair(it->second, ticket));
  when_.erase(it);
}

void DeadlineWatch::watch() {
  std::unique_lock<std::mutex> lock(mu_);
  while (!done_) {
    if (armed_.empty()) {
      changed_.wait(lock);
      continue;
    }
    const auto first = armed_.begin();
    // A copy: the wait gives the lock away, and a disarm may free the entry meanwhile.
    const Clock::time_point next = first->first.first;
    if (Clock::now() < next) {
      changed_.wait_until(lock, next);
      continue;
    }
    // Stored while mu_ is held, so once disarm has returned this thread no longer writes through
    // the pointer.
    first->second->store(true, std::memory_order_relaxed);
    when_.erase(first->first.second);
    armed_.erase(first);
  }
}

}  // namespace tk

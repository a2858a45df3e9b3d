// Raises a request's cancel flag when its deadline comes: the refinement
// loop checks the flag between steps, so a long answer ends early instead of
// holding its worker.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace tk {

class DeadlineWatch {
 public:
  using Clock = std::chrono::steady_clock;
  DeadlineWatch();
  ~DeadlineWatch();
  DeadlineWatch(const DeadlineWatch&) = delete;
  DeadlineWatch& operator=(const DeadlineWatch&) = delete;

  // Sets *flag at `when` unless disarmed first; returns the ticket.
  uint64_t arm(Clock::time_point when, std::atomic<bool>* flag);
  void disarm(uint64_t ticket);

 private:
  void watch();
  std::mutex mu_;
  std::condition_variable changed_;
  std::map<std::pair<Clock::time_point, uint64_t>, std::atomic<bool>*> armed_;
  std::map<uint64_t, Clock::time_point> when_;
  uint64_t next_ = 0;
  bool done_ = false;
  std::thread watcher_;
};

}  // namespace tk

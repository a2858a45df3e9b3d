// One query working state per worker: a request borrows a state for the
// whole of its answer, so no two answers ever share mutable tables.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "community/query_state.hpp"
#include "service/serve_data.hpp"

namespace tk {

class StatePool {
 public:
  using Clock = std::chrono::steady_clock;
  // At most `workers` states, made when first needed (each holds tables
  // sized by the graph); at most `queue` requests wait for one.
  StatePool(ServeData& data, size_t workers, size_t queue) : data_(data), workers_(workers), queue_(queue) {}

  enum class Admit { kGranted, kQueueFull, kDeadline, kStopping };
  // Borrows a state, waiting for one until `deadline`.
  Admit acquire(Clock::time_point deadline, QueryState*& qs);
  void release(QueryState* qs);
  // Every later and every waiting acquire is refused.
  void stop();

  size_t busy() const;
  size_t waiting() const;
  size_t workers() const { return workers_; }

 private:
  ServeData& data_;
  const size_t workers_, queue_;
  mutable std::mutex mu_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<QueryState>> all_;
  std::vector<QueryState*> free_;
  size_t made_ = 0, waiting_ = 0;
  bool stopped_ = false;
};

// A borrowed state, given back when the lease ends.
struct StateLease {
  StatePool& pool;
  QueryState* qs;
  ~StateLease() { pool.release(qs); }
};

}  // namespace tk

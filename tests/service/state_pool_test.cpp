// Admission of requests to the workers' states, and the deadline flags.
#include <gtest/gtest.h>

#include <thread>

#include "service/deadline_watch.hpp"
#include "service/state_pool.hpp"

namespace tk {
namespace {

using Admit = StatePool::Admit;

TEST(StatePool, AdmitsWorkersThenQueueThenRefuses) {
  ServeData data;
  StatePool pool(data, 1, 1);
  const auto later = StatePool::Clock::now() + std::chrono::hours(1);
  QueryState* a = nullptr;
  ASSERT_EQ(pool.acquire(later, a), Admit::kGranted);
  EXPECT_EQ(pool.busy(), 1u);
  // One request may wait; it gets the state given back.
  QueryState* b = nullptr;
  std::thread waiter([&] { EXPECT_EQ(pool.acquire(later, b), Admit::kGranted); });
  while (pool.waiting() == 0) std::this_thread::yield();
  // The queue is full now.
  QueryState* c = nullptr;
  EXPECT_EQ(pool.acquire(later, c), Admit::kQueueFull);
  pool.release(a);
  waiter.join();
  EXPECT_EQ(b, a);
  // A wait that outlasts its deadline ends without a state.
  EXPECT_EQ(pool.acquire(StatePool::Clock::now(), c), Admit::kDeadline);
  // Stopping refuses the waiting and every later request.
  std::thread stopped([&] { EXPECT_EQ(pool.acquire(later, c), Admit::kStopping); });
  while (pool.waiting() == 0) std::this_thread::yield();
  pool.stop();
  stopped.join();
  pool.release(b);
  EXPECT_EQ(pool.acquire(later, c), Admit::kStopping);
}

TEST(StatePool, EachWorkerHasItsOwnState) {
  ServeData data;
  StatePool pool(data, 3, 0);
  const auto later = StatePool::Clock::now() + std::chrono::hours(1);
  QueryState *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
  ASSERT_EQ(pool.acquire(later, a), Admit::kGranted);
  ASSERT_EQ(pool.acquire(later, b), Admit::kGranted);
  ASSERT_EQ(pool.acquire(later, c), Admit::kGranted);
  EXPECT_TRUE(a != b && b != c && a != c);
  EXPECT_EQ(pool.acquire(later, d), Admit::kQueueFull);
}

TEST(DeadlineWatch, RaisesOnlyTheFlagsThatAreDue) {
  DeadlineWatch watch;
  std::atomic<bool> due{false}, later{false}, disarmed{false};
  const auto now = DeadlineWatch::Clock::now();
  watch.arm(now + std::chrono::hours(1), &later);
  const uint64_t t = watch.arm(now + std::chrono::hours(1), &disarmed);
  watch.disarm(t);
  watch.arm(now, &due);
  while (!due.load()) std::this_thread::yield();
  EXPECT_FALSE(later.load());
  EXPECT_FALSE(disarmed.load());
}

TEST(DeadlineWatch, ADeadlineDisarmedWhileWatchedIsForgotten) {
  // The watcher waits for the earliest deadline; disarming it and arming
  // another wakes the watcher after the entry it waited for is gone.
  DeadlineWatch watch;
  std::atomic<bool> first{false}, second{false};
  const uint64_t t = watch.arm(DeadlineWatch::Clock::now() + std::chrono::hours(1), &first);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  watch.disarm(t);
  watch.arm(DeadlineWatch::Clock::now() + std::chrono::milliseconds(5), &second);
  while (!second.load()) std::this_thread::yield();
  EXPECT_FALSE(first.load());
}

}  // namespace
}  // namespace tk

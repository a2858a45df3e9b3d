// The clock of a query's timers: processor microseconds of the calling
// thread, so that a query answered beside others (the service's workers)
// counts its own time only. On one thread it is the process's clock().
#pragma once

#include <time.h>

namespace tk {

inline long query_clock() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<long>(t.tv_sec) * 1000000L + static_cast<long>(t.tv_nsec / 1000);
}

}  // namespace tk

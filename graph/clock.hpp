// Processor time as every program and the statistics file report it.
#pragma once

namespace tk {

// Seconds between two processor-time readings in microsecond ticks: those
// of std::clock() (a whole process) and of query_clock() (one query's
// thread).
inline double clock_seconds(long from, long to) { return static_cast<double>(to - from) / 1000000.0; }

}  // namespace tk

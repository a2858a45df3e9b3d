// What the programs and tools share around their steps: the command line,
// reporting a failure, and processor time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "graph/clock.hpp"
#include "graph/options.hpp"
#include "graph/textio.hpp"

namespace tk {

// Handles --help and --version (exit 0) and a wrong command line: an unknown
// option, a bad option value, too few or too many positional arguments
// (usage on standard error, exit 2). Returns the positional arguments and
// the options of info's table.
Args parse_command_line(const ProgramInfo& info, int argc, char** argv);

// A command line that the table cannot judge alone is wrong (two options
// that exclude each other, a bad MODE): the usage and `what` on standard
// error, exit 2.
[[noreturn]] void usage_error(const ProgramInfo& info, const std::string& what);

// Prints "<program>: <message>" on standard error and exits with status 1.
[[noreturn]] void fail(const ProgramInfo& info, const Status& st);
inline void check(const ProgramInfo& info, const Status& st) {
  if (!st.ok()) fail(info, st);
}

// Processor seconds since `t0`, from clock() ticks.
inline double seconds_since(std::clock_t t0) { return clock_seconds(t0, std::clock()); }

// "Running Time=%.3lf s"-style text of a number of seconds.
std::string seconds_text(double s);

// The option that turns every progress line off.
inline constexpr Option kQuietOption{.kind = Option::kFlag,
                                     .name = "quiet",
                                     .help = "no progress lines (shown only on a terminal, for steps over two seconds)"};

// Where and when progress lines appear: fd -1 is nowhere.
struct ProgressView {
  int fd = -1;
  std::chrono::milliseconds first{2000};  // a step shorter than this shows nothing
  std::chrono::milliseconds every{1000};  // the line is rewritten this often
  std::chrono::milliseconds slow{5000};   // an item running longer shows its own time
};

// Standard error when it is a terminal and the command line has no --quiet
// (of a table that offers it); else nowhere. Scripted runs print nothing,
// and standard output is never touched.
ProgressView progress_view(const Args& args);

// What a step counts, for steps made of items (the queries of attr_query).
struct ProgressItems {
  int64_t total = -1;  // -1: the step is not counted
  const char* plural = "";  // "queries"
  const char* one = "";     // "query"
};

// The text of a progress line (without the carriage return):
//   "<program>: <phase>... <seconds> s"
//   "<program>: <phase>... <done> of <total> <plural>, <seconds> s"
//   "... (<one> <done+1>: <item seconds> s)" once an item runs longer than view.slow
// and when finished "... done in <seconds with a tenth> s". item_seconds < 0: not shown.
std::string progress_line(const char* program, const char* phase, const ProgressItems& items, int64_t done,
                          double seconds, double item_seconds, bool finished);

// Progress of one step of a program, for people watching a terminal: when
// the view has a place and the step runs longer than view.first, a line is
// kept up to date there and finished with the step.
class Progress {
 public:
  Progress(const ProgramInfo& info, const char* phase, const ProgressView& view, ProgressItems items = {});
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // One more item is done; the next one's clock starts. Safe from any thread.
  void item_done();

 private:
  using Clock = std::chrono::steady_clock;
  void watch();
  std::string line(Clock::time_point now, bool finished);
  const ProgramInfo& info_;
  const char* phase_;
  ProgressView view_;
  ProgressItems items_;
  Clock::time_point start_, item_start_;
  int64_t done_items_ = 0;
  size_t shown_width_ = 0;
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread watcher_;
};

// Runs one step of a program under a progress line and returns its Status
// unchecked, for a program that prints what a load found before it reports
// the load's failure. `f` returns a Status.
template <class F>
Status attempt(const Args& args, const char* phase, F&& f) {
  Progress p(*args.info, phase, progress_view(args));
  return f();
}

// Runs one step of a program under a progress line, then ends the program
// with status 1 when the step failed.
template <class F>
void step(const Args& args, const char* phase, F&& f) {
  check(*args.info, attempt(args, phase, std::forward<F>(f)));
}

}  // namespace tk

// What the programs and tools share around their steps: the command line,
// reporting a failure, and processor time.
#pragma once

#include <condition_variable>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
inline double seconds_since(std::clock_t t0) {
  return static_cast<double>(std::clock() - t0) / 1000000.0;
}

// "Running Time=%.3lf s"-style text of a number of seconds.
std::string seconds_text(double s);

// Progress of one phase of a program, for people watching a terminal: when
// standard error is a terminal and the phase runs longer than about two
// seconds, a line "<program>: <phase>... <seconds> s" is kept up to date on
// standard error, and finished with the phase. Scripted runs (standard error
// not a terminal) print nothing, and standard output is never touched.
class Progress {
 public:
  Progress(const ProgramInfo& info, const char* phase);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

 private:
  void watch();
  const ProgramInfo& info_;
  const char* phase_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  bool shown_ = false;
  std::thread watcher_;
};

// Runs one step of a program under a progress line and returns its Status
// unchecked, for a program that prints what a load found before it reports
// the load's failure. `f` returns a Status.
template <class F>
Status attempt(const ProgramInfo& info, const char* phase, F&& f) {
  Progress p(info, phase);
  return f();
}

// Runs one step of a program under a progress line, then ends the program
// with status 1 when the step failed.
template <class F>
void step(const ProgramInfo& info, const char* phase, F&& f) {
  check(info, attempt(info, phase, std::forward<F>(f)));
}

}  // namespace tk

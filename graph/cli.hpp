// What the three programs share around their steps: the command line,
// reporting a failure, and processor time.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "graph/textio.hpp"

namespace tk {

struct ProgramInfo {
  const char* name;
  const char* args;   // e.g. "EDGELIST INDEX"
  const char* help;   // the rest of --help: arguments and file formats
  int nargs;          // positional arguments required
};

// Handles --help and --version (exit 0) and a wrong argument count (usage on
// standard error, exit 2). Returns the positional arguments.
std::vector<std::string> parse_command_line(const ProgramInfo& info, int argc, char** argv);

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

}  // namespace tk

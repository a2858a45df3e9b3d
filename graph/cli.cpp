#include "graph/cli.hpp"

#include <malloc.h>
#include <unistd.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef TK_VERSION
#define TK_VERSION "0.1.0"
#endif

namespace tk {

Args parse_command_line(const ProgramInfo& info, int argc, char** argv) {
  // Large tables are allocated and released in phases; a fixed mmap threshold
  // returns each released table to the system at once instead of letting the
  // heap keep it, so the peak is the largest phase, not the sum.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  Args args;
  const ParseOutcome r = parse_options(info, argc, argv, args);
  switch (r.kind) {
    case ParseOutcome::kRun:
      return args;
    case ParseOutcome::kHelp:
      std::fputs(help_text(info).c_str(), stdout);
      break;
    case ParseOutcome::kVersion:
      std::printf("%s %s\n", info.name, TK_VERSION);
      break;
    case ParseOutcome::kUsage:
      usage_error(info, r.message);
  }
  std::exit(exit_status(r.kind));
}

void usage_error(const ProgramInfo& info, const std::string& what) {
  std::fflush(stdout);
  std::fputs(usage_text(info, what).c_str(), stderr);
  std::exit(2);
}

void fail(const ProgramInfo& info, const Status& st) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", info.name, st.error.c_str());
  std::exit(1);
}

std::string seconds_text(double s) { return format_fixed(s, 3); }

Progress::Progress(const ProgramInfo& info, const char* phase) : info_(info), phase_(phase) {
  if (::isatty(2)) watcher_ = std::thread(&Progress::watch, this);
}

Progress::~Progress() {
  if (!watcher_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    done_ = true;
  }
  cv_.notify_all();
  watcher_.join();
}

void Progress::watch() {
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  std::unique_lock<std::mutex> lock(mu_);
  if (cv_.wait_for(lock, std::chrono::seconds(2), [&] { return done_; })) return;
  for (;;) {
    double s = std::chrono::duration<double>(clock::now() - start).count();
    std::fprintf(stderr, "\r%s: %s... %.0f s", info_.name, phase_, s);
    std::fflush(stderr);
    shown_ = true;
    if (cv_.wait_for(lock, std::chrono::seconds(1), [&] { return done_; })) break;
  }
  double s = std::chrono::duration<double>(clock::now() - start).count();
  std::fprintf(stderr, "\r%s: %s... done in %.1f s\n", info_.name, phase_, s);
}

}  // namespace tk

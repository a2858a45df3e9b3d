/*
 * Turns a command line into Args or an exit, ends the program on failures, and keeps a progress
 * line up to date. A Progress with a descriptor starts a watcher thread, which sleeps on cv_,
 * builds its text through line() and progress_line(), and writes it. item_done() and the
 * destructor reach that thread through fields guarded by mu_.
 */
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
  // Output still buffered goes out first, so it precedes the message where both streams share a
  // terminal.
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

ProgressView progress_view(const Args& args) {
  ProgressView view;
  const bool quiet = args.has("quiet") && args.flag("quiet");
  if (!quiet && ::isatty(2)) view.fd = 2;
  return view;
}

std::string progress_line(const char* program, const char* phase, const ProgressItems& items, int64_t done,
                          double seconds, double item_seconds, bool finished) {
  std::string s = std::string(program) + ": " + phase + "... ";
  if (items.total >= 0)
    s += std::to_string(done) + " of " + std::to_string(items.total) + " " + items.plural + ", ";
  if (finished) return s + "done in " + format_fixed(seconds, 1) + " s";
  s += format_fixed(seconds, 0) + " s";
  // With 3 of 10 queries done after 12 s, the running one at 6 s gives "3 of 10 queries, 12 s
  // (query 4: 6 s)".
  if (item_seconds >= 0)
    s += std::string(" (") + items.one + " " + std::to_string(done + 1) + ": " + format_fixed(item_seconds, 0) + " s)";
  return s;
}

Progress::Progress(const ProgramInfo& info, const char* phase, const ProgressView& view, ProgressItems items)
    : info_(info), phase_(phase), view_(view), items_(items), start_(Clock::now()), item_start_(start_) {
  // Without a descriptor no thread starts, and item_done() and the destructor see that from
  // joinable().
  if (view_.fd >= 0) watcher_ = std::thread(&Progress::watch, this);
}

Progress::~Progress() {
  if (!watcher_.joinable()) return;
  {
    // Setting done_ under the lock keeps the watcher from missing the wake-up between testing it
    // and going to sleep.
    std::lock_guard<std::mutex> lock(mu_);
    done_ = true;
  }
  cv_.notify_all();
  watcher_.join();
}

void Progress::item_done() {
  if (!watcher_.joinable()) return;
  std::lock_guard<std::mutex> lock(mu_);
  ++done_items_;
  // Items may finish on several threads, so this clock measures the time since the latest
  // completion.
  item_start_ = Clock::now();
}

// Called with mu_ held. A shorter line than the last one is padded with
// blanks, so nothing of the last one stays visible.
std::string Progress::line(Clock::time_point now, bool finished) {
  auto secs = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  // Testing done_items_ against the total avoids naming an item past the last, such as query 11 of
  // 10.
  const bool slow = items_.total >= 0 && !finished && done_items_ < items_.total && now - item_start_ >= view_.slow;
  std::string text = progress_line(info_.name, phase_, items_, done_items_, secs(now - start_),
                                   slow ? secs(now - item_start_) : -1.0, finished);
  const size_t width = text.size();
  if (width < shown_width_) text.append(shown_width_ - width, ' ');
  // Keeps the width before padding: after 40 characters, a text of 37 gets 3 blanks and leaves 37
  // here.
  shown_width_ = width;
  return "\r" + text + (finished ? "\n" : "");
}

void Progress::watch() {
  std::unique_lock<std::mutex> lock(mu_);
  // True means the step ended within view_.first: nothing was shown, so no closing line is due.
  if (cv_.wait_for(lock, view_.first, [&] { return done_; })) return;
  for (;;) {
    const std::string text = line(Clock::now(), false);
    (void)!::write(view_.fd, text.data(), text.size());
    // The wait releases mu_, letting item_done() in; a timeout returns false and the line is
    // rewritten.
    if (cv_.wait_for(lock, view_.every, [&] { return done_; })) break;
  }
  const std::string text = line(Clock::now(), true);
  (void)!::write(view_.fd, text.data(), text.size());
}

}  // namespace tk

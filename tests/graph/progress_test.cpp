// Progress lines: their text, when they are shown, and the counted form
// that attr_query keeps while it answers.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "graph/cli.hpp"

namespace tk {
namespace {

TEST(ProgressLine, Texts) {
  const ProgressItems none;
  const ProgressItems queries{12, "queries", "query"};
  struct Case {
    const ProgressItems* items;
    int64_t done;
    double seconds, item_seconds;
    bool finished;
    const char* text;
  } cases[] = {
      {&none, 0, 2.4, -1, false, "p: reading... 2 s"},
      {&none, 0, 12.34, -1, true, "p: reading... done in 12.3 s"},
      {&queries, 3, 41.2, -1, false, "p: reading... 3 of 12 queries, 41 s"},
      {&queries, 3, 41.2, 7.4, false, "p: reading... 3 of 12 queries, 41 s (query 4: 7 s)"},
      {&queries, 12, 60.04, -1, true, "p: reading... 12 of 12 queries, done in 60.0 s"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(progress_line("p", "reading", *c.items, c.done, c.seconds, c.item_seconds, c.finished), c.text);
}

const Option kQuiet[] = {kQuietOption};
const ProgramInfo kWithQuiet{"prog", "A", "", 1, kQuiet};
const ProgramInfo kWithout{"other", "A", "", 1};

Args parsed(const ProgramInfo& info, std::vector<const char*> argv) {
  argv.insert(argv.begin(), info.name);
  Args args;
  EXPECT_EQ(parse_options(info, static_cast<int>(argv.size()), argv.data(), args).kind, ParseOutcome::kRun);
  return args;
}

// Standard error replaced by a terminal or a pipe for the life of the value.
struct StderrAs {
  int saved = ::dup(2), other = -1;
  explicit StderrAs(bool terminal) {
    int fds[2];
    if (terminal) {
      EXPECT_EQ(::openpty(&fds[0], &fds[1], nullptr, nullptr, nullptr), 0);
    } else {
      EXPECT_EQ(::pipe(fds), 0);
    }
    ::dup2(fds[1], 2);
    ::close(fds[1]);
    other = fds[0];
  }
  ~StderrAs() {
    ::dup2(saved, 2);
    ::close(saved);
    ::close(other);
  }
};

TEST(ProgressView, OnlyOnATerminalAndNotWithQuiet) {
  {
    StderrAs terminal(true);
    EXPECT_EQ(progress_view(parsed(kWithQuiet, {"a"})).fd, 2);
    EXPECT_EQ(progress_view(parsed(kWithQuiet, {"--quiet", "a"})).fd, -1);
    EXPECT_EQ(progress_view(parsed(kWithout, {"a"})).fd, 2);
  }
  StderrAs pipe(false);
  EXPECT_EQ(progress_view(parsed(kWithQuiet, {"a"})).fd, -1);
}

// What the pipe holds now, after at least one write.
std::string read_some(int fd) {
  char buf[512];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

TEST(Progress, CountedLinesOnTheirView) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ProgressView view;
  view.fd = fds[1];
  view.first = std::chrono::milliseconds(0);   // at once
  view.every = std::chrono::milliseconds(3600000);  // no second line before the end
  {
    Progress p(kWithQuiet, "counting", view, {3, "things", "thing"});
    EXPECT_EQ(read_some(fds[0]), "\rprog: counting... 0 of 3 things, 0 s");
    for (int i = 0; i < 3; ++i) p.item_done();
  }
  ::close(fds[1]);
  std::string rest;
  for (std::string part; !(part = read_some(fds[0])).empty();) rest += part;
  ::close(fds[0]);
  // Padded to the width of the line it replaces.
  const std::string head = "\rprog: counting... 3 of 3 things, done in ";
  ASSERT_EQ(rest.rfind(head, 0), 0u) << rest;
  EXPECT_EQ(rest.substr(rest.size() - 3), " s\n") << rest;

  // Nothing at all without a view, or for a step shorter than view.first.
  ASSERT_EQ(::pipe(fds), 0);
  view.fd = fds[1];
  view.first = std::chrono::milliseconds(3600000);
  { Progress p(kWithQuiet, "counting", view, {3, "things", "thing"}); }
  { Progress p(kWithQuiet, "counting", ProgressView{}); }
  ::close(fds[1]);
  EXPECT_EQ(read_some(fds[0]), "");
  ::close(fds[0]);
}

}  // namespace
}  // namespace tk

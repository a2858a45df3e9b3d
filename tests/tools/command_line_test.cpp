// Every tool speaks the one command-line dialect: a usage error is exit 2
// with the usage line on standard error and nothing on standard output,
// whatever the tool.
#include <gtest/gtest.h>

#include "test_support.hpp"

namespace tk::test {
namespace {

// Each name serves both as the program to run and as the name its help and version texts must
// begin with, so a new tool is covered by adding it here.
const char* const kTools[] = {"gen_graph", "gen_keywords", "gen_queries", "gen_planted", "evaluate", "community_dot"};

TEST(ToolCommandLines, HelpAndVersion) {
  for (const char* tool : kTools) {
    RunResult r = run_program(tool, {"--help"});
    EXPECT_EQ(r.status, 0) << tool;
    // rfind with position 0 can match only at the start, which makes this a prefix test. The space
    // after the name keeps a longer name with the same beginning from passing.
    EXPECT_EQ(r.out.rfind(std::string("usage: ") + tool + " ", 0), 0u) << tool << ": " << r.out;
    EXPECT_NE(r.out.find("\nOptions:\n"), std::string::npos) << tool;
    r = run_program(tool, {"--version"});
    EXPECT_EQ(r.status, 0) << tool;
    EXPECT_EQ(r.out.rfind(std::string(tool) + " ", 0), 0u) << tool;
  }
}

TEST(ToolCommandLines, UsageErrors) {
  TempDir dir;
  const std::string f = dir.file("missing");  // never read: the command line is refused first
  // `message` is a part of standard error, not the whole of it. An empty one is found in any text,
  // so such a row checks just the exit status, the empty standard output and the usage line.
  struct Case {
    const char* tool;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"gen_graph", {"rmat", "--bogus"}, "unknown option '--bogus'"},
      {"gen_graph", {"rmat", "extra"}, "unexpected argument 'extra'"},
      {"gen_graph", {"rmat", "--n", "5"}, "option --n does not apply to rmat"},
      {"gen_graph", {"grid"}, "unknown mode 'grid'"},
      {"gen_graph", {"clustered", "--p-in", "2"}, "--p-in 2 is out of range 0..1"},
      {"gen_keywords", {}, "missing argument N"},
      {"gen_keywords", {"10", "--exponent", "0.7"}, "--exponent must be a multiple of 0.5"},
      {"gen_keywords", {"10", "--graph", f}, "unexpected argument '10' beside --graph"},
      {"gen_queries", {"--keywords", f}, "give one of --index and --graph"},
      {"gen_queries", {"--index", f, "--keywords", f, "--count", "-1"}, "--count -1 is out of range"},
      {"gen_planted", {"--bogus"}, "unknown option '--bogus'"},
      {"gen_planted", {"--size", "3"}, "--out DIR is required"},
      {"gen_planted", {"--out", f, "x"}, "unexpected argument 'x'"},
      {"evaluate", {f, f, f, f}, ""},
      {"evaluate", {"--bogus", f, f, f, f, f}, "unknown option '--bogus'"},
      {"community_dot", {f, f, f, f, "1"}, ""},
      {"community_dot", {f, f, f, f, "1", f, f}, "unexpected argument"},
      {"community_dot", {"--engine", f, f, f, f, "1", f}, ""},  // --engine took the first file
  };
  for (const Case& c : cases) {
    // The whole command line labels each failure, because many rows share a tool and its name
    // alone would not tell them apart.
    std::string what = c.tool;
    for (const std::string& a : c.args) what += " " + a;
    const RunResult r = run_program(c.tool, c.args);
    // Checks go on after a failure, so one run reports every row that is wrong; standard error is
    // printed along with the status to show which complaint the tool made instead.
    EXPECT_EQ(r.status, 2) << what << "\n" << r.err;
    EXPECT_EQ(r.out, "") << what;
    EXPECT_EQ(r.err.rfind(std::string("usage: ") + c.tool + " ", 0), 0u) << what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << what << "\n" << r.err;
  }
}

}  // namespace
}  // namespace tk::test

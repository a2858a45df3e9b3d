// The programs refuse what they would otherwise ignore or misread: extra
// arguments, unknown options and a bad METHOD are usage errors (exit 2,
// the usage line first) before any file is touched.
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.hpp"

namespace tk::test {
namespace {

// Each row is one faulty command line, run as its own process and held to the same checks.
TEST(ProgramCommandLines, ExtraArgumentsAndUnknownOptions) {
  TempDir dir;
  write_text(dir.file("edges"), "0 1\n1 2\n0 2\n");
  // The edge list stands in for every input, even where an index is expected. Its content does not
  // matter, since these runs must end before reading it. All outputs go to one path, so a single
  // existence check covers them.
  const std::string e = dir.file("edges"), out = dir.file("out");
  // Where an unknown option carries a value, the message names the option alone: "--bogus=1" is
  // reported as '--bogus'. A known option takes the next argument as its value even if that starts
  // with a dash, so "--threads -3" is out of range and not an unknown option. An empty value, as
  // in "--threads=", is not an integer.
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"struct_index", {e, out, "extra"}, "unexpected argument 'extra'"},
      {"struct_index", {"--bogus", e, out}, "unknown option '--bogus'"},
      {"struct_index", {e, "-x", out}, "unknown option '-x'"},
      {"struct_index", {e, out, "--bogus=1"}, "unknown option '--bogus'"},
      {"attr_index", {e, e, out, "extra"}, "unexpected argument 'extra'"},
      {"attr_index", {e, e, out, "--fast"}, "unknown option '--fast'"},
      {"attr_index", {"-v", e, e, out}, "unknown option '-v'"},
      {"attr_query", {e, e, e, out, "bulk", out, e, "extra"}, "unexpected argument 'extra'"},
      {"attr_query", {e, e, e, out, "bulk", out, e, "--no-such-option=2"}, "unknown option '--no-such-option'"},
      {"attr_query", {e, e, "--fast", e, out, "bulk", out, e}, "unknown option '--fast'"},
      {"attr_query", {e, e, e, out, "fastest", out, e}, "unknown METHOD 'fastest'"},
      {"attr_query", {e, e, e, out, "basic", out, e, "--basic-k", "1"}, "--basic-k 1 is out of range 2.."},
      {"attr_query", {e, e, e, out, "basic", out, e, "--basic-distance=-1"}, "--basic-distance -1 is out of range 0.."},
      {"attr_query", {e, e, e, out, "bulk", out, e, "--max-seed-size", "0"}, "--max-seed-size 0 is out of range 1.."},
      {"attr_query", {e, e, e, out, "bulk", out, e, "--max-seed-size", "many"}, "--max-seed-size expects an integer"},
      {"attr_serve", {e, e, e, "extra"}, "unexpected argument 'extra'"},
      {"attr_serve", {"--bogus", e, e, e}, "unknown option '--bogus'"},
      {"attr_serve", {e, e, "-p", e}, "unknown option '-p'"},
      // The worker threads: a positive integer, before or after the arguments.
      {"struct_index", {"--threads", "0", e, out}, "--threads 0 is out of range 1.."},
      {"struct_index", {e, out, "--threads=two"}, "--threads expects an integer"},
      {"attr_index", {e, e, out, "--threads", "-3"}, "--threads -3 is out of range 1.."},
      {"attr_index", {"--threads=", e, e, out}, "--threads expects an integer"},
      {"attr_query", {e, e, e, out, "bulk", out, e, "--threads", "0"}, "--threads 0 is out of range 1.."},
      {"attr_query", {"--threads", "1.5", e, e, e, out, "bulk", out, e}, "--threads expects an integer"},
      {"attr_serve", {e, e, e, "--threads", "0"}, "--threads 0 is out of range 1.."},
  };
  for (const Case& c : cases) {
    // The service is built only where its HTTP library is installed.
    if (!std::filesystem::exists(std::string(TK_BIN_DIR) + "/" + c.program)) continue;
    // The command as typed, for the failure messages; without it a failing row could not be told
    // from the others.
    std::string what = c.program;
    for (const std::string& a : c.args) what += " " + a;
    const RunResult r = run_program(c.program, c.args);
    EXPECT_EQ(r.status, 2) << what << "\n" << r.err;
    // Usage errors go to standard error only, so a script reading standard output sees nothing.
    EXPECT_EQ(r.out, "") << what;
    // A result of 0 from rfind means the text stands at the very start: the usage line comes
    // before the message that explains the error.
    EXPECT_EQ(r.err.rfind(std::string("usage: ") + c.program + " ", 0), 0u) << what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << what << "\n" << r.err;
    // The path is shared by all rows and not removed between them, so a file written by one row
    // makes the later ones fail too. The first failing row is the one to look at.
    EXPECT_FALSE(std::filesystem::exists(out)) << what;
  }
}

// --quiet is accepted anywhere by every program, listed by --help, and
// changes no output (progress lines appear only on a terminal anyway).
TEST(ProgramCommandLines, QuietChangesNoOutput) {
  // Two triangles on edge 1-2, with keyword 5 on vertices 0, 1 and 2: a small graph that takes all
  // three batch programs through to a result.
  TempDir dir;
  write_text(dir.file("edges"), "0 1\n1 2\n0 2\n2 3\n1 3\n");
  write_text(dir.file("keywords"), "3\n0 1 5\n1 1 5\n2 1 5\n");
  write_text(dir.file("queries"), "1\n1 1\n0\n5\n");
  // The help text is checked for the service as well, but the runs below leave it out.
  for (const char* program : {"struct_index", "attr_index", "attr_query", "attr_serve"}) {
    if (!std::filesystem::exists(std::string(TK_BIN_DIR) + "/" + program)) continue;
    const RunResult help = run_program(program, {"--help"});
    EXPECT_NE(help.out.find("--quiet"), std::string::npos) << program;
    EXPECT_NE(help.out.find("--threads N"), std::string::npos) << program;
  }
  // The first pass runs without the option and the second with it. The suffix keeps their files
  // apart: "idx" and "idx.q".
  for (const char* suffix : {"", ".q"}) {
    const std::string s = suffix;
    // Takes its own copy of the arguments and puts --quiet after the first, so {edges, idx}
    // becomes {edges, --quiet, idx}. The option thus stands between positional arguments, which
    // tests that it is accepted there. The list must hold at least one argument.
    auto with = [&](std::vector<std::string> args) {
      if (!s.empty()) args.insert(args.begin() + 1, "--quiet");
      return args;
    };
    // The second pass builds on its own indexes, so a difference made by --quiet in an early
    // program would also carry through to the later ones.
    const std::string idx = dir.file("idx" + s), aidx = dir.file("aidx" + s);
    ASSERT_EQ(run_program("struct_index", with({dir.file("edges"), idx})).status, 0);
    ASSERT_EQ(run_program("attr_index", with({idx, dir.file("keywords"), aidx})).status, 0);
    const RunResult r = run_program("attr_query", with({idx, dir.file("keywords"), dir.file("queries"),
                                                        dir.file("stats" + s), "bulk", dir.file("comm" + s), aidx}));
    ASSERT_EQ(r.status, 0) << r.err;
    // Holds for both passes: with its output captured, a plain run prints no progress lines
    // either.
    EXPECT_EQ(r.err, "");
  }
  // The statistics files are left out because they contain running times, which differ between any
  // two runs.
  for (const char* f : {"idx", "aidx", "comm"}) EXPECT_EQ(read_text(dir.file(f)), read_text(dir.file(std::string(f) + ".q"))) << f;
}

}  // namespace
}  // namespace tk::test

// The programs refuse what they would otherwise ignore or misread: extra
// arguments, unknown options and a bad METHOD are usage errors (exit 2,
// the usage line first) before any file is touched.
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.hpp"

namespace tk::test {
namespace {

TEST(ProgramCommandLines, ExtraArgumentsAndUnknownOptions) {
  TempDir dir;
  write_text(dir.file("edges"), "0 1\n1 2\n0 2\n");
  const std::string e = dir.file("edges"), out = dir.file("out");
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
  };
  for (const Case& c : cases) {
    std::string what = c.program;
    for (const std::string& a : c.args) what += " " + a;
    const RunResult r = run_program(c.program, c.args);
    EXPECT_EQ(r.status, 2) << what << "\n" << r.err;
    EXPECT_EQ(r.out, "") << what;
    EXPECT_EQ(r.err.rfind(std::string("usage: ") + c.program + " ", 0), 0u) << what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << what << "\n" << r.err;
    EXPECT_FALSE(std::filesystem::exists(out)) << what;
  }
}

}  // namespace
}  // namespace tk::test

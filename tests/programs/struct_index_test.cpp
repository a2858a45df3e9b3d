/*
 * Runs struct_index on small edge lists in a temporary directory and compares its exit status,
 * console text and index file with literal expected values.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.hpp"

namespace tk::test {
namespace {

TEST(StructIndexProgram, WritesTheIndexAndTheTwoLines) {
  TempDir dir;
  // The self-loop (2 2) and the reversed repeat (1 0) do not reach the index: four edges remain,
  // each listed from both ends, which gives the 8 in the header. The triangle's edges carry 3, and
  // the edge 2-3, in no triangle, carries 2.
  write_text(dir.file("edges"), "% a comment line\n0 1\n1 2\n0 2\n2 3\n2 2\n1 0\n");
  RunResult r = run_program("struct_index", {dir.file("edges"), dir.file("idx")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(r.out.rfind("Finish: Structure-Index-Construction.\nRunning Time=", 0), 0u) << r.out;
  // The time varies, so only the text around it is compared. The ASSERT above ensures at least
  // three characters, without which size() - 3 would wrap round.
  EXPECT_EQ(r.out.substr(r.out.size() - 3), " s\n");
  EXPECT_EQ(read_text(dir.file("idx")), "3 8 3 1 3\n0\t2 3\t1 3\t-1\n1\t2 3\t0 3\t-1\n2\t1 3\t0 3\t3 2\t-1\n3\t2 2\t-1\n");

  RunResult empty = run_program("struct_index", {"/dev/null", dir.file("empty")});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(read_text(dir.file("empty")), "0 0 0 0 0\n");
}

// A failed run names the problem on standard error, prints nothing of its
// own on standard output, and leaves an older output file as it was.
TEST(StructIndexProgram, BadCommandLinesAndInputs) {
  TempDir dir;
  write_text(dir.file("old"), "keep me\n");
  write_text(dir.file("odd"), "0 1\n1\n");
  write_text(dir.file("word"), "0 1\n1 two\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{}, 2, "usage: struct_index EDGELIST INDEX"},
      {{dir.file("odd")}, 2, "usage:"},
      {{dir.file("missing"), dir.file("old")}, 1, dir.file("missing") + ": cannot open"},
      {{dir.file("odd"), dir.file("old")}, 1, dir.file("odd") + ":2: 1 field: an edge list holds two vertex ids per line"},
      {{dir.file("word"), dir.file("old")}, 1, dir.file("word") + ":2: vertex id expected, found 'two'"},
      {{dir.file("word"), dir.file("no/such/dir/idx")}, 1, ""},
  };
  for (const Case& c : cases) {
    RunResult r = run_program("struct_index", c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    // An empty message is found at position 0, so the last row checks the status, the silent
    // standard output and the old file, but no wording.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_text(dir.file("old")), "keep me\n");
  }
  // An empty edge list is valid input, so the failure here comes from the output path alone.
  RunResult unwritable = run_program("struct_index", {"/dev/null", dir.file("no/such/dir/idx")});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("no/such/dir/idx: cannot create"), std::string::npos) << unwritable.err;
  // Nothing but the two inputs and the untouched old file is left behind.
  size_t files = 0;
  // Each regular file adds 1, so a leftover partial output would raise the count to 4.
  for (auto& f : std::filesystem::directory_iterator(dir.path)) files += f.is_regular_file();
  EXPECT_EQ(files, 3u);
}

TEST(StructIndexProgram, HelpAndVersion) {
  RunResult h = run_program("struct_index", {"--help"});
  EXPECT_EQ(h.status, 0);
  EXPECT_NE(h.out.find("EDGELIST"), std::string::npos);
  RunResult v = run_program("struct_index", {"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("struct_index ", 0), 0u);
}

}  // namespace
}  // namespace tk::test

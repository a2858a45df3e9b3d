// The generators' outputs are data sets that others rebuild from a seed:
// pinned bytes, the same bytes on every run, and the same bytes on standard
// output as in a file.
#include <gtest/gtest.h>

#include "test_support.hpp"
#include "tools/gen_common.hpp"

namespace tk::test {
namespace {

TEST(Generators, PinnedOutputs) {
  // Pinned: data sets made from a seed must stay the same bytes across
  // machines and library versions.
  RunResult r = run_program("gen_graph", {"rmat", "--edges", "6", "--scale", "3", "--seed", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "5 1\n6 3\n1 6\n6 5\n7 5\n4 6\n");
  r = run_program("gen_keywords", {"4", "--per-vertex", "2", "--ids", "6", "--seed", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "4\n0 3 0 1 3\n1 3 0 2 4\n2 3 1 2 4\n3 3 0 2 3\n");
}

TEST(Generators, SameSeedSameBytesOtherSeedOtherBytes) {
  const std::vector<std::vector<std::string>> runs = {
      {"gen_graph", "clustered", "--n", "300", "--raw", "--seed", "9"},
      {"gen_graph", "rmat", "--edges", "2000", "--seed", "9"},
      {"gen_keywords", "300", "--exponent", "1.5", "--seed", "9"},
  };
  for (const auto& run : runs) {
    const std::string tool = run[0];
    std::vector<std::string> args(run.begin() + 1, run.end());
    const RunResult once = run_program(tool, args), twice = run_program(tool, args);
    ASSERT_EQ(once.status, 0) << tool << ": " << once.err;
    EXPECT_FALSE(once.out.empty()) << tool;
    EXPECT_EQ(once.out, twice.out) << tool;
    args.back() = "10";
    EXPECT_NE(once.out, run_program(tool, args).out) << tool;
  }
}

TEST(Generators, FileAndStandardOutputHoldTheSameBytes) {
  TempDir dir;
  ASSERT_EQ(run_program("gen_graph", {"clustered", "--n", "200", "--out", dir.file("g")}).status, 0);
  const RunResult piped = run_program("gen_graph", {"clustered", "--n", "200", "--out", "-"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(read_text(dir.file("g")), piped.out);

  ASSERT_EQ(run_program("struct_index", {dir.file("g"), dir.file("g.idx")}).status, 0);
  ASSERT_EQ(run_program("gen_keywords", {"--graph", dir.file("g"), "--out", dir.file("kw")}).status, 0);
  const std::vector<std::string> queries = {"--index", dir.file("g.idx"), "--keywords", dir.file("kw"), "--count", "20"};
  std::vector<std::string> to_file = queries;
  to_file.insert(to_file.end(), {"--out", dir.file("q")});
  ASSERT_EQ(run_program("gen_queries", to_file).status, 0);
  const RunResult q = run_program("gen_queries", queries);
  ASSERT_EQ(q.status, 0) << q.err;
  EXPECT_EQ(read_text(dir.file("q")), q.out);
  EXPECT_EQ(q.out.rfind("20\n", 0), 0u);
}

TEST(Generators, RandomStreamIsTheSameEverywhere) {
  // splitmix64's published first outputs for seed 1: the tests' random
  // graphs and every generated data set depend on them.
  gen::Rng r(1);
  EXPECT_EQ(r.next(), 0x910a2dec89025cc1ULL);
  EXPECT_EQ(r.next(), 0xbeeb8da1658eec67ULL);
  EXPECT_EQ(gen::threshold53(1.0), uint64_t{1} << 53);
  EXPECT_EQ(gen::threshold53(0.0), 0u);
  EXPECT_EQ(random_graph(12, 0.5, 3), random_graph(12, 0.5, 3));
  EXPECT_EQ(random_graph(10, 1.0, 1).size(), 45u);
  EXPECT_TRUE(random_graph(10, 0.0, 1).empty());
}

}  // namespace
}  // namespace tk::test

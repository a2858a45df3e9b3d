// The three programs at 1, 2 and 7 threads on generated graphs, keyword
// files and queries: every output byte and console line the same as the
// one-thread run's, but for the times.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace tk {
namespace {

const int kThreadCounts[] = {1, 2, 7};

// Text with every time left out: the "Running Time=" console line, the
// fourth field of each statistics line, and the JSON's "seconds".
std::string without_times(const std::string& text) {
  static const std::regex running("Running Time=[0-9.]+ s"), stats_line("^(#\\S+ \\S+ \\S+ )[0-9.]+ ",
                                                                         std::regex::multiline),
      seconds("\"seconds\":[-0-9.e+]+");
  std::string s = std::regex_replace(text, running, "Running Time=T s");
  s = std::regex_replace(s, stats_line, "$1T ");
  return std::regex_replace(s, seconds, "\"seconds\":T");
}

// What a run leaves: exit status, console, and the output files.
std::string run_outputs(const std::string& program, std::vector<std::string> args,
                        const std::vector<std::string>& outputs, int threads) {
  // The option stands after the arguments at 2 threads, before them at 1 and 7.
  const std::vector<std::string> option = {"--threads", std::to_string(threads)};
  args.insert(threads == 2 ? args.end() : args.begin(), option.begin(), option.end());
  const test::RunResult r = test::run_program(program, args);
  EXPECT_EQ(r.status, 0) << program << " --threads " << threads << ": " << r.err;
  std::string all = "status " + std::to_string(r.status) + "\nout:\n" + r.out + "err:\n" + r.err;
  for (const std::string& f : outputs) all += "file " + f + ":\n" + test::read_text(f);
  return without_times(all);
}

// Runs the program at every thread count and checks each against one thread.
void same_at_every_count(const std::string& what, const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& outputs) {
  const std::string one = run_outputs(program, args, outputs, 1);
  for (int t : kThreadCounts) {
    if (t > 1) {
      EXPECT_EQ(run_outputs(program, args, outputs, t), one) << what << " at " << t << " threads";
    }
  }
}

TEST(ThreadCount, EveryProgramWritesTheSameBytesAtAnyCount) {
  struct Case {
    const char* name;
    std::vector<std::string> graph;  // gen_graph's arguments
    const char* ids;                 // gen_keywords --ids
  } cases[] = {
      {"rmat", {"rmat", "--edges", "2500", "--seed", "3"}, "30"},
      {"clustered", {"clustered", "--n", "500", "--group-max", "25", "--seed", "5"}, "200"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string edges = dir.file("edges"), index = dir.file("index"), kw = dir.file("kw"),
                      attr = dir.file("attr"), queries = dir.file("queries");
    std::vector<std::string> g = c.graph;
    g.insert(g.end(), {"--out", edges});
    ASSERT_EQ(test::run_program("gen_graph", g).status, 0) << c.name;
    ASSERT_EQ(test::run_program("gen_keywords", {"--graph", edges, "--ids", c.ids, "--per-vertex", "4", "--out", kw})
                  .status,
              0);
    same_at_every_count(std::string(c.name) + " struct_index", "struct_index", {edges, index}, {index});
    same_at_every_count(std::string(c.name) + " attr_index", "attr_index", {index, kw, attr}, {attr});
    ASSERT_EQ(test::run_program("gen_queries", {"--index", index, "--keywords", kw, "--count", "24", "--max-vertices",
                                                "3", "--out", queries})
                  .status,
              0);
    // Failed seeds (a vertex out of range, no vertex) and a repeated vertex
    // after them, for warnings in order.
    const std::vector<std::string> lines = test::lines_of(test::read_text(queries));
    ASSERT_GE(lines.size(), 3u);
    const std::string v = std::to_string(std::stoi(lines[2]));
    std::vector<std::string> more = {"1 1\n", "99999999\n", "1\n", "0 1\n", "\n", "2\n", "2 1\n", v + " " + v + "\n", "1\n"};
    std::vector<std::string> all = lines;
    all[0] = std::to_string(std::stoi(lines[0]) + 3) + "\n";
    all.insert(all.end(), more.begin(), more.end());
    const std::string text = test::joined(all);
    test::write_text(queries, text);
    for (const char* method : {"bulk", "basic", "local"}) {
      const std::string stats = dir.file("stats"), comm = dir.file("comm"), json = dir.file("json");
      same_at_every_count(std::string(c.name) + " attr_query " + method, "attr_query",
                          {index, kw, queries, stats, method, comm, attr, "--json", json}, {stats, comm, json});
    }
  }
}

// With threads to spare, attr_index reads the keyword file beside the
// structure index: the failures of either, and of both, are told as one
// thread tells them, the index's first.
TEST(ThreadCount, AttrIndexReportsBadInputsAsOneThreadDoes) {
  test::TempDir dir;
  const std::string good_index = dir.file("index"), good_kw = dir.file("kw");
  test::write_text(dir.file("edges"), "0 1\n1 2\n2 0\n2 3\n");
  ASSERT_EQ(test::run_program("struct_index", {dir.file("edges"), good_index}).status, 0);
  test::write_text(good_kw, "2\n0 2 1 4\n2 1 4\n");
  test::write_text(dir.file("kw-out"), "2\n0 2 1 4\n2 1 2000000\n");
  test::write_text(dir.file("kw-bad"), "2\n0 2 1 4\n2 x\n");
  test::write_text(dir.file("kw-vertex"), "1\n9 1 4\n");
  test::write_text(dir.file("index-bad"), "3 8 2 1 3\n0\t1 3\t2 3\t-1\n1\t0 3 zz\n");
  test::write_text(dir.file("index-short"), "3 10 2 1 3\n0\t1 3\t2 3\t-1\n1\t0 3\t2 3\t-1\n");
  test::write_text(dir.file("index-huge"), "2147483646 2 1 0 2\n0\t1 2\t-1\n1\t0 2\t-1\n");
  const std::string missing = dir.file("missing");
  const std::vector<std::string> indexes = {good_index, dir.file("index-bad"), dir.file("index-short"),
                                            dir.file("index-huge"), missing};
  const std::vector<std::string> keywords = {good_kw, dir.file("kw-out"), dir.file("kw-bad"), dir.file("kw-vertex"),
                                             missing};
  for (const std::string& index : indexes)
    for (const std::string& kw : keywords) {
      std::string one;
      for (int t : kThreadCounts) {
        const test::RunResult r = test::run_program(
            "attr_index", {"--threads", std::to_string(t), "--max-memory", "1G", index, kw, dir.file("attr")});
        const std::string seen =
            without_times("status " + std::to_string(r.status) + "\nout:\n" + r.out + "err:\n" + r.err);
        if (t == 1) one = seen;
        else EXPECT_EQ(seen, one) << index << " " << kw << " at " << t << " threads";
      }
    }
}

}  // namespace
}  // namespace tk

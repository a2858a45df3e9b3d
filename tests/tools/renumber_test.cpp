// renumber: dense ids for an edge list and its keyword file, and the map
// back to the old ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace tk::test {
namespace {

TEST(Renumber, WorkedExample) {
  TempDir dir;
  // A comment, an id past 32 bits, a self-loop; vertex 42 has keywords but
  // no edge.
  write_text(dir.file("edges"), "# a comment\n100 5000000000\n5000000000 7\n7 100\n7 7\n");
  write_text(dir.file("kw"), "2\n7 2 1 2\n42 1 9\n");
  RunResult r = run_program("renumber", {dir.file("edges"), dir.file("new-edges"), dir.file("map"), dir.file("kw"),
                                         dir.file("new-kw")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "renumbered 4 vertices (3 from the edge list), 4 edge lines, 2 keyword records\n");
  EXPECT_EQ(read_text(dir.file("new-edges")), "1 2\n2 0\n0 1\n0 0\n");
  // The layout of the data sets' vertex-map.txt: a '#' header, then new<TAB>old.
  EXPECT_EQ(read_text(dir.file("map")), "# vertex_id\toriginal id\n0\t7\n1\t100\n2\t5000000000\n3\t42\n");
  EXPECT_EQ(read_text(dir.file("new-kw")), "2\n0 2 1 2\n3 1 9\n");
}

// The example's ids spread far apart (the largest near 400 million, whose
// tables would take gigabytes) come back as the example's own files, and
// the map names the spread ids.
TEST(Renumber, SpreadIdsComeBackDense) {
  TempDir dir;
  const std::string ex = std::string(TK_SOURCE_DIR) + "/examples/";
  const std::string edges = read_text(ex + "edges.txt"), keywords = read_text(ex + "keywords.txt");
  auto spread = [](int64_t v) { return v * 1000003 + 17; };
  std::istringstream in(edges);
  std::string spread_edges;
  int64_t a, b, top = 0;
  while (in >> a >> b) {
    spread_edges += std::to_string(spread(a));
    spread_edges += ' ';
    spread_edges += std::to_string(spread(b));
    spread_edges += '\n';
    top = std::max({top, a, b});
  }
  std::istringstream kin(keywords);
  int64_t R, v, c, x;
  kin >> R;
  std::string spread_keywords = std::to_string(R) + "\n";
  for (int64_t i = 0; i < R && kin >> v >> c; ++i) {
    spread_keywords += std::to_string(spread(v));
    spread_keywords += ' ';
    spread_keywords += std::to_string(c);
    for (int64_t j = 0; j < c && kin >> x; ++j) {
      spread_keywords += ' ';
      spread_keywords += std::to_string(x);
    }
    spread_keywords += '\n';
  }
  write_text(dir.file("edges"), spread_edges);
  write_text(dir.file("kw"), spread_keywords);
  RunResult r = run_program("renumber", {dir.file("edges"), dir.file("dense"), dir.file("map"), dir.file("kw"),
                                         dir.file("dense-kw")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_text(dir.file("dense")), edges);
  EXPECT_EQ(read_text(dir.file("dense-kw")), keywords);
  std::string map = "# vertex_id\toriginal id\n";
  for (int64_t i = 0; i <= top; ++i) {
    map += std::to_string(i);
    map += '\t';
    map += std::to_string(spread(i));
    map += '\n';
  }
  EXPECT_EQ(read_text(dir.file("map")), map);
  // The spread file is refused by struct_index within a small limit; the
  // dense one is indexed.
  RunResult refused = run_program("struct_index", {"--max-memory", "1G", dir.file("edges"), dir.file("idx")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("renumber"), std::string::npos) << refused.err;
  EXPECT_EQ(run_program("struct_index", {"--max-memory", "1G", dir.file("dense"), dir.file("idx")}).status, 0);
}

TEST(Renumber, BadInputsAndCommandLines) {
  TempDir dir;
  write_text(dir.file("edges"), "1 2\n2 3\n");
  write_text(dir.file("weighted"), "1 2\n2 3 0.5\n");
  write_text(dir.file("kw-more"), "1\n1 1 4\n2 1 5\n");
  write_text(dir.file("kw-short"), "3\n1 1 4\n");
  write_text(dir.file("kw-count"), "1\n1 2 4 5 6\n");
  write_text(dir.file("old"), "keep me\n");
  const std::string e = dir.file("edges"), m = dir.file("map"), o = dir.file("old");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{dir.file("weighted"), o, m}, 1, dir.file("weighted") + ":2: 3 fields: an edge list holds two vertex ids per line"},
      {{e, o, m, dir.file("kw-more"), dir.file("nk")}, 1, dir.file("kw-more") + ":3: more records than R (1)"},
      {{e, o, m, dir.file("kw-short"), dir.file("nk")}, 1, dir.file("kw-short") + ":"},
      {{e, o, m, dir.file("kw-count"), dir.file("nk")}, 1, dir.file("kw-count") + ":2: more keywords than the record's count 2"},
      {{e, o, m, dir.file("kw-more")}, 2, "KEYWORDS needs NEW_KEYWORDS"},
      {{e, e, m}, 2, "output NEW_EDGELIST '" + e + "' is the same file as input EDGELIST"},
      {{e, o, o}, 2, "outputs NEW_EDGELIST '" + o + "' and MAP '" + o + "' are the same file"},
      {{e, o, m, dir.file("kw-more"), dir.file("kw-more")}, 2, "is the same file as input KEYWORDS"},
  };
  for (const Case& c : cases) {
    RunResult r = run_program("renumber", c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Nothing is replaced by a failed run.
    EXPECT_EQ(read_text(o), "keep me\n");
    EXPECT_FALSE(std::filesystem::exists(m));
  }
}

}  // namespace
}  // namespace tk::test

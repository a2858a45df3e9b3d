#include <gtest/gtest.h>

#include <random>

#include "attributes/attr_index.hpp"
#include "fixtures.hpp"

namespace tk {
namespace {

// A keyword file over vertices 0..n-1: per vertex a few ids drawn with
// skew (small ids common), so that one keyword's subgraph dwarfs the rest
// while many keywords stay small; some vertices have several records.
std::string skewed_keywords(int n, int ids, unsigned seed) {
  std::mt19937 r(seed);
  std::string text;
  int records = 0;
  for (int v = 0; v < n; ++v)
    for (int rec = 0; rec < 1 + (v % 7 == 0); ++rec) {
      const int c = static_cast<int>(r() % 5);
      text += std::to_string(v);
      text += ' ';
      text += std::to_string(c);
      for (int i = 0; i < c; ++i) {
        const unsigned a = r() % static_cast<unsigned>(ids), b = r() % static_cast<unsigned>(ids);
        text += ' ';
        text += std::to_string(std::min(a, b) * (r() % 2));
      }
      text += '\n';
      ++records;
    }
  return std::to_string(records) + "\n" + text;
}

struct Built {
  std::string file;
  AttrTruss at;
};

Built build(const GraphStore& gs, const KeywordStore& ks, int threads, size_t backlog) {
  test::TempDir dir;
  Built b;
  Status st = Construct_index(gs, ks, dir.file("attr"), b.at, threads, backlog);
  EXPECT_TRUE(st.ok()) << st.error;
  b.file = test::read_text(dir.file("attr"));
  return b;
}

// The one-thread run is the oracle of the file and of the table, at 2 and 7
// threads, with the default backlog and with one so small that every block
// waits its turn.
TEST(ParallelAttrIndex, SameFileAndTableAtAnyThreadCount) {
  struct Case {
    int n;
    double p;
    int ids;
    unsigned seed;
  } cases[] = {{60, 0.3, 4, 1}, {250, 0.08, 40, 2}, {150, 0.2, 400, 3}};
  for (const Case& c : cases) {
    const GraphStore gs = test::indexed_graph(test::edge_text(test::random_graph(c.n, c.p, c.seed)));
    const KeywordStore ks = test::keywords(skewed_keywords(c.n, c.ids, c.seed), gs);
    const Built one = build(gs, ks, 1, 0);
    ASSERT_GT(one.at.items.size(), 0u);
    for (int threads : {2, 7})
      for (size_t backlog : {size_t{0}, size_t{1}}) {
        const Built many = build(gs, ks, threads, backlog);
        EXPECT_EQ(many.file, one.file) << c.n << " " << threads << " " << backlog;
        EXPECT_EQ(many.at.off, one.at.off);
        ASSERT_EQ(many.at.items.size(), one.at.items.size());
        for (size_t i = 0; i < one.at.items.size(); ++i) {
          EXPECT_EQ(many.at.items[i].keyword, one.at.items[i].keyword);
          EXPECT_EQ(many.at.items[i].truss, one.at.items[i].truss);
        }
      }
  }
}

}  // namespace
}  // namespace tk

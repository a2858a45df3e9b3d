#include "community/bit_rows.hpp"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "indexed_graph.hpp"

namespace tk::test {
namespace {

// The triangles of every edge as for_each_common gives them, against a walk
// of every member asking present() and position_between() one pair at a
// time, on rows over a square of members and on rows without one, with some
// edges left out of the rows and some dropped after.
TEST(BitRows, TrianglesOfAnEdgeAsThePairByPairWalk) {
  const struct {
    int n;
    double p;
    bool squared;
  } cases[] = {{12, 0.9, true}, {100, 0.8, true}, {90, 0.15, false}, {150, 0.12, false}, {200, 0.1, false}};
  for (const auto& c : cases) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(testing::Message() << "n " << c.n << " p " << c.p << " seed " << seed);
      const GraphStore gs = indexed_graph(edge_text(random_graph(c.n, c.p, seed)));
      std::mt19937 rng(seed);
      std::vector<int32_t> edges, members;
      std::vector<uint8_t> in(static_cast<size_t>(gs.n), 0);
      for (int32_t e = 0; e < static_cast<int32_t>(gs.eg.size()); ++e) {
        if (rng() % 10 == 0) continue;
        edges.push_back(e);
        in[static_cast<size_t>(gs.eg[e].first)] = in[static_cast<size_t>(gs.eg[e].second)] = 1;
      }
      for (int32_t v = 0; v < gs.n; ++v)
        if (in[static_cast<size_t>(v)]) members.push_back(v);
      BitRows rows;
      rows.init(static_cast<size_t>(gs.n));
      rows.build(gs, members, edges);
      ASSERT_EQ(rows.squared(), c.squared);
      for (size_t j = 0; j < edges.size(); ++j)
        if (rng() % 4 == 0) rows.drop(j);
      for (size_t j = 0; j < edges.size(); ++j) {
        std::vector<std::pair<int32_t, int32_t>> fast, plain;
        rows.for_each_common(j, [&](int32_t a, int32_t b) { fast.emplace_back(a, b); });
        const int32_t x = rows.first_end(j), y = rows.second_end(j);
        for (int32_t z = 0; z < static_cast<int32_t>(rows.members()); ++z)
          if (rows.present(x, z) && rows.present(y, z))
            plain.emplace_back(rows.position_between(x, z), rows.position_between(y, z));
        ASSERT_EQ(fast, plain) << "edge position " << j;
        EXPECT_EQ(rows.common(j), static_cast<int32_t>(plain.size()));
      }
    }
  }
}

}  // namespace
}  // namespace tk::test

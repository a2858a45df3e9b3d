#include "community/keyword_edges.hpp"

#include <gtest/gtest.h>

#include "attributes/keyword_store.hpp"

namespace tk {
namespace {

std::vector<int32_t> listed(const KeywordEdges& ke, int32_t k) {
  const auto s = edges_of(ke, k);
  return {s.begin(), s.end()};
}

TEST(KeywordEdges, EachKeywordListsItsEdgesAscending) {
  // Four edges; keyword 2 on three of them, a keyword above what a query may
  // ask for on one.
  AttrTruss at;
  at.off = {0, 2, 2, 4, 5};
  at.items = {{0, 3}, {2, 4}, {2, 3}, {kQueryKeywordLimit + 1, 2}, {2, 5}};
  const KeywordEdges ke = keyword_edges(at);
  struct Case {
    int32_t keyword;
    std::vector<int32_t> edges;
  } cases[] = {{0, {0}}, {1, {}}, {2, {0, 2, 3}}, {3, {}}, {-1, {}}, {kQueryKeywordLimit + 1, {}}};
  for (const Case& c : cases) EXPECT_EQ(listed(ke, c.keyword), c.edges) << "keyword " << c.keyword;
  EXPECT_EQ(ke.off.size(), 4u);
  EXPECT_TRUE(listed(keyword_edges(AttrTruss{}), 0).empty());
  // The same runs laid out as an image loads them: in another order, with
  // the run of a pair that is no edge, each edge naming its own.
  AttrTruss image;
  image.off = {0, 1, 3, 5, 7};
  image.items = {{2, 5}, {7, 1}, {9, 9}, {0, 3}, {2, 4}, {2, 3}, {kQueryKeywordLimit + 1, 2}};
  image.run = {2, -1, 3, 0};
  const KeywordEdges from_image = keyword_edges(image);
  for (const Case& c : cases) EXPECT_EQ(listed(from_image, c.keyword), c.edges) << "keyword " << c.keyword;
  EXPECT_EQ(from_image.off.size(), 4u);
  // Beside each edge listed, its trussness for the keyword as the index
  // gives it, a keyword named twice in a run read as its first item.
  AttrTruss twice;
  twice.off = {0, 3, 5};
  twice.items = {{1, 7}, {1, 4}, {3, -1}, {0, 2}, {1, 6}};
  for (const AttrTruss* a : {&at, &image, &twice}) {
    const KeywordEdges k = keyword_edges(*a);
    for (int32_t w = 0; w <= 3; ++w) {
      const auto edges = edges_of(k, w);
      const auto levels = truss_of(k, w);
      ASSERT_EQ(levels.size(), edges.size());
      for (size_t i = 0; i < edges.size(); ++i)
        EXPECT_EQ(levels[i], attr_truss_get(*a, edges[i], w)) << "keyword " << w << " edge " << edges[i];
    }
  }
}

}  // namespace
}  // namespace tk

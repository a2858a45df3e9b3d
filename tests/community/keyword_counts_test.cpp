// The kept keyword counts and classes against the plain recount and the
// plain scan for the cheapest vertex, as vertices leave.
#include "community/keyword_counts.hpp"

#include <climits>
#include <random>

#include "community/keyword_scoring.hpp"
#include "query_world.hpp"

namespace tk::test {
namespace {

// The plain basic choice: the first vertex of least loss in id order.
int32_t plain_cheapest(const QueryState& qs, int32_t& loss) {
  int32_t best = -1, min = INT_MAX;
  for (int32_t v : qs.community.hvset.ascending()) {
    const int32_t l = simple_score(qs, qs.community.cur_kw, v);
    if (l < min) {
      min = l;
      best = v;
    }
  }
  loss = best < 0 ? 0 : min;
  return best;
}

TEST(KeywordCounts, FollowTheRecountAsVerticesLeave) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int n = pick(5, 30);
    Pairs edges;
    for (int v = 1; v < n; ++v) edges.emplace_back(pick(0, v - 1), v);
    std::map<int, Ids> kws;
    for (int v = 0; v < n; ++v)
      for (int j = pick(0, 3); j > 0; --j) kws[v].push_back(pick(0, 5));
    QueryWorld w(edges);
    // Repeats within a vertex's list count twice, as in the recount.
    w.keywords(kws);
    w.community(edges, {});
    Ids W;
    for (int j = pick(1, 4); j > 0; --j) W.push_back(pick(0, 6));
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    forget_keywords(w.qs);
    Ids order = w.qs.community.hvset.ascending();
    std::shuffle(order.begin(), order.end(), rng);
    for (size_t at = 0;; ++at) {
      kept_keyword_score(w.qs, W);
      const double fast = w.qs.community.score;
      const std::map<int32_t, int32_t> fast_counts = w.qs.community.cur_kw;
      int32_t fast_loss = -1;
      const int32_t fast_v = cheapest_vertex(w.qs, W, fast_loss);
      Keyword_H(w.qs, W);
      const double plain = w.qs.community.score;
      EXPECT_EQ(fast_counts, w.qs.community.cur_kw);
      if (!w.qs.community.hvset.empty()) {
        EXPECT_EQ(fast, plain);
      }
      int32_t plain_loss = -1;
      EXPECT_EQ(fast_v, plain_cheapest(w.qs, plain_loss));
      EXPECT_EQ(fast_loss, plain_loss);
      if (at == order.size()) break;
      // One to three vertices leave, noted as a deletion notes them.
      Ids gone;
      for (int k = pick(1, 3); k > 0 && at < order.size(); --k, ++at) {
        w.qs.community.hvset.erase(order[at]);
        gone.push_back(order[at]);
      }
      --at;
      keywords_leave(w.qs, gone);
    }
  }
}

TEST(KeywordCounts, ClassesAndTies) {
  // 0..5 on a path; keywords: 0 {1}, 1 {1 2}, 2 {}, 3 {2}, 4 {1}, 5 {}.
  const Pairs path = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}};
  QueryWorld w(path);
  w.keywords({{0, {1}}, {1, {1, 2}}, {3, {2}}, {4, {1}}});
  w.community(path, {});
  int32_t loss = -1;
  // A vertex without a query keyword costs nothing: the smallest such.
  EXPECT_EQ(cheapest_vertex(w.qs, {1, 2}, loss), 2);
  EXPECT_EQ(loss, 0);
  // Without those, the cheapest class: keyword 2 (count 2) costs 3,
  // keyword 1 (count 3) costs 5, both cost 8.
  w.qs.community.hvset.erase(2);
  w.qs.community.hvset.erase(5);
  keywords_leave(w.qs, {2, 5});
  EXPECT_EQ(cheapest_vertex(w.qs, {1, 2}, loss), 3);
  EXPECT_EQ(loss, 3);
  // Equal losses: the smaller id. With 3 gone, keyword 2 has count 1 and
  // keyword 1 count 3: 1 costs 5 + 1, 0 and 4 cost 5; 0 wins.
  w.qs.community.hvset.erase(3);
  keywords_leave(w.qs, {3});
  EXPECT_EQ(cheapest_vertex(w.qs, {1, 2}, loss), 0);
  EXPECT_EQ(loss, 5);
  // A keyword repeated in the query is one class key, counted once.
  kept_keyword_score(w.qs, {1, 1});
  EXPECT_EQ(w.qs.community.cur_kw, (std::map<int32_t, int32_t>{{1, 3}}));
  EXPECT_DOUBLE_EQ(w.qs.community.score, 18.0 / 3);
  // A vertex leaving unannounced is caught by the size: counted again.
  w.qs.community.hvset.erase(4);
  kept_keyword_score(w.qs, {1, 1});
  EXPECT_EQ(w.qs.community.cur_kw, (std::map<int32_t, int32_t>{{1, 2}}));
  // Everybody gone: no vertex.
  for (int v : {0, 1}) w.qs.community.hvset.erase(v);
  keywords_leave(w.qs, {0, 1});
  EXPECT_EQ(cheapest_vertex(w.qs, {1, 2}, loss), -1);
}

}  // namespace
}  // namespace tk::test

#include "upkeep/refusal_ahead.hpp"

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "upkeep/community_truss.hpp"
#include "upkeep/constrained_deletion.hpp"
#include "query_world.hpp"

namespace tk::test {
namespace {

// By brute force: whether a part of the community left after `list` keeps
// every query vertex with an edge, each of its edges in k - 2 of its
// triangles and each of its vertices next to every query vertex. The
// greatest such part is what is left once edges short of triangles and
// vertices too far go, over and over, in any order.
bool keeps_query(const Pairs& community, const Ids& Q, const Ids& list, int k) {
  const std::set<int> gone(list.begin(), list.end());
  std::set<std::pair<int, int>> E;
  for (auto [a, b] : community)
    if (!gone.count(a) && !gone.count(b)) E.insert({std::min(a, b), std::max(a, b)});
  for (bool changed = true; changed;) {
    changed = false;
    std::map<int, std::set<int>> adj;
    for (auto [a, b] : E) {
      adj[a].insert(b);
      adj[b].insert(a);
    }
    std::set<std::pair<int, int>> out;
    for (auto [a, b] : E) {
      int triangles = 0;
      for (int x : adj[a]) triangles += adj[b].count(x) ? 1 : 0;
      if (triangles < k - 2) out.insert({a, b});
    }
    for (const auto& [v, near] : adj)
      for (int q : Q)
        if (v != q && !near.count(q))
          for (int x : near) out.insert({std::min(v, x), std::max(v, x)});
    for (const auto& e : out) changed |= E.erase(e) > 0;
  }
  for (int q : Q)
    if (std::none_of(E.begin(), E.end(), [&](auto e) { return e.first == q || e.second == q; })) return false;
  return true;
}

// Random communities of dense groups peeled to their truss, query vertices
// next to each other in them, deletions of a few to many vertices: a
// refusal told ahead is one no step could avoid, and a step that keeps the
// query is one the brute force allows.
TEST(RefusalAhead, OnlyWhenNoStepKeepsTheQuery) {
  int told = 0, refused = 0, kept = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const Pairs all = dense_groups(rng, GroupsShape{12, 60, 6, 30, 0.5, 5});
    QueryWorld w(all);
    const int32_t top = w.qs.gs.n - 1;
    // The first query vertex, then up to three of its neighbours, so that
    // the query vertices are next to each other.
    std::vector<int32_t> Q{pick(0, top)};
    std::vector<int32_t> near;
    for (auto [a, b] : all) {
      if (a == Q[0]) near.push_back(b);
      if (b == Q[0]) near.push_back(a);
    }
    for (int i = pick(1, 3); i > 0 && !near.empty(); --i) {
      const int32_t q = near[static_cast<size_t>(pick(0, static_cast<int>(near.size()) - 1))];
      if (std::find(Q.begin(), Q.end(), q) == Q.end()) Q.push_back(q);
    }
    std::vector<int32_t> list;
    for (int j = pick(0, 1) ? pick(1, 3) : pick(4, 15); j > 0; --j) list.push_back(pick(0, top));
    if (pick(0, 9) == 0) list.push_back(Q.back());
    SCOPED_TRACE(testing::Message() << "seed " << seed);

    w.community(all, {Q.begin(), Q.end()});
    int32_t k = pick(3, 12);
    Triangle_Truss(w.qs, Q, k);
    if (k < 3) continue;
    w.qs.community.kmax = k;
    w.qs.community.MAXDIST = 1;
    const Pairs start = w.edges();
    const bool possible = std::all_of(list.begin(), list.end(), [&](int32_t v) {
      return std::find(Q.begin(), Q.end(), v) == Q.end();
    }) && keeps_query(start, {Q.begin(), Q.end()}, {list.begin(), list.end()}, k);
    const bool ahead = refusal_ahead(w.qs, Q, list);
    if (ahead) {
      ++told;
      EXPECT_FALSE(possible);
    }
    w.qs.removal.max_score = 0;
    // The step may refuse where a part would do (a truss degree counted
    // down for an edge already gone loses its vertex early), never keep
    // where none would.
    const bool ok = Maintain_DKtruss(w.qs, Q, list, {});
    EXPECT_TRUE(!ok || possible);
    (ok ? kept : refused) += 1;
  }
  // The fixture draws all three kinds often enough to matter.
  EXPECT_GT(told, 30);
  EXPECT_GE(refused, told);
  EXPECT_GT(kept, 20);
}

}  // namespace
}  // namespace tk::test

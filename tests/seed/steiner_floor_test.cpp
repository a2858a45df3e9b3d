// The early stops of the seed-tree searches: each floor lies below the price
// of every joining edge the whole search meets from the depth it is asked
// about on, and the builders, which stop by them, give the whole search's
// trees, pair distances and joining ends.
#include <random>

#include "seed/steiner_common.hpp"
#include "seed/steiner_floors.hpp"
#include "seed/steiner_trees.hpp"
#include "query_world.hpp"

namespace tk::test {
namespace {

// A sparse random graph, so that the searches go several depths, with
// trussness drawn from a narrow or a wide range, and now and then a few
// hubs tied to most vertices, long enough lists for the searches to ask
// whether they may be left out.
std::vector<TEdge> random_edges(std::mt19937& rng, int n) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const double p = 0.02 * pick(2, 6);
  const int lo = pick(2, 6), hi = lo + (pick(0, 1) ? 1 : pick(2, 9));
  const int hubs = pick(0, 1) * pick(1, 3);
  std::vector<TEdge> edges;
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b)
      if (std::bernoulli_distribution(a < hubs ? 0.8 : p)(rng)) edges.push_back(TEdge{a, b, pick(lo, hi)});
  if (edges.empty()) edges.push_back(TEdge{0, 1, lo});
  return edges;
}

std::vector<int32_t> random_query(std::mt19937& rng, int n) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<int32_t> Q;
  const int q = pick(2, 5);
  while (static_cast<int>(Q.size()) < q) {
    const int v = pick(0, n - 1);
    if (std::find(Q.begin(), Q.end(), v) == Q.end()) Q.push_back(v);
  }
  return Q;
}

// Runs the whole search and checks, for every joining edge it meets and
// every depth from 0 to that of the end it is seen from, the floor asked as
// the search asks it at that depth: with the highest key of each cluster at
// the depth and at the one before, and about the next depth with those of
// the depth alone.
template <class Candidate, class Distance, class Floor>
void expect_floor_below(QueryState& qs, const std::vector<int32_t>& Q, Candidate candidate, Distance distance,
                        const Floor& floor) {
  ASSERT_TRUE(steiner_prepare(qs, Q));
  steiner_search(qs, candidate, distance);
  const SteinerWork& w = qs.steiner;
  const size_t q = Q.size();
  int32_t deepest = 0;
  std::vector<size_t> place(w.node.size(), 0);
  for (size_t i = 0; i < w.queue.size(); ++i) {
    deepest = std::max(deepest, w.node[w.queue[i]].depth);
    place[w.queue[i]] = i;
  }
  // top[d * q + c]: the highest key of cluster c at depth d.
  std::vector<int64_t> top(static_cast<size_t>(deepest + 1) * q, kNoTop);
  auto is_query = [&](int32_t v) { return (w.mark[v] & kSteinerQuery) != 0; };
  // passed[d * q + c]: the most a vertex reached from one of cluster c at
  // depth d can rank, as the vertex's trussness tells it.
  std::vector<int64_t> passed(top.size(), kNoTop);
  for (int32_t v : w.queue) {
    const SteinerNode& x = w.node[v];
    int64_t& t = top[static_cast<size_t>(x.depth) * q + x.cluster];
    t = std::max(t, floor.key(x, is_query(v)));
    int64_t& p = passed[static_cast<size_t>(x.depth) * q + x.cluster];
    p = std::max(p, floor.below_at(floor.key(x, is_query(v)), steiner_vertex_truss(qs, v)));
  }
  for (int32_t u : w.queue)
    for (const endpoint& p : adj(qs.gs, u)) {
      // Seen from the end taken later.
      const int32_t v = p.u;
      const SteinerNode &nu = w.node[u], &nv = w.node[v];
      if (nv.cluster < 0 || nv.cluster == nu.cluster || place[v] > place[u]) continue;
      const double d = distance(nu, is_query(u), nv, is_query(v), p.eid);
      for (int32_t depth = 0; depth <= nu.depth; ++depth) {
        const int64_t key_a = top[static_cast<size_t>(depth) * q + nu.cluster];
        const int64_t key_b = top[static_cast<size_t>(depth) * q + nv.cluster];
        const int64_t key_up = depth > 0 ? top[static_cast<size_t>(depth - 1) * q + nv.cluster] : kNoTop;
        EXPECT_LE(floor(depth, key_a, key_b, key_up), d + 1e-9)
            << "edge " << u << "-" << v << " depths " << nu.depth << " " << nv.depth << " at " << depth;
        // As a depth taken in part asks about the depths after it, knowing
        // only the keys of its own.
        if (depth < nu.depth) {
          EXPECT_LE(floor(depth + 1, floor.below(key_a), floor.below(key_b), key_b), d + 1e-9)
              << "edge " << u << "-" << v << " depths " << nu.depth << " " << nv.depth << " after " << depth;
          const int64_t passed_a = passed[static_cast<size_t>(depth) * q + nu.cluster];
          const int64_t passed_b = passed[static_cast<size_t>(depth) * q + nv.cluster];
          EXPECT_LE(floor(depth + 1, passed_a, passed_b, key_b), d + 1e-9)
              << "edge " << u << "-" << v << " depths " << nu.depth << " " << nv.depth << " after " << depth
              << " by vertex";
        }
      }
    }
  steiner_release(qs);
}

TEST(SteinerFloors, TrussFloorBelowEveryJoiningEdge) {
  for (unsigned seed = 1; seed <= 150; ++seed) {
    std::mt19937 rng(seed);
    const int n = std::uniform_int_distribution<int>(12, 70)(rng);
    QueryWorld world(n, random_edges(rng, n));
    const GraphStore& gs = world.gs;
    // The builder's own pricing.
    auto candidate = [&](int32_t path_u, bool u_query, int32_t e) {
      return u_query ? gs.truss[e] : std::min(gs.truss[e], path_u);
    };
    auto distance = [&](const SteinerNode& x, bool x_query, const SteinerNode& y, bool y_query, int32_t e) {
      int32_t b = gs.truss[e];
      if (!x_query) b = std::min(b, x.path);
      if (!y_query) b = std::min(b, y.path);
      return (static_cast<double>(x.depth + y.depth) + (gs.maxtruss - b) * 2.5) + 1.0;
    };
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " query " << i);
      expect_floor_below(world.qs, random_query(rng, n), candidate, distance, TrussFloor{gs.maxtruss});
    }
  }
}

TEST(SteinerFloors, AttrFloorBelowEveryJoiningEdge) {
  for (unsigned seed = 1; seed <= 150; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int n = pick(12, 70);
    QueryWorld world(n, random_edges(rng, n));
    const GraphStore& gs = world.gs;
    // An edge weighs its trussness and a narrow or a wide range more, up
    // to `bonus`, under top, some at top itself.
    const int32_t bonus = pick(0, 30), top = gs.maxtruss + bonus + pick(0, 1) * pick(0, 10);
    const int32_t lo = pick(0, bonus), hi = pick(0, 1) ? std::min(bonus, lo + 2) : pick(lo, bonus);
    std::vector<int32_t> weight(static_cast<size_t>(gs.edges()));
    int32_t heaviest = 0;
    for (size_t e = 0; e < weight.size(); ++e) heaviest = std::max(heaviest, weight[e] = gs.truss[e] + pick(lo, hi));
    // The builder's own pricing.
    auto candidate = [&](int32_t path_u, bool u_query, int32_t e) {
      return u_query ? weight[e] : path_u + weight[e];
    };
    auto distance = [&](const SteinerNode& x, bool x_query, const SteinerNode& y, bool y_query, int32_t e) {
      int32_t s = weight[e];
      if (!x_query) s += x.path;
      if (!y_query) s += y.path;
      const int32_t depths = x.depth + y.depth, hops = depths + 1;
      return (static_cast<double>(depths) + static_cast<double>(top * hops - s) * 0.15 / hops) + 1.0;
    };
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " query " << i << " trussness and " << lo << ".." << hi
                                      << " of " << top);
      expect_floor_below(world.qs, random_query(rng, n), candidate, distance,
                         AttrFloor{top, top - heaviest, true, bonus});
    }
  }
}

// The builders against the whole search with their pricing, on graphs of
// random trussness with keywords of random trussness over their edges.
TEST(SteinerFloors, BuildersGiveTheWholeSearchesTrees) {
  int stopped = 0;
  for (unsigned seed = 1; seed <= 120; ++seed) {
    std::mt19937 rng(seed * 13u + 5);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int n = pick(12, 70);
    const std::vector<TEdge> edges = random_edges(rng, n);
    QueryWorld world(n, edges);
    std::vector<std::tuple<int, int, int, int>> entries;
    for (const TEdge& x : edges)
      for (int k = 0; k < 3; ++k)
        if (pick(0, 2) == 0) entries.emplace_back(x.a, x.b, k, pick(2, x.t));
    world.attr(entries);
    QueryWorld whole(world);
    const GraphStore& gs = world.gs;
    for (int i = 0; i < 4; ++i) {
      const std::vector<int32_t> Q = random_query(rng, n);
      std::vector<int32_t> W;
      for (int j = pick(1, 3); j > 0; --j) W.push_back(pick(0, 3));
      for (bool attr : {false, true}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " query " << i << (attr ? " attr" : " truss"));
        std::vector<int32_t> weight(gs.truss.begin(), gs.truss.end());
        for (int32_t k : W)
          for (const TEdge& x : edges) {
            const int32_t e = world.e(x.a, x.b), t = attr_truss_get(world.at, e, k);
            if (t != -1) weight[e] += t;
          }
        const int32_t top = (static_cast<int32_t>(W.size()) + 1) * gs.maxtruss;
        auto candidate = [&](int32_t path_u, bool u_query, int32_t e) {
          if (attr) return u_query ? weight[e] : path_u + weight[e];
          return u_query ? gs.truss[e] : std::min(gs.truss[e], path_u);
        };
        auto distance = [&](const SteinerNode& x, bool x_query, const SteinerNode& y, bool y_query, int32_t e) {
          const int32_t depths = x.depth + y.depth, hops = depths + 1;
          if (attr) {
            int32_t s = weight[e];
            if (!x_query) s += x.path;
            if (!y_query) s += y.path;
            return (static_cast<double>(depths) + static_cast<double>(top * hops - s) * 0.15 / hops) + 1.0;
          }
          int32_t b = gs.truss[e];
          if (!x_query) b = std::min(b, x.path);
          if (!y_query) b = std::min(b, y.path);
          return (static_cast<double>(depths) + (gs.maxtruss - b) * 2.5) + 1.0;
        };
        ASSERT_TRUE(steiner_prepare(whole.qs, Q));
        steiner_search(whole.qs, candidate, distance);
        steiner_scan(whole.qs, distance);
        steiner_join(whole.qs, Q);
        steiner_release(whole.qs);
        // Whether the builder's search stops early, asked of a search of
        // its own with the builder's floor.
        ASSERT_TRUE(steiner_prepare(world.qs, Q));
        if (attr)
          steiner_search(world.qs, candidate, distance,
                         AttrFloor{top, top - *std::max_element(weight.begin(), weight.end()), true, top});
        else
          steiner_search(world.qs, candidate, distance, TrussFloor{gs.maxtruss});
        stopped += world.qs.steiner.resume < world.qs.steiner.queue.size() || world.qs.steiner.restart;
        steiner_release(world.qs);
        if (attr)
          Steiner_Attr_Truss_Tree(world.qs, Q, W);
        else
          Steiner_Truss_Tree(world.qs, Q);
        EXPECT_EQ(world.edges(), whole.edges());
        EXPECT_EQ(world.vertices(), whole.vertices());
        for (size_t a = 0; a < Q.size(); ++a)
          for (size_t b = 0; b < Q.size(); ++b) {
            const int32_t x = static_cast<int32_t>(a), y = static_cast<int32_t>(b);
            EXPECT_EQ(world.qs.pairs.dist_at(x, y), whole.qs.pairs.dist_at(x, y)) << a << " " << b;
            if (whole.qs.pairs.dist_at(x, y) < 2147483647.0) {
              EXPECT_EQ(world.qs.pairs.dcen_at(x, y), whole.qs.pairs.dcen_at(x, y)) << a << " " << b;
            }
          }
      }
    }
  }
  EXPECT_GT(stopped, 0);
}

}  // namespace
}  // namespace tk::test

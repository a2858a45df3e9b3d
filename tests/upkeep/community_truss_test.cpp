#include "upkeep/community_truss.hpp"

#include <cstdint>
#include <random>
#include <set>

#include "community/community_walk.hpp"
#include "upkeep/truss_maintenance.hpp"

#include "query_world.hpp"

namespace tk::test {
namespace {

std::vector<int> sups(const QueryWorld& w, const Pairs& edges) {
  std::vector<int> out;
  for (auto [a, b] : edges) out.push_back(w.qs.community.sup[w.e(a, b)]);
  return out;
}

TEST(JustBFS, Cases) {
  struct Case {
    std::vector<int32_t> Q;
    bool want;
  } cases[] = {
      {{0}, true},       // one vertex: it has a community edge
      {{5}, false},      // its only edge has left the community
      {{0, 2}, true},
      {{2, 0, 1}, true},
      {{0, 3}, false},
      {{3, 5}, false},   // the stale edge is not crossed
      {{0, 0}, false},   // a repeated vertex is never found again
  };
  QueryWorld w(Pairs{{0, 1}, {1, 2}, {0, 2}, {3, 4}, {4, 5}});
  for (const Case& c : cases) {
    w.community({{0, 1}, {1, 2}, {0, 2}, {3, 4}, {4, 5}}, c.Q);
    w.qs.community.hset.erase(w.e(4, 5));
    EXPECT_EQ(just_BFS(w.qs, c.Q), c.want) << ::testing::PrintToString(c.Q);
  }
}

TEST(TriangleTruss, NoPeelingAtLevelTwoOrLess) {
  QueryWorld w(Pairs{{0, 1}, {1, 2}, {0, 2}, {2, 3}, {3, 4}});
  for (int32_t k0 : {2, 1}) {
    w.community({{0, 1}, {1, 2}, {0, 2}, {2, 3}}, {0}, {4});
    int32_t k = k0;
    Triangle_Truss(w.qs, {0}, k);
    EXPECT_EQ(k, k0);
    EXPECT_EQ(w.edges().size(), 4u);
    EXPECT_EQ(sups(w, {{0, 1}, {1, 2}, {0, 2}, {2, 3}}), (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(w.qs.community.tdeg[2], 3);
    EXPECT_EQ(w.qs.community.tdeg[3], 1);
    EXPECT_EQ(w.vertices(), (std::vector<int>{0, 1, 2, 3}));  // 4 had no edge
  }
}

// A 4-clique with a triangle hanging at 3, a separate triangle and a
// separate 4-clique.
const Pairs kLevels = join({clique({0, 1, 2, 3}), clique({3, 4, 5}), clique({6, 7, 8}), clique({9, 10, 11, 12})});

TEST(TriangleTruss, LevelThatCutsTheQueryGoesBack) {
  QueryWorld w(kLevels);
  w.community(kLevels, {0, 4});
  int32_t k = 5;
  Triangle_Truss(w.qs, {0, 4}, k);
  // Level 0 is empty and passes; level 1 takes 3-4-5, which cuts 4 off, and
  // goes back whole, the far triangle 6-7-8 included.
  EXPECT_EQ(k, 3);
  EXPECT_EQ(w.edges().size(), kLevels.size());
  EXPECT_EQ(sups(w, {{0, 1}, {0, 3}, {3, 4}, {6, 7}, {9, 10}}), (std::vector<int>{2, 2, 1, 1, 2}));
  EXPECT_EQ(w.qs.community.tdeg[3], 5);
  EXPECT_EQ(w.vertices().size(), 13u);

  // Seed community already disconnected: level 0 (no edges) is tested, fails, k = 2.
  w.community(kLevels, {0, 6});
  k = 4;
  Triangle_Truss(w.qs, {0, 6}, k);
  EXPECT_EQ(k, 2);
  EXPECT_EQ(w.edges().size(), kLevels.size());
  EXPECT_EQ(w.vertices().size(), 13u);
}

TEST(TriangleTruss, PeeledLevelsStayListedInH) {
  QueryWorld w(kLevels);
  for (std::vector<int32_t> Q : {std::vector<int32_t>{0, 1}, std::vector<int32_t>{0}}) {
    w.community(kLevels, Q);
    int32_t k = 4;
    Triangle_Truss(w.qs, Q, k);
    EXPECT_EQ(k, 4);
    // Both 4-cliques stay, the one without a query vertex too.
    EXPECT_EQ(w.edges(), join({clique({0, 1, 2, 3}), clique({9, 10, 11, 12})}));
    EXPECT_EQ(w.vertices(), (std::vector<int>{0, 1, 2, 3, 9, 10, 11, 12}));
    EXPECT_EQ(sups(w, {{0, 3}, {3, 4}, {7, 8}}), (std::vector<int>{2, -1, -1}));
    EXPECT_EQ(w.qs.community.tdeg[3], 3);
    EXPECT_EQ(w.qs.community.h.size_of(3), 5u);
  }
  // One query vertex: peeling stops when it loses its last community edge.
  w.community(kLevels, {4});
  int32_t k = 4;
  Triangle_Truss(w.qs, {4}, k);
  EXPECT_EQ(k, 3);
  EXPECT_EQ(w.edges().size(), kLevels.size());
}

// An index may claim any trussness: the peeling ends with the supports,
// so a claim of 2147483647 costs no more than one just past them, and gives
// the same community.
TEST(TriangleTruss, ClaimedTrussnessPastEverySupport) {
  QueryWorld w(kLevels);
  for (std::vector<int32_t> Q : {std::vector<int32_t>{0, 1}, std::vector<int32_t>{4}, std::vector<int32_t>{9}}) {
    w.community(kLevels, Q);
    int32_t sane = 6;
    Triangle_Truss(w.qs, Q, sane);
    const auto edges = w.edges();
    const auto vertices = w.vertices();
    w.community(kLevels, Q);
    int32_t huge = INT32_MAX;
    Triangle_Truss(w.qs, Q, huge);
    EXPECT_EQ(huge, sane);
    EXPECT_EQ(w.edges(), edges);
    EXPECT_EQ(w.vertices(), vertices);
  }
}

TEST(TriangleTruss, EdgeFallingToTheLevelIsPeeledInIt) {
  // 4-clique minus 2-3: 0-1 has support 2 and falls to 1 while level 1 is
  // peeled, so it goes in the same level.
  const Pairs kite = {{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}};
  const Pairs all = join({kite, clique({4, 5, 6, 7})});
  QueryWorld w(all);
  w.community(all, {4});
  int32_t k = 4;
  Triangle_Truss(w.qs, {4}, k);
  EXPECT_EQ(k, 4);
  EXPECT_EQ(w.edges(), clique({4, 5, 6, 7}));
  EXPECT_EQ(sups(w, kite), (std::vector<int>{-1, -1, -1, -1, -1}));
  EXPECT_EQ(w.vertices(), (std::vector<int>{4, 5, 6, 7}));
}

// Triangle_Truss as first written: supports from a triangle walk per edge,
// and one connectivity test after every peeled level.
void plain_Triangle_Truss(QueryState& qs, const std::vector<int32_t>& Q, int32_t& k) {
  std::vector<int32_t>& sup = qs.community.sup;
  for (int32_t v : qs.community.hvset.ascending()) qs.community.tdeg[v] = 0;
  int32_t top = 0;
  for (int32_t e : qs.community.hset.ascending()) {
    sup[e] = 0;
    for_each_triangle(qs, e, [&](const Triangle&) { ++sup[e]; });
    top = std::max(top, sup[e]);
  }
  const int32_t levels = k > 2 ? std::min(k - 2, top + 1) : 0;
  std::vector<std::vector<int32_t>> L(static_cast<size_t>(levels));
  for (int32_t e : qs.community.hset.ascending())
    if (sup[e] < levels) L[sup[e]].push_back(e);
  std::vector<int32_t> level;
  for (int32_t i = 0; i < levels; ++i) {
    level.clear();
    for (size_t j = 0; j < L[i].size(); ++j) {
      const int32_t e = L[i][j];
      if (!qs.community.hset.contains(e)) continue;
      qs.community.hset.erase(e);
      level.push_back(e);
      sup[e] = -1;
      for_each_triangle(qs, e, [&](const Triangle& t) {
        for (int32_t f : {t.ea, t.eb})
          if (sup[f] > i && --sup[f] < levels) L[sup[f]].push_back(f);
      });
    }
    if (!just_BFS(qs, Q)) {
      k = i + 2;
      for (int32_t e : level) qs.community.hset.insert(e);
      break;
    }
  }
  for (int32_t e : qs.community.hset.ascending()) {
    ++qs.community.tdeg[qs.gs.eg[e].first];
    ++qs.community.tdeg[qs.gs.eg[e].second];
    sup[e] = 0;
    for_each_triangle(qs, e, [&](const Triangle&) { ++sup[e]; });
  }
  std::vector<int32_t> bare;
  for (int32_t v : qs.community.hvset.ascending())
    if (qs.community.tdeg[v] == 0) bare.push_back(v);
  for (int32_t v : bare) qs.community.hvset.erase(v);
}

// Every form's peeling of the community of `all` less `stale` (left in h
// only) against the plain routine's: the level, the edges and vertices
// left, the supports and truss degrees, and the supports the truss upkeep
// goes on from, wherever it keeps them.
void expect_forms_agree(QueryWorld& w, const Pairs& all, const Pairs& stale, const std::vector<int32_t>& Q,
                        int32_t k0) {
  using Form = void (*)(QueryState&, const std::vector<int32_t>&, int32_t&);
  const Form forms[] = {
      plain_Triangle_Truss,
      peel_by_triangle_walks,
      [](QueryState& qs, const std::vector<int32_t>& Q, int32_t& k) { peel_by_bit_rows(qs, Q, k); },
      Triangle_Truss,
      [](QueryState& qs, const std::vector<int32_t>& Q, int32_t& k) {
        peel_by_bit_rows(qs, Q, k, RowPeeling::by_levels);
      },
      [](QueryState& qs, const std::vector<int32_t>& Q, int32_t& k) {
        peel_by_bit_rows(qs, Q, k, RowPeeling::by_trusses);
      }};
  std::vector<int32_t> ks;
  std::vector<Pairs> edges;
  std::vector<Ids> vertices, sup, tdeg, kept;
  for (Form form : forms) {
    w.community(all, Q);
    for (auto [a, b] : stale) w.qs.community.hset.erase(w.e(a, b));
    const Ids members = w.vertices();
    int32_t k = k0;
    form(w.qs, Q, k);
    ks.push_back(k);
    edges.push_back(w.edges());
    vertices.push_back(w.vertices());
    Ids s, t;
    for (auto [a, b] : all)
      if (!std::count(stale.begin(), stale.end(), std::make_pair(a, b))) s.push_back(w.qs.community.sup[w.e(a, b)]);
    for (int32_t v : members) t.push_back(w.qs.community.tdeg[v]);
    sup.push_back(s);
    tdeg.push_back(t);
    Ids u;
    for (int32_t e : w.qs.community.hset.ascending()) u.push_back(kept_support(w.qs, e));
    kept.push_back(u);
  }
  for (size_t f = 1; f < std::size(forms); ++f) {
    SCOPED_TRACE(testing::Message() << "form " << f);
    EXPECT_EQ(ks[f], ks[0]);
    EXPECT_EQ(edges[f], edges[0]);
    EXPECT_EQ(vertices[f], vertices[0]);
    EXPECT_EQ(sup[f], sup[0]);
    EXPECT_EQ(tdeg[f], tdeg[0]);
    EXPECT_EQ(kept[f], kept[0]);
  }
}

// Both forms against the plain peeling on random communities: dense groups
// over a sparse rest, some edges left stale in h, queries of one to four
// vertices (some without an edge, some far apart), claimed levels from 2 to
// far past every support. The second shape's groups are large and dense
// enough for rows of several words over a square of members, and for levels
// that collapse most of a group at once.
TEST(TriangleTruss, BothFormsPeelAsThePlainRoutine) {
  const struct {
    GroupsShape shape;
    unsigned seeds;
  } cases[] = {{{20, 140, 4, 40, 0.4, 6}, 40}, {{70, 200, 50, 150, 0.6, 3}, 8}};
  for (const auto& [shape, seeds] : cases) {
    for (unsigned seed = 1; seed <= seeds; ++seed) {
      std::mt19937 rng(seed);
      auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
      const Pairs all = dense_groups(rng, shape);
      QueryWorld w(all);
      Pairs stale;
      for (auto pr : all)
        if (pick(0, 19) == 0) stale.push_back(pr);
      for (int32_t k0 : {2, 3, 4, 6, 9, 2147483647}) {
        std::vector<int32_t> Q;
        for (int j = pick(1, 4); j > 0; --j) {
          const int32_t q = pick(0, w.qs.gs.n - 1);
          if (std::find(Q.begin(), Q.end(), q) == Q.end()) Q.push_back(q);
        }
        SCOPED_TRACE(testing::Message() << "seed " << seed << " k " << k0 << " Q " << testing::PrintToString(Q));
        expect_forms_agree(w, all, stale, Q, k0);
      }
    }
  }
}

// The two peelings over a square of members against the plain routine on
// communities dense enough for one: groups of near-cliques, so that a lone
// query vertex's densest truss is one group's core, reached after many
// levels or at once from the top, and pairs of query vertices that break
// apart in a level that takes most of the community with it or stay
// joined to the last level.
TEST(TriangleTruss, RowPeelingsAgreeOnDenseCommunities) {
  for (unsigned seed = 1; seed <= 24; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const Pairs all = dense_groups(rng, {60, 140, 40, 140, 0.5, 4});
    QueryWorld w(all);
    for (int32_t k0 : {5, 12, 30, 2147483647}) {
      std::vector<int32_t> Q = {pick(0, w.qs.gs.n - 1)};
      if (pick(0, 1) == 1) {
        const int32_t q = pick(0, w.qs.gs.n - 1);
        if (q != Q[0]) Q.push_back(q);
      }
      SCOPED_TRACE(testing::Message() << "seed " << seed << " k " << k0 << " Q " << testing::PrintToString(Q));
      expect_forms_agree(w, all, {}, Q, k0);
    }
  }
}

// A community whose every edge is in a triangle, so that no edge has
// support 0: two cliques apart, the larger with triangles of support 1
// hung on one of its edges, and queries that hold at the start or never
// (across both cliques, or with a vertex outside the community), with
// claimed levels below, at and past the cliques' supports.
TEST(TriangleTruss, FormsAgreeWhenEverySupportIsAboveZero) {
  Pairs fan;
  for (int v = 20; v < 26; ++v) fan.insert(fan.end(), {{0, v}, {1, v}});
  const Pairs all = join({clique({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), clique({10, 11, 12, 13, 14, 15, 16, 17}), fan});
  QueryWorld w(all);
  const struct {
    std::vector<int32_t> Q;
    int32_t k;
  } cases[] = {{{3}, 9}, {{3}, 12}, {{20}, 5}, {{20, 4}, 6}, {{3, 12}, 4}, {{3, 12}, 2147483647}, {{12, 15}, 8},
               {{12, 15}, 9}, {{3, 19}, 5}};
  for (const auto& [Q, k] : cases) {
    SCOPED_TRACE(testing::Message() << "k " << k << " Q " << testing::PrintToString(Q));
    expect_forms_agree(w, all, {}, Q, k);
  }
}

}  // namespace
}  // namespace tk::test

#include "upkeep/truss_maintenance.hpp"

#include <algorithm>
#include <random>
#include <set>

#include "upkeep/community_truss.hpp"

#include "upkeep/basic_start.hpp"
#include "upkeep/support_count.hpp"
#include "query_world.hpp"

namespace tk::test {
namespace {

// What the truss upkeep leaves that a later step or the answer reads: the
// removal log, the edges and vertices left, the supports over every pair of
// `all` (-9 for an edge gone) and the truss degrees of `members`.
struct UpkeepState {
  Ids log;
  Pairs edges;
  Ids vertices, sups, tdegs;
};

UpkeepState upkeep_state(QueryWorld& w, const Pairs& all, const Ids& members) {
  UpkeepState t{Ids(w.qs.removal.rm.begin(), w.qs.removal.rm.begin() + w.qs.removal.rm_m), w.edges(), w.vertices(), {}, {}};
  for (auto [a, b] : all)
    t.sups.push_back(w.qs.community.hset.contains(w.e(a, b)) ? kept_support(w.qs, w.e(a, b)) : -9);
  for (int32_t v : members) t.tdegs.push_back(w.qs.community.tdeg[v]);
  return t;
}

// Every form of a run against the first: the same verdicts, and the same
// state after each deletion accepted.
void expect_forms_agree(const std::vector<std::vector<bool>>& kept, const std::vector<std::vector<UpkeepState>>& states) {
  for (size_t form = 1; form < states.size(); ++form) {
    SCOPED_TRACE(testing::Message() << "form " << form);
    EXPECT_EQ(kept[form], kept[0]);
    EXPECT_EQ(states[form].size(), states[0].size());
    for (size_t i = 0; i < std::min(states[form].size(), states[0].size()); ++i) {
      SCOPED_TRACE(testing::Message() << "after deletion " << i);
      EXPECT_EQ(states[form][i].log, states[0][i].log);
      EXPECT_EQ(states[form][i].edges, states[0][i].edges);
      EXPECT_EQ(states[form][i].vertices, states[0][i].vertices);
      EXPECT_EQ(states[form][i].sups, states[0][i].sups);
      EXPECT_EQ(states[form][i].tdegs, states[0][i].tdegs);
    }
  }
}

// Lays out the community, counts supports and truss degrees, sets the level.
void prepare(QueryWorld& w, const Pairs& edges, const std::vector<int>& Q, int k) {
  w.community(edges, Q);
  Triangle_Counting(w.qs);
  w.qs.community.kmax = k;
}

TEST(EfficientTrussMaintain, FourCliqueGoesWhole) {
  // Deleting vertex 0 of an isolated 4-clique at k = 4 takes everything; a
  // query vertex that dies in the edge phase stops the final phase at itself.
  const Pairs all = {{0, 1}, {0, 2}, {1, 2}, {2, 3}, {0, 3}, {1, 3}};  // order of removal
  struct Case {
    std::vector<int> Q;
    bool ok;
    std::vector<int> left;
  } cases[] = {
      {{}, true, {}},
      {{3}, false, {}},
      {{2}, false, {3}},
      {{1}, false, {2, 3}},
  };
  QueryWorld w(clique({0, 1, 2, 3}));
  for (const Case& c : cases) {
    prepare(w, clique({0, 1, 2, 3}), c.Q, 4);
    std::vector<int32_t> list = {0};
    EXPECT_EQ(Efficient_Truss_Maintain(w.qs, list), c.ok);
    EXPECT_EQ(list, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(w.logged(), all);
    EXPECT_TRUE(w.qs.community.hset.empty());
    EXPECT_EQ(w.vertices(), c.left);
  }
}

TEST(EfficientTrussMaintain, SupportAboveTheLevelOnlyGoesDown) {
  // At k = 3 the 4-clique loses vertex 0 and keeps the triangle 1-2-3.
  QueryWorld w(clique({0, 1, 2, 3}));
  prepare(w, clique({0, 1, 2, 3}), {}, 3);
  std::vector<int32_t> list = {0};
  EXPECT_TRUE(Efficient_Truss_Maintain(w.qs, list));
  EXPECT_EQ(list, (std::vector<int32_t>{0}));
  EXPECT_EQ(w.logged(), (Pairs{{0, 1}, {0, 2}, {0, 3}}));
  EXPECT_EQ(w.vertices(), (std::vector<int>{1, 2, 3}));
  for (auto [a, b] : clique({1, 2, 3})) EXPECT_EQ(w.qs.community.sup[w.e(a, b)], 1);
  for (int v : {1, 2, 3}) EXPECT_EQ(w.qs.community.tdeg[v], 2);
}

TEST(EfficientTrussMaintain, TrianglesFromTheSmallerIdOnATie) {
  // A fan of three triangles around 1-5. Both ends of 1-5 have four entries,
  // so its triangles are met in h[1]'s order (4, 0, 3), not h[5]'s (0, 4, 3),
  // which decides the order in which the fan's vertices die.
  QueryWorld w(Pairs{{0, 1}, {0, 5}, {1, 3}, {1, 4}, {1, 5}, {3, 5}, {4, 5}});
  prepare(w, {{1, 5}, {0, 5}, {1, 4}, {4, 5}, {0, 1}, {1, 3}, {3, 5}}, {}, 3);
  std::vector<int32_t> list = {1};
  EXPECT_TRUE(Efficient_Truss_Maintain(w.qs, list));
  EXPECT_EQ(list, (std::vector<int32_t>{1, 4, 0, 5, 3}));
  EXPECT_TRUE(w.qs.community.hset.empty());
  EXPECT_EQ(w.logged().size(), 7u);
}

TEST(EfficientTrussMaintain, QueryVertexRefusedInVertexPhase) {
  QueryWorld w(clique({0, 1, 2, 3}));
  // Listed first: refused before anything but the listed truss degrees changes.
  prepare(w, clique({0, 1, 2, 3}), {0}, 4);
  std::vector<int32_t> list = {0};
  EXPECT_FALSE(Efficient_Truss_Maintain(w.qs, list));
  EXPECT_EQ(w.qs.community.tdeg[0], 0);
  EXPECT_EQ(w.qs.community.tdeg[1], 3);
  EXPECT_EQ(w.edges().size(), 6u);
  EXPECT_EQ(w.qs.removal.rm_m, 0);
  EXPECT_EQ(w.vertices(), (std::vector<int>{0, 1, 2, 3}));

  // Its truss degree reaches 0 in the vertex phase: refused when the phase
  // gets to it, before any edge of the queue is handled.
  prepare(w, clique({0, 1, 2}), {2}, 3);
  list = {0, 1};
  EXPECT_FALSE(Efficient_Truss_Maintain(w.qs, list));
  EXPECT_EQ(list, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(w.logged(), (Pairs{{0, 1}, {1, 2}}));
  EXPECT_EQ(w.edges(), (Pairs{{0, 2}}));
  EXPECT_EQ(w.vertices(), (std::vector<int>{0, 1, 2}));
}

TEST(EfficientTrussMaintain, StaleEntriesStillCountDown) {
  // Three triangles hanging together at 1 and 2; k = 3.
  QueryWorld w(Pairs{{0, 1}, {0, 2}, {1, 2}, {1, 3}, {1, 4}, {3, 4}, {2, 5}, {2, 6}, {5, 6}});
  prepare(w, {{0, 1}, {0, 2}, {1, 2}, {1, 3}, {1, 4}, {3, 4}, {2, 5}, {2, 6}, {5, 6}}, {3}, 3);
  std::vector<int32_t> list = {0};
  EXPECT_TRUE(Efficient_Truss_Maintain(w.qs, list));
  // 1-2 lost its only triangle and left with both ends alive.
  EXPECT_EQ(w.logged(), (Pairs{{0, 1}, {0, 2}, {1, 2}}));
  EXPECT_EQ(list, (std::vector<int32_t>{0}));
  EXPECT_EQ(w.vertices(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(w.qs.community.tdeg[1], 2);
  EXPECT_EQ(w.qs.community.tdeg[2], 2);

  // h[2] still lists 1-2: deleting 2 counts 1 down once more for it.
  list = {2};
  EXPECT_TRUE(Efficient_Truss_Maintain(w.qs, list));
  EXPECT_EQ(list, (std::vector<int32_t>{2, 5, 6}));
  EXPECT_EQ(w.logged(), (Pairs{{0, 1}, {0, 2}, {1, 2}, {2, 5}, {5, 6}, {2, 6}}));
  EXPECT_EQ(w.qs.community.tdeg[1], 1);
  EXPECT_EQ(w.vertices(), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(w.edges(), (Pairs{{1, 3}, {1, 4}, {3, 4}}));
}

TEST(K2TrussMaintain, PathCases) {
  struct Case {
    std::vector<int32_t> list;
    std::vector<int> Q;
    bool ok;
    std::vector<int32_t> grown;
    std::vector<int> left;
    Pairs logged;
  } cases[] = {
      {{1}, {}, true, {1, 0, 2}, {}, {{0, 1}, {1, 2}}},           // the middle takes both ends
      {{0}, {}, true, {0}, {1, 2}, {{0, 1}}},                     // an end leaves the rest
      {{1}, {2}, false, {1, 0, 2}, {0, 1, 2}, {{0, 1}, {1, 2}}},  // refused in the deletion walk
      {{0}, {0}, false, {0}, {0, 1, 2}, {}},
  };
  QueryWorld w(Pairs{{0, 1}, {1, 2}});
  for (const Case& c : cases) {
    prepare(w, {{0, 1}, {1, 2}}, c.Q, 2);
    std::vector<int32_t> list = c.list;
    EXPECT_EQ(K2_Truss_Maintain(w.qs, list), c.ok);
    EXPECT_EQ(list, c.grown);
    EXPECT_EQ(w.vertices(), c.left);
    EXPECT_EQ(w.logged(), c.logged);
  }
}

// After the peeling the triangle walks read the rows of bits and the live
// copies of h; without rows they read the live copies with partner marks,
// and without either the full lists. Deletion after deletion, on random
// dense groups over a sparse rest, the three give the same removal log,
// community, supports and truss degrees.
struct FormRuns {
  // Communities whose rows keep the supports by pair of members, and by
  // edge position; deletions over the square of members whose cascade took
  // out more edges than the walks read ahead of their turn.
  int squared = 0, by_position = 0, long_squared = 0;
};

// Seeds [from, to] of groups shaped `shape`, the level asked of the peeling
// drawn from [k_lo, k_hi] (it may settle lower); up to `most_steps`
// deletions of one to three random vertices.
FormRuns rows_against_lists(unsigned from, unsigned to, const GroupsShape& shape, int k_lo, int k_hi, int most_steps) {
  FormRuns runs;
  for (unsigned seed = from; seed <= to; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const Pairs all = dense_groups(rng, shape);
    QueryWorld w(all);
    const int32_t top = w.qs.gs.n - 1;
    std::vector<int32_t> Q = {pick(0, top)};
    if (pick(0, 1)) Q.push_back(pick(0, top));
    if (Q.size() == 2 && Q[0] == Q[1]) Q.pop_back();
    std::vector<std::vector<int32_t>> steps;
    for (int i = pick(1, most_steps); i > 0; --i) {
      std::vector<int32_t> list;
      for (int j = pick(1, 3); j > 0; --j) list.push_back(pick(0, top));
      steps.push_back(list);
    }
    const int32_t asked = k_lo + static_cast<int32_t>(seed % static_cast<unsigned>(k_hi - k_lo + 1));
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    // Per form, the state after each deletion the upkeep accepted. A refusal
    // leaves the community part-way through its cascade, the walk over the
    // rows stopping as soon as a query vertex is to go (the refinement then
    // restores its best community from the log): only the verdict counts.
    using State = UpkeepState;
    std::vector<std::vector<State>> states;
    std::vector<std::vector<bool>> kept;
    for (int form = 0; form < 3; ++form) {
      w.community(all, Q);
      const Ids members = w.vertices();
      int32_t k = asked;
      Triangle_Truss(w.qs, Q, k);
      w.qs.community.kmax = k;
      const bool squared = w.qs.community.row_sup_kept && w.qs.community.rows.squared();
      if (form == 0 && w.qs.community.row_sup_kept) ++(squared ? runs.squared : runs.by_position);
      if (form >= 1) w.qs.community.rows.clear();
      if (form == 2) w.qs.community.h[members[0]];  // touching a list ends the live copies
      const auto state = [&] { return upkeep_state(w, all, members); };
      std::vector<bool> oks;
      std::vector<State> seen = {state()};
      for (std::vector<int32_t> list : steps) {
        bool fine = true;
        for (int32_t v : list) fine = fine && w.qs.community.hvset.contains(v);
        if (!fine) continue;
        const int64_t before = w.qs.removal.rm_m;
        oks.push_back(Efficient_Truss_Maintain(w.qs, list));
        if (form == 0 && squared && w.qs.removal.rm_m - before > 64) ++runs.long_squared;
        if (!oks.back()) break;
        seen.push_back(state());
      }
      kept.push_back(oks);
      states.push_back(seen);
    }
    expect_forms_agree(kept, states);
  }
  return runs;
}

TEST(EfficientTrussMaintain, RowsAndLiveListsWalkAsTheFullLists) {
  const FormRuns runs = rows_against_lists(1, 30, {20, 120, 5, 36, 0.5, 5}, 3, 6, 4);
  EXPECT_GT(runs.squared, 0);
  EXPECT_GT(runs.by_position, 0);
}

// The same over large dense groups peeled from high levels, where a
// deletion often brings the whole group down, queue after queue of edges
// long past what the walks read ahead, and often reaches a query vertex.
TEST(EfficientTrussMaintain, RowsWalkAsTheFullListsThroughLongCascades) {
  const FormRuns runs = rows_against_lists(1, 150, {40, 110, 25, 70, 0.6, 3}, 8, 30, 6);
  EXPECT_GT(runs.squared, 50);
  EXPECT_GT(runs.long_squared, 50);
}

// The upkeep over the rows shows most refusals from the rows, before the
// cascade would reach the query vertex that goes; with that turned off
// every cascade runs to its verdict. Deletion after deletion until a
// refusal, on random groups peeled from levels 3 to 40 (sparse ones, and
// dense ones that a deletion often brings down whole), with query vertices
// inside the groups or anywhere and now and then in the deleted list:
// the same verdicts, and the same removal log, community, supports and
// truss degrees after every deletion accepted.
struct ShownRuns {
  // Refusals, those shown before the cascade reached the query vertex when
  // asked to show them every few walks, and those shown earlier so than
  // by the upkeep left to itself.
  int refusals = 0, shown = 0, shown_later = 0, accepted = 0;
};

ShownRuns refusals_against_cascades(unsigned from, unsigned to, const GroupsShape& shape, int k_lo, int k_hi) {
  ShownRuns runs;
  for (unsigned seed = from; seed <= to; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const Pairs all = dense_groups(rng, shape);
    QueryWorld w(all);
    const int32_t top = w.qs.gs.n - 1;
    // Query vertices of high degree sit in the groups, where they go late
    // or never; the others go early.
    std::vector<int32_t> by_degree(static_cast<size_t>(top) + 1);
    for (int32_t v = 0; v <= top; ++v) by_degree[static_cast<size_t>(v)] = v;
    std::stable_sort(by_degree.begin(), by_degree.end(),
                     [&](int32_t a, int32_t b) { return degree(w.qs.gs, a) > degree(w.qs.gs, b); });
    std::vector<int32_t> Q;
    for (int i = pick(1, 3); i > 0; --i) {
      const int32_t q = pick(0, 1) ? by_degree[static_cast<size_t>(pick(0, std::min(top, 15)))] : pick(0, top);
      if (std::find(Q.begin(), Q.end(), q) == Q.end()) Q.push_back(q);
    }
    std::vector<std::vector<int32_t>> steps;
    for (int i = pick(1, 5); i > 0; --i) {
      std::vector<int32_t> list;
      for (int j = pick(1, 2) == 1 ? pick(1, 3) : pick(4, 12); j > 0; --j) list.push_back(pick(0, top));
      if (pick(0, 7) == 0) list.push_back(Q[static_cast<size_t>(pick(0, static_cast<int>(Q.size()) - 1))]);
      steps.push_back(list);
    }
    const int32_t asked = pick(k_lo, k_hi);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    using State = UpkeepState;
    std::vector<std::vector<State>> states;
    std::vector<std::vector<bool>> kept;
    std::vector<int64_t> refused_log;
    // Shown as the upkeep sees fit, or before the edge phase and then every
    // few walks.
    for (const int form : {0, 1, 2}) {
      const bool prove = form > 0;
      w.community(all, Q);
      const Ids members = w.vertices();
      int32_t k = asked;
      Triangle_Truss(w.qs, Q, k);
      w.qs.community.kmax = k;
      w.qs.community.prove_refusals = prove;
      w.qs.community.refusal_every = form == 2 ? static_cast<size_t>(pick(1, 8)) : 0;
      if (!w.qs.community.row_sup_kept || k < 3) break;
      const auto state = [&] { return upkeep_state(w, all, members); };
      std::vector<bool> oks;
      std::vector<State> seen = {state()};
      for (std::vector<int32_t> list : steps) {
        bool fine = true;
        for (int32_t v : list) fine = fine && w.qs.community.hvset.contains(v);
        if (!fine) continue;
        oks.push_back(Efficient_Truss_Maintain(w.qs, list));
        if (!oks.back()) {
          refused_log.push_back(w.qs.removal.rm_m);
          break;
        }
        seen.push_back(state());
      }
      kept.push_back(oks);
      states.push_back(seen);
    }
    w.qs.community.prove_refusals = true;
    w.qs.community.refusal_every = 0;
    if (kept.size() < 3) continue;
    expect_forms_agree(kept, states);
    runs.accepted += static_cast<int>(states[0].size()) - 1;
    if (refused_log.size() == 3) {
      ++runs.refusals;
      // Shown before the cascade got as far as the query vertex; a short
      // cascade is shown only when asked to be, between walks.
      if (refused_log[2] < refused_log[0]) ++runs.shown;
      if (refused_log[2] < refused_log[1]) ++runs.shown_later;
    }
  }
  return runs;
}

TEST(EfficientTrussMaintain, RefusalsShownFromTheRowsAsTheCascadeGives) {
  const ShownRuns sparse = refusals_against_cascades(1, 150, {20, 120, 5, 36, 0.5, 5}, 3, 8);
  EXPECT_GT(sparse.refusals, 10);
  EXPECT_GT(sparse.accepted, 20);
  const ShownRuns dense = refusals_against_cascades(1, 200, {60, 150, 40, 110, 0.6, 3}, 8, 40);
  EXPECT_GT(dense.refusals, 30);
  EXPECT_GT(dense.shown, 4);
  EXPECT_GT(dense.accepted, 50);
  // Groups near cliques, whose peeling leaves few entries of edges gone.
  const ShownRuns near = refusals_against_cascades(1, 200, {40, 100, 20, 60, 0.9, 1}, 8, 40);
  EXPECT_GT(near.shown, 4);
  EXPECT_GT(near.shown_later, 0);
}

// The edges of `all` that lie in a triangle of edges that do, again and
// again until none is left without one: the 3-truss, in the order given.
Pairs three_truss(const Pairs& all) {
  std::set<std::pair<int, int>> in(all.begin(), all.end());
  auto has = [&](int a, int b) { return in.count({std::min(a, b), std::max(a, b)}) > 0; };
  for (bool changed = true; changed;) {
    changed = false;
    std::map<int, std::set<int>> nb;
    for (auto [a, b] : in) {
      nb[a].insert(b);
      nb[b].insert(a);
    }
    for (auto it = in.begin(); it != in.end();) {
      bool closed = false;
      for (int x : nb[it->first])
        if (x != it->second && has(x, it->second)) closed = true;
      if (closed) {
        ++it;
      } else {
        it = in.erase(it);
        changed = true;
      }
    }
  }
  Pairs out;
  for (auto p : all)
    if (in.count(p)) out.push_back(p);
  return out;
}

// At level 3, with upward lists laid beside the supports, the triangles
// of a deleted vertex are met from them and lowered in the order of the
// walks of its edges. Deletion after deletion until a refusal, on random
// dense groups over a sparse rest: the same verdicts, grown lists (the
// order in which vertices went), supports, truss degrees, community and
// removals as the walks, the removals of a deletion as a set (the order in
// which one deletion logs them is its own); also when a vertex with more
// triangles than may be held at once is walked edge by edge instead, with
// the vertices listed after it.
TEST(EfficientTrussMaintain, UpwardListsLowerAsTheWalks) {
  int deletions = 0, grown = 0;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::mt19937 draw(seed);
    const Pairs all = three_truss(dense_groups(draw, {30, 200, 10, 60, 0.2, 4}));
    if (all.empty()) continue;
    QueryWorld w(all);
    struct State {
      bool ok;
      Ids grown;
      Pairs edges;
      Ids vertices, sups, tdegs, removed;
    };
    std::vector<std::vector<State>> runs;
    for (int form = 0; form < 3; ++form) {
      std::mt19937 rng(seed * 7919u);
      w.qs.work.met_limit = form == 2 ? 1 + seed % 8 : 0;
      auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
      std::set<int> ends;
      for (auto [a, b] : all) ends.insert({a, b});
      const Ids members(ends.begin(), ends.end());
      Ids Q = {members[pick(0, static_cast<int>(members.size()) - 1)]};
      if (pick(0, 1)) Q.push_back(members[pick(0, static_cast<int>(members.size()) - 1)]);
      if (Q.size() == 2 && Q[0] == Q[1]) Q.pop_back();
      w.community(all, Q);
      Community& com = w.qs.community;
      com.h.keep_live([&](int32_t e) { return com.hset.contains(e); });
      for (int32_t v : members) com.tdeg[v] = static_cast<int32_t>(com.h.size_of(v));
      count_supports(w.qs, members, true);
      com.kmax = 3;
      if (form == 0) com.up.forget();
      std::vector<State> seen;
      for (int step = 0; step < 200 && com.hvset.size() > 0; ++step) {
        const Ids left = w.vertices();
        std::vector<int32_t> list;
        for (int j = pick(0, 5) == 0 ? 2 : 1; j > 0; --j) {
          const int32_t v = left[pick(0, static_cast<int>(left.size()) - 1)];
          if (std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
        }
        const int64_t before = w.qs.removal.rm_m;
        State t;
        t.ok = Efficient_Truss_Maintain(w.qs, list);
        t.grown = list;
        t.removed.assign(w.qs.removal.rm.begin() + before, w.qs.removal.rm.begin() + w.qs.removal.rm_m);
        std::sort(t.removed.begin(), t.removed.end());
        if (t.ok) {
          t.edges = w.edges();
          t.vertices = w.vertices();
          for (auto [a, b] : all) t.sups.push_back(com.hset.contains(w.e(a, b)) ? com.sup[w.e(a, b)] : -9);
          for (int32_t v : members) t.tdegs.push_back(com.tdeg[v]);
        }
        seen.push_back(t);
        if (!t.ok) break;
      }
      runs.push_back(seen);
    }
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    for (int form = 1; form < 3; ++form) {
      SCOPED_TRACE(testing::Message() << "form " << form);
      ASSERT_EQ(runs[form].size(), runs[0].size());
      for (size_t i = 0; i < runs[0].size(); ++i) {
        SCOPED_TRACE(testing::Message() << "deletion " << i);
        const State &a = runs[0][i], &b = runs[form][i];
        EXPECT_EQ(b.ok, a.ok);
        EXPECT_EQ(b.grown, a.grown);
        EXPECT_EQ(b.removed, a.removed);
        EXPECT_EQ(b.edges, a.edges);
        EXPECT_EQ(b.vertices, a.vertices);
        EXPECT_EQ(b.sups, a.sups);
        EXPECT_EQ(b.tdegs, a.tdegs);
        if (form == 1) {
          ++deletions;
          grown += a.grown.size() > 1;
        }
      }
    }
    w.qs.work.met_limit = 0;
  }
  // Deletions that took other vertices with them, the case where the order
  // decides.
  EXPECT_GT(grown, 100);
  EXPECT_GT(deletions, 500);
}

}  // namespace
}  // namespace tk::test

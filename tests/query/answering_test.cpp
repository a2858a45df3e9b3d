/*
 * Checks how a query's answer is computed, restored and printed, from single functions up to whole
 * runs over random graphs. A test builds a QueryWorld from edges and keywords, calls the code
 * under test, and reads the outcome from the QueryState: the vertex set hvset, the edge set hset,
 * the lists h and the removal log rm. Calls change that state, so cases that must start alike use
 * copies of one world or worlds built from the same input. The random test has no stored answers;
 * it recomputes distances and triangles from the reported edges.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "query/answering.hpp"
#include "query_world.hpp"

namespace tk {
namespace {

using test::clique;
using test::Ids;
using test::Pairs;
using test::QueryWorld;
using test::range;

// Hands the callback an open file, commits it and returns the text read back; the commit comes
// first so that the text is that of the finished file. EXPECT is used because gtest's ASSERT
// macros return no value and cannot stand in a function that returns a string.
std::string written(const test::TempDir& dir, const std::function<void(OutFile&)>& write) {
  OutFile out;
  Status st = out.open(dir.file("out"));
  EXPECT_TRUE(st.ok()) << st.error;
  write(out);
  st = out.commit();
  EXPECT_TRUE(st.ok()) << st.error;
  return test::read_text(dir.file("out"));
}

TEST(ResultFormats, StatisticsLineAndCommunityBlock) {
  QueryWorld w(clique(range(0, 10)), {});
  QueryState& qs = w.qs;
  // n = 100, query 3, 0.12345 s, community {2, 5, 7, 9} with 5 edges, kmax 3.
  qs.stats.querydist = 100;
  qs.stats.diameter = 0;
  qs.stats.total_t = 0.12345;
  qs.stats.loop = 0;
  qs.stats.hn = qs.stats.hm = 0;
  for (int32_t v : {9, 2, 7, 5}) qs.community.hvset.insert(v);
  // Only the number of edges is printed, so the ids need not join the four vertices.
  for (int32_t e = 0; e < 5; ++e) qs.community.hset.insert(e);
  qs.community.kmax = 3;
  // After the query number come querydist, diameter, the time with five decimals and loop, then a
  // tab, hn, hm, the vertex count 4, the edge count 5 and kmax 3.
  EXPECT_EQ(written(w.dir, [&](OutFile& o) { Fprint_Statistics(o, qs, 3); }), "#3 100 0 0.12345 0 \t 0 0 4 5 3\n");
  EXPECT_EQ(written(w.dir, [&](OutFile& o) { Fprint_Community(o, qs, 3); }), "#3 4\n2 5 7 9 \n");

  qs.stats.hn = 12;
  qs.stats.hm = 34;
  qs.stats.total_t = 2.5;
  EXPECT_EQ(written(w.dir, [&](OutFile& o) { Fprint_Statistics(o, qs, 11); }), "#11 100 0 2.50000 0 \t 12 34 4 5 3\n");
  qs.community.hvset.clear();
  // An empty community still gets its second line, left blank, so the block stays two lines long.
  EXPECT_EQ(written(w.dir, [&](OutFile& o) { Fprint_Community(o, qs, 3); }), "#3 0\n\n");
}

// Sorted (neighbour, edge) pairs of h[v] whose edge is in the community.
std::vector<std::pair<int, int>> listed(const QueryState& qs, int32_t v) {
  // Takes the whole of h[v] without consulting hset, so an entry left over from a removed edge
  // would fail the comparison. Sorting hides the list's own order, which a later test checks.
  std::vector<std::pair<int, int>> out;
  for (const endpoint& x : qs.community.h.at(v)) out.emplace_back(x.u, x.eid);
  std::sort(out.begin(), out.end());
  return out;
}

// ShowComunity brings back the edges in the removal log from index rm_point up to rm_m. Here the
// log is (2,3), (0,1), (0,2), (1,2): mark 0 restores all four, mark 1 leaves out (2,3) and with it
// vertex 3, and mark 4 equals rm_m and restores nothing.
TEST(ShowComunity, PutsBackWhatFollowsTheMark) {
  const Pairs edges = {{0, 1}, {0, 2}, {1, 2}, {2, 3}, {5, 6}};
  const QueryWorld world(edges, {});
  for (int64_t mark : {0, 1, 4}) {
    QueryWorld w(world);
    w.community_at({{0, 1}, {0, 2}, {1, 2}, {2, 3}}, {0}, 3);
    QueryState& qs = w.qs;
    qs.community.hvset.insert(5);  // a vertex without community edges
    // Removal order: (2,3), then the triangle.
    for (auto [a, b] : Pairs{{2, 3}, {0, 1}, {0, 2}, {1, 2}}) {
      qs.community.hset.erase(w.e(a, b));
      qs.removal.rm[qs.removal.rm_m++] = w.e(a, b);
    }
    // Vertex 5 stays in hvset, yet no expected vertex list below holds it: the vertex set must be
    // rebuilt from the restored edges, not added to.
    for (int32_t v : {0, 1, 2, 3}) qs.community.hvset.erase(v);
    qs.removal.rm_point = mark;
    ShowComunity(qs);
    if (mark == 0) {
      EXPECT_EQ(w.vertices(), (Ids{0, 1, 2, 3}));
      EXPECT_EQ(qs.community.hset.size(), 4u);
      EXPECT_EQ(listed(qs, 2), (std::vector<std::pair<int, int>>{{0, w.e(0, 2)}, {1, w.e(1, 2)}, {3, w.e(2, 3)}}));
      EXPECT_EQ(listed(qs, 3), (std::vector<std::pair<int, int>>{{2, w.e(2, 3)}}));
    } else if (mark == 1) {
      // Vertex 3 lost its edge before the mark: it is not put back.
      EXPECT_EQ(w.vertices(), (Ids{0, 1, 2}));
      EXPECT_EQ(qs.community.hset.size(), 3u);
      EXPECT_FALSE(qs.community.hset.contains(w.e(2, 3)));
      EXPECT_EQ(listed(qs, 2), (std::vector<std::pair<int, int>>{{0, w.e(0, 2)}, {1, w.e(1, 2)}}));
      EXPECT_TRUE(listed(qs, 3).empty());
    } else {
      EXPECT_TRUE(w.vertices().empty());
      EXPECT_TRUE(qs.community.hset.empty());
      EXPECT_TRUE(listed(qs, 0).empty());
    }
    EXPECT_TRUE(listed(qs, 5).empty());
  }
}

TEST(ShowComunity, ListsHoldTheEdgesByAscendingId) {
  // A 6-clique less one edge, put back from the removal log in an order of
  // its own: each list holds its vertex's edges by ascending id, the
  // vertices are the ends of the edges.
  const QueryWorld world(test::join({clique(range(0, 6)), {{6, 7}}}), {});
  QueryWorld w(world);
  Pairs edges = clique(range(0, 6));
  edges.erase(edges.begin() + 3);
  w.community({}, {0}, {6});
  for (size_t i = 0; i < edges.size(); ++i) {
    // With one edge removed 14 are left, and 5 shares no factor with 14, so the steps visit each
    // edge once: 0, 5, 10, 1, 6 and so on. With all 15 edges they would cycle through three.
    const auto [a, b] = edges[(i * 5) % edges.size()];
    w.qs.removal.rm[w.qs.removal.rm_m++] = w.e(a, b);
  }
  ShowComunity(w.qs);
  EXPECT_EQ(w.vertices(), range(0, 6));
  for (int32_t v = 0; v < 6; ++v) {
    std::vector<std::pair<int, int>> want;
    for (auto [a, b] : edges)
      if (a == v || b == v) want.emplace_back(w.e(a, b), a == v ? b : a);
    std::sort(want.begin(), want.end());
    // Not sorted, unlike want: the comparison covers the order in which h keeps the entries.
    std::vector<std::pair<int, int>> got;
    for (const endpoint& x : w.qs.community.h.at(v)) got.emplace_back(x.eid, x.u);
    EXPECT_EQ(got, want) << v;
  }
}

TEST(AnswerQuery, UnanswerableQueriesAreFailedSeedsUnderEveryMethod) {
  struct Case {
    Ids Q, W;
    const char* warning;
  } cases[] = {
      {{}, {1}, "warning: query 4: no query vertex; answered as a failed seed\n"},
      {{0, 6}, {1}, "warning: query 4: vertex 6 is outside 0..5; answered as a failed seed\n"},
      {{-1}, {1}, "warning: query 4: vertex -1 is outside 0..5; answered as a failed seed\n"},
      {{0}, {1, 1500001}, "warning: query 4: keyword 1500001 is outside 0..1500000; answered as a failed seed\n"},
      {{0}, {-2}, "warning: query 4: keyword -2 is outside 0..1500000; answered as a failed seed\n"},
  };
  const QueryWorld world(clique(range(0, 6)), {});
  for (Method m : {Method::kBulk, Method::kBasic, Method::kLocal})
    for (const Case& c : cases) {
      QueryWorld w(world);
      // Leaves a community and a log count in the state, as an earlier query might, so the checks
      // below show that a failed seed clears them.
      w.community_at(clique(range(0, 6)), {0}, 4);
      w.qs.removal.rm_m = 3;
      testing::internal::CaptureStderr();
      EXPECT_EQ(answer_query(w.qs, c.Q, c.W, m, 4), Answer::kFailedSeed);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
      EXPECT_TRUE(w.vertices().empty());
      EXPECT_EQ(w.qs.removal.rm_m, 0);
    }
}

// Vertex 3 is within the id range but has no edge. Basic refuses it with a warning and an empty
// community. The next two tests give the same vertex to the other methods: bulk fails without a
// warning and lists it, and local counts it as answered.
TEST(AnswerQuery, BasicRefusesAQueryVertexWithoutEdges) {
  QueryWorld w({{0, 1}, {0, 2}, {1, 2}, {4, 5}}, {{0, {1}}});
  testing::internal::CaptureStderr();
  EXPECT_EQ(answer_query(w.qs, {0, 3}, {1}, Method::kBasic, 2), Answer::kFailedSeed);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: query 2: vertex 3 has no edge; answered as a failed seed\n");
  EXPECT_TRUE(w.vertices().empty());
}

TEST(AnswerQuery, BulkSeedOfAVertexWithoutEdgesListsThatVertex) {
  QueryWorld w({{0, 1}, {0, 2}, {1, 2}, {4, 5}}, {{0, {1}}});
  testing::internal::CaptureStderr();
  EXPECT_EQ(answer_query(w.qs, {3}, {1}, Method::kBulk, 1), Answer::kFailedSeed);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(w.vertices(), (Ids{3}));
}

TEST(AnswerQuery, LocalVertexWithoutEdgesEndsWithAnEmptyCommunity) {
  QueryWorld w({{0, 1}, {0, 2}, {1, 2}, {4, 5}}, {{3, {1}}});
  EXPECT_EQ(answer_query(w.qs, {3}, {1}, Method::kLocal, 1), Answer::kAnswered);
  EXPECT_TRUE(w.vertices().empty());
  EXPECT_EQ(w.qs.community.kmax, 2);
  EXPECT_EQ(w.qs.community.MAXDIST, 2);
}

TEST(AnswerQuery, RepeatedQueryVertexCountsOnce) {
  // Two 5-cliques sharing vertex 4; keywords on one side.
  Pairs edges = clique(range(0, 5));
  for (auto [a, b] : clique(range(4, 9))) edges.emplace_back(a, b);
  std::map<int, Ids> kws{{0, {1}}, {1, {1}}, {2, {1}}, {6, {2}}};
  for (Method m : {Method::kBulk, Method::kBasic, Method::kLocal}) {
    QueryWorld once(edges, kws, true), twice(edges, kws, true);
    // The keyword is repeated in both runs, so apart from the query number only the vertex list
    // differs.
    EXPECT_EQ(answer_query(once.qs, {0, 2}, {1, 1}, m, 1), Answer::kAnswered);
    testing::internal::CaptureStderr();
    EXPECT_EQ(answer_query(twice.qs, {0, 2, 0, 0}, {1, 1}, m, 7), Answer::kAnswered);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "warning: query 7: vertex 0 is listed more than once; it counts once\n");
    EXPECT_EQ(twice.vertices(), once.vertices());
    EXPECT_EQ(twice.qs.community.hset.ascending(), once.qs.community.hset.ascending());
    EXPECT_EQ(twice.qs.community.kmax, once.qs.community.kmax);
    EXPECT_EQ(twice.qs.removal.max_score, once.qs.removal.max_score);
  }
}

TEST(KeywordAnswer, FilesForNoQueryAndForFailedSeeds) {
  QueryWorld w(clique(range(0, 4)), {});
  Status st = Keyword_Answer(w.qs, {}, {}, Method::kBulk, w.dir.file("stats"), w.dir.file("comm"));
  ASSERT_TRUE(st.ok()) << st.error;
  EXPECT_EQ(test::read_text(w.dir.file("comm")), "0\n");
  EXPECT_EQ(test::read_text(w.dir.file("stats")), "");

  testing::internal::CaptureStderr();
  // One query has no vertex and the other names 9, outside 0..3. The community file still counts
  // both and holds an empty block for each, while the statistics file gets no line, so line
  // positions in the two files need not correspond.
  st = Keyword_Answer(w.qs, {{}, {9}}, {{1}, {1}}, Method::kLocal, w.dir.file("stats"), w.dir.file("comm"));
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(st.ok()) << st.error;
  EXPECT_EQ(test::read_text(w.dir.file("comm")), "2\n#1 0\n\n#2 0\n\n");
  EXPECT_EQ(test::read_text(w.dir.file("stats")), "");

  st = Keyword_Answer(w.qs, {}, {}, Method::kBulk, w.dir.file("stats"), w.dir.file("no/such/dir/comm"));
  EXPECT_NE(st.error.find("no/such/dir/comm"), std::string::npos) << st.error;
}

// What every reported community with a positive best score must be.
void check_community(const QueryState& qs, const GraphStore& gs, const Ids& Q, const std::string& what) {
  const Ids vs = qs.community.hvset.ascending();
  for (int32_t q : Q) ASSERT_TRUE(qs.community.hvset.contains(q)) << what << ": query vertex " << q << " missing";
  // Breadth-first search over the edges in hset: queue holds the vertices in order of distance, so
  // the first distance a vertex gets is its shortest.
  auto hops_from = [&](int32_t s) {
    std::map<int32_t, int32_t> dist{{s, 0}};
    std::vector<int32_t> queue{s};
    for (size_t i = 0; i < queue.size(); ++i)
      for (const endpoint& x : qs.community.h.at(queue[i]))
        if (qs.community.hset.contains(x.eid) && !dist.count(x.u)) {
          dist[x.u] = dist[queue[i]] + 1;
          queue.push_back(x.u);
        }
    return dist;
  };
  for (int32_t q : Q) {
    const auto dist = hops_from(q);
    // The search moves only along community edges, so reaching fewer vertices than hvset holds
    // means the community is not in one piece.
    ASSERT_EQ(dist.size(), vs.size()) << what << ": not connected";
    for (auto [v, d] : dist) ASSERT_LE(d, qs.community.MAXDIST) << what << ": vertex " << v << " too far from " << q;
  }
  for (int32_t e : qs.community.hset.ascending()) {
    const edge_pair p = gs.eg[e];
    int triangles = 0;
    // A triangle on edge p needs a third vertex x.u with both its edges in the community. One
    // comes from the list of p.first, the other from find_edge, whose negative result must be
    // ruled out before hset is asked.
    for (const endpoint& x : qs.community.h.at(p.first)) {
      const int32_t other = find_edge(gs, p.second, x.u);
      if (qs.community.hset.contains(x.eid) && other >= 0 && qs.community.hset.contains(other)) ++triangles;
    }
    // A k-truss needs each edge in at least k-2 triangles: kmax 4 asks for 2, kmax 2 for none.
    ASSERT_GE(triangles, qs.community.kmax - 2) << what << ": edge " << p.first << "-" << p.second;
  }
}

TEST(AnswerQuery, ReportedCommunitiesKeepEveryConstraint) {
  int checked[3] = {0, 0, 0};
  const std::pair<int, double> shapes[] = {{40, 0.22}, {60, 0.15}, {30, 0.4}, {80, 0.1}, {50, 0.3}};
  for (auto [n, p] : shapes)
    for (unsigned seed = 1; seed <= 10; ++seed) {
      const Pairs edges = test::random_graph(n, p, seed);
      std::mt19937 rng(seed * 7919);
      std::map<int, Ids> kws;
      for (int v = 0; v < n; ++v)
        for (int k = static_cast<int>(rng() % 4); k > 0; --k) kws[v].push_back(static_cast<int32_t>(rng() % 6));
      std::vector<std::vector<int>> adjacency(n);
      for (auto [a, b] : edges) {
        adjacency[a].push_back(b);
        adjacency[b].push_back(a);
      }
      std::vector<Ids> Qs, Ws;
      for (int i = 0; i < 8; ++i) {
        // Query vertices near each other: a vertex and some of its neighbours.
        const int32_t v = static_cast<int32_t>(rng() % n);
        Ids q{v};
        // Up to four draws, repeats dropped, give one to five distinct query vertices. A vertex
        // without neighbours ends the loop before a remainder by size 0 is taken.
        for (size_t extra = rng() % 5; extra > 0 && !adjacency[v].empty(); --extra) {
          const int32_t u = adjacency[v][rng() % adjacency[v].size()];
          if (std::find(q.begin(), q.end(), u) == q.end()) q.push_back(u);
        }
        Ids kw;
        for (size_t k = 1 + rng() % 3; k > 0; --k) kw.push_back(static_cast<int32_t>(rng() % 6));
        Qs.push_back(q);
        Ws.push_back(kw);
      }
      int mi = 0;
      const QueryWorld world(edges, kws, true);
      for (Method m : {Method::kBulk, Method::kBasic, Method::kLocal}) {
        // One copy serves all eight queries of a method, so each answer must also hold up against
        // the state the previous query left.
        QueryWorld w(world);
        for (size_t i = 0; i < Qs.size(); ++i) {
          testing::internal::CaptureStderr();
          const Answer a = answer_query(w.qs, Qs[i], Ws[i], m, static_cast<int>(i + 1));
          testing::internal::GetCapturedStderr();
          // A restored community is rebuilt from its edges alone: one whose
          // best mark holds a lone query vertex (the truss upkeep can leave a
          // vertex with truss degree but no edge) comes back empty.
          if (a != Answer::kAnswered || !(w.qs.removal.max_score > 0) || w.qs.community.hset.empty()) continue;
          check_community(w.qs, w.gs, Qs[i],
                          "n " + std::to_string(n) + " seed " + std::to_string(seed) + " method " +
                              std::to_string(mi) + " query " + std::to_string(i + 1));
          ++checked[mi];
        }
        ++mi;
      }
    }
  // Each method gets 5 shapes x 10 seeds x 8 queries = 400 queries. Asking for 100 checked ones
  // keeps the test from passing when nearly all were skipped.
  for (int c : checked) EXPECT_GE(c, 100);
}

}  // namespace
}  // namespace tk

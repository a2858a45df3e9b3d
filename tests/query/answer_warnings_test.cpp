// The warnings that explain an answer: a query keyword that no vertex
// carries, and an answer that is the refinement's start community, with the
// constraint it breaks and the values.
#include <gtest/gtest.h>

#include "query/answer_warnings.hpp"
#include "query/answering.hpp"
#include "query_world.hpp"

namespace tk {
namespace {

using test::clique;
using test::Ids;
using test::join;
using test::Pairs;
using test::QueryWorld;
using test::range;

TEST(AnswerWarnings, KeywordsCarriedByNoVertexOnceEachInQueryOrder) {
  QueryWorld w(clique(range(0, 4)), {{0, {1}}, {2, {4}}});
  EXPECT_EQ(uncarried_keywords(w.ks, {1, 7, 7, 3, 4, 2000000}),
            (std::vector<std::string>{"keyword 7 is carried by no vertex", "keyword 3 is carried by no vertex",
                                      "keyword 2000000 is carried by no vertex"}));
  EXPECT_TRUE(uncarried_keywords(w.ks, {4, 1, 1}).empty());
  EXPECT_TRUE(uncarried_keywords(w.ks, {}).empty());
}

TEST(AnswerWarnings, AnUnrefinedAnswerNamesTheConstraintItBreaks) {
  // A 4-clique 0..3 with a triangle 3, 4, 5 hanging off it; a path 6-7-8-9-10;
  // a triangle 11, 12, 13 apart; an edge 14-15. Vertex 1 carries
  // keyword 5, vertex 14 keyword 6.
  const Pairs edges = join({clique(range(0, 4)), clique({3, 4, 5}), {{6, 7}, {7, 8}, {8, 9}, {9, 10}},
                            clique({11, 12, 13}), {{14, 15}}});
  const std::string lead = "the refinement kept no step, so the answer is the community it started from";
  struct Case {
    Pairs community;
    Ids Q, W;
    int32_t kmax, bound;
    double max_score;
    std::string warning;
  } cases[] = {
      // A kept step meets both constraints by itself: nothing to say but a
      // query vertex that the answer, made of the kept edges, lacks.
      {{{6, 7}, {7, 8}, {8, 9}, {9, 10}}, {6, 10}, {5}, 2, 1, 0.5, ""},
      {clique(range(0, 4)), {0, 14}, {5}, 4, 1, 0.5,
       "the community the refinement kept has no edge at query vertex 14, so the answer, made of its edges, lacks it"},
      {{}, {14, 0, 9}, {5}, 4, 1, 0.5,
       "the community the refinement kept has no edge at query vertices 14, 0 and 9, so the answer, made of its "
       "edges, lacks them"},
      // Both constraints kept and a keyword carried: a refused first step.
      {clique(range(0, 4)), {0}, {5}, 4, 2, 0, ""},
      {join({clique(range(0, 4)), clique({3, 4, 5})}), {0}, {5}, 4, 3, 0,
       lead + ", which breaks its truss level 4 (the edge between 3 and 4 lies in 1 triangle of it, fewer than "
              "k-2 = 2)"},
      {{{6, 7}, {7, 8}, {8, 9}, {9, 10}}, {6, 10, 8}, {5}, 2, 3, 0,
       lead + ", which breaks the distance bound of 3 hops (query vertices 6 and 10 are 4 hops apart in it)"},
      {{{6, 7}, {7, 8}, {8, 9}, {9, 10}}, {7, 6}, {5}, 2, 2, 0,
       lead + ", which breaks the distance bound of 2 hops (vertex 10 is 4 hops from query vertex 6 in it)"},
      {join({clique(range(0, 4)), clique({11, 12, 13})}), {0, 12}, {5}, 3, 2, 0,
       lead + ", which breaks the distance bound of 2 hops (query vertices 0 and 12 are not connected in it)"},
      {join({clique(range(0, 4)), clique({11, 12, 13})}), {0}, {5}, 3, 2, 0,
       lead + ", which breaks the distance bound of 2 hops (vertex 11 is not connected to query vertex 0 in it)"},
      {clique(range(0, 4)), {0, 14, 9}, {5}, 4, 2, 0, lead + ", which lacks query vertices 14 and 9"},
      {join({clique(range(0, 4)), clique({3, 4, 5})}), {4, 14}, {5}, 3, 1, 0,
       lead + ", which lacks query vertex 14 and breaks the distance bound of 1 hop (vertex 0 is 2 hops from query "
              "vertex 4 in it)"},
      {clique({11, 12, 13}), {11}, {5, 6}, 3, 1, 0,
       lead + ": none of its vertices carries a query keyword, so no step scored above 0"},
      {clique({11, 12, 13}), {11}, {}, 3, 1, 0, lead + ": the query has no keyword to score it by"},
  };
  QueryWorld w(edges, {{1, {5}}, {14, {6}}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    w.community(c.community, c.Q);
    w.qs.community.kmax = c.kmax;
    w.qs.community.MAXDIST = c.bound;
    w.qs.removal.max_score = c.max_score;
    EXPECT_EQ(unrefined_answer(w.qs, c.Q, c.W), c.warning);
  }
}

TEST(AnswerWarnings, TheTrussBreakOfASparseAnswerIsTheSameAsOfADenseOne) {
  // The square of the path 0..69 is too sparse for rows of bits; with a
  // 4-clique on 0..3 it stays sparse and with a 10-clique on 0..9 the rows
  // pay: each is counted its own way and names its weakest edge.
  Pairs square;
  for (int32_t i = 0; i + 1 < 70; ++i) square.emplace_back(i, i + 1);
  for (int32_t i = 0; i + 2 < 70; ++i) square.emplace_back(i, i + 2);
  const std::string lead = "the refinement kept no step, so the answer is the community it started from";
  struct Case {
    Pairs community;
    int32_t kmax;
    std::string warning;
  } cases[] = {
      {square, 4,
       lead + ", which breaks its truss level 4 (the edge between 0 and 1 lies in 1 triangle of it, fewer than "
              "k-2 = 2)"},
      {join({square, {{0, 3}}}), 4,
       lead + ", which breaks its truss level 4 (the edge between 2 and 4 lies in 1 triangle of it, fewer than "
              "k-2 = 2)"},
      {join({square, {{0, 3}}}), 3, ""},
      {join({clique(range(0, 10)), {{9, 10}, {8, 10}, {10, 11}}}), 4,
       lead + ", which breaks its truss level 4 (the edge between 10 and 11 lies in 0 triangles of it, fewer than "
              "k-2 = 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    QueryWorld w(c.community, {{1, {5}}});
    w.community(c.community, {0});
    w.qs.community.kmax = c.kmax;
    w.qs.community.MAXDIST = 100;
    w.qs.removal.max_score = 0;
    EXPECT_EQ(unrefined_answer(w.qs, {0}, {5}), c.warning);
  }
}

TEST(AnswerWarnings, ListsThatKeepDepartedEdgesOrLackSomeGiveTheSameWarning) {
  // The answer is read from h where h holds its edges; entries of edges that
  // left hset are passed over, and lists that lack an edge are not trusted.
  // Each case against the same community with lists that are exact. A
  // 4-clique and a triangle with a path from 5: a short path keeps the
  // answer dense enough for rows of bits, a long one does not.
  for (int32_t tail : {2, 70}) {
    Pairs kept = join({clique(range(0, 4)), clique({3, 4, 5})});
    for (int32_t v = 5; v < 5 + tail - 1; ++v) kept.emplace_back(v, v + 1);
    const int32_t last = 5 + tail - 1;
    const Pairs edges = join({kept, {{last, last + 1}}});
    QueryWorld w(edges, {{1, {5}}});
    for (const Ids& Q : {Ids{0}, Ids{0, 6}, Ids{4, last}}) {
      for (int32_t kmax : {3, 4}) {
        SCOPED_TRACE(testing::Message() << tail << " " << Q.size() << " " << kmax);
        auto warning = [&] {
          w.qs.community.kmax = kmax;
          w.qs.community.MAXDIST = 2;
          w.qs.removal.max_score = 0;
          return unrefined_answer(w.qs, Q, {5});
        };
        w.community(kept, Q);
        const std::string exact = warning();
        EXPECT_FALSE(exact.empty());
        // The last edge left hset but is still listed at both ends.
        w.community(edges, Q);
        w.qs.community.hset.erase(w.e(last, last + 1));
        w.qs.community.hvset.erase(last + 1);
        EXPECT_EQ(warning(), exact);
        // So did edge 0-1, between two vertices of the answer.
        w.community(Pairs(kept.begin() + 1, kept.end()), Q, {0, 1});
        const std::string without = warning();
        w.community(kept, Q);
        w.qs.community.hset.erase(w.e(0, 1));
        EXPECT_EQ(warning(), without);
        // The list of 3 lost its entries.
        w.community(kept, Q);
        w.qs.community.h[3].clear();
        EXPECT_EQ(warning(), exact);
      }
    }
  }
}

TEST(AnswerWarnings, BasicQueryFartherApartThanItsBoundIsExplained) {
  // Two 4-cliques joined by the path 3-4-5-6: the basic start community
  // connects 0 and 9 only at level 2, 5 hops apart, past its bound of 3.
  const Pairs edges = join({clique(range(0, 4)), {{3, 4}, {4, 5}, {5, 6}}, clique(range(6, 10))});
  const QueryWorld world(edges, {{1, {5}}, {8, {5}}}, true);
  for (const Ids& Q : {Ids{0, 9}, Ids{0, 2}}) {
    QueryWorld w(world);
    testing::internal::CaptureStderr();
    ASSERT_EQ(answer_query(w.qs, Q, {5, 7}, Method::kBasic, 3), Answer::kAnswered);
    const std::string err = testing::internal::GetCapturedStderr();
    if (Q[1] == 9) {
      EXPECT_EQ(w.vertices(), range(0, 10));
      EXPECT_EQ(err,
                "warning: query 3: keyword 7 is carried by no vertex\n"
                "warning: query 3: the refinement kept no step, so the answer is the community it started from, "
                "which breaks the distance bound of 3 hops (query vertices 0 and 9 are 5 hops apart in it)\n");
    } else {
      EXPECT_EQ(err, "warning: query 3: keyword 7 is carried by no vertex\n");
    }
  }
}

}  // namespace
}  // namespace tk

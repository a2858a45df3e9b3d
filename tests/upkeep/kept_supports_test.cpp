#include "upkeep/support_count.hpp"

#include "query_world.hpp"

namespace tk::test {
namespace {

// Two 5-cliques of ten edges each, and a triangle hanging off the first.
const Pairs kTwoCliques = join({clique({0, 1, 2, 3, 4}), clique({5, 6, 7, 8, 9}), {{0, 10}, {1, 10}}});

// The supports of the start community are taken from the state's kept copy
// exactly when it holds this very community: the same level and the same
// edges, whatever the order of the lists. To tell taken from counted, the
// probe's lists are emptied: a count then finds no triangle (and, meeting
// none of hset's edges, keeps nothing), while the kept supports are those
// of the community.
TEST(CountStartSupports, TakenOnlyForTheSameLevelAndEdges) {
  const Pairs a = clique({0, 1, 2, 3, 4});
  Pairs a_reversed(a.rbegin(), a.rend());
  for (auto& [x, y] : a_reversed) std::swap(x, y);
  const Pairs a_less(a.begin() + 1, a.end());
  const Pairs a_more = join({a, {{0, 10}, {1, 10}}});
  struct Case {
    const char* name;
    Pairs edges;
    int32_t kmax;
    bool taken;
  } cases[] = {
      {"same", a, 5, true},
      {"same, listed the other way", a_reversed, 5, true},
      {"another level", a, 4, false},
      {"as many other edges", clique({5, 6, 7, 8, 9}), 5, false},
      {"one edge fewer", a_less, 5, false},
      {"two edges more", a_more, 5, false},
  };
  QueryWorld w(kTwoCliques);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first clique counted and kept at level 5.
    w.community_at(a, {0}, 5);
    std::vector<int32_t> want;
    for (int32_t e : w.qs.community.hset.ascending()) want.push_back(w.qs.community.sup[e]);
    count_start_supports(w.qs, w.vertices());
    std::vector<int32_t> got;
    for (int32_t e : w.qs.community.hset.ascending()) got.push_back(w.qs.community.sup[e]);
    EXPECT_EQ(got, want);
    EXPECT_EQ(w.qs.kept_supports.kmax, 5);

    w.community_at(c.edges, {0}, c.kmax);
    const std::vector<int32_t> edges = w.qs.community.hset.ascending();
    want.clear();
    for (int32_t e : edges) want.push_back(w.qs.community.sup[e]);
    for (int32_t e : edges) w.qs.community.sup[e] = -1;
    w.qs.community.h.reset();
    count_start_supports(w.qs, w.vertices());
    got.clear();
    for (int32_t e : edges) got.push_back(w.qs.community.sup[e]);
    EXPECT_EQ(got, c.taken ? want : std::vector<int32_t>(edges.size(), 0));
    if (!c.taken) {
      EXPECT_EQ(w.qs.kept_supports.kmax, -1);
    }
  }
}

}  // namespace
}  // namespace tk::test

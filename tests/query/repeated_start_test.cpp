// Queries answered one after another on one state, as a worker answers
// them: the basic method keeps the supports of its last start community,
// and a query that starts from the same one takes them. The answers must be
// those of each query on a fresh state, and the whole state after every
// query that of a state which counts every start community afresh.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "query/answering.hpp"
#include "query_world.hpp"

namespace tk {
namespace {

using test::Ids;
using test::Pairs;

// The statistics line with the time field blanked, and the community block.
std::string answered(const QueryState& qs, Answer how, int number) {
  TextBuffer stats, community;
  if (how == Answer::kAnswered) Fprint_Statistics(stats, qs, number);
  Fprint_Community(community, qs, number);
  std::istringstream f(stats.text);
  std::string a, b, c, t, rest;
  f >> a >> b >> c >> t;
  std::getline(f, rest);
  return a + " " + b + " " + c + " - " + rest + "\n" + community.text;
}

void expect_same_state(const QueryState& got, const QueryState& want) {
  const Community& g = got.community;
  const Community& w = want.community;
  EXPECT_EQ(g.sup, w.sup);
  EXPECT_EQ(g.tdeg, w.tdeg);
  EXPECT_EQ(g.kmax, w.kmax);
  EXPECT_EQ(g.hset.ascending(), w.hset.ascending());
  EXPECT_EQ(g.hvset.ascending(), w.hvset.ascending());
  EXPECT_EQ(got.work.d, want.work.d);
  ASSERT_EQ(got.removal.rm_m, want.removal.rm_m);
  EXPECT_TRUE(std::equal(got.removal.rm.begin(), got.removal.rm.begin() + got.removal.rm_m, want.removal.rm.begin()));
  // Whenever the supports were counted, the copy kept is of what was counted.
  if (want.kept_supports.kmax >= 0) {
    EXPECT_EQ(got.kept_supports.kmax, want.kept_supports.kmax);
    EXPECT_EQ(got.kept_supports.bytes, want.kept_supports.bytes);
  }
}

TEST(RepeatedStart, SequenceAnswersAsFreshStates) {
  int repeats = 0;
  for (unsigned seed = 1; seed <= 16; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const Pairs edges = test::dense_groups(rng, {30, 70, 5, 14, 0.5, 5});
    int n = 0;
    for (auto [a, b] : edges) n = std::max({n, a + 1, b + 1});
    std::map<int, Ids> kws;
    for (int v = 0; v < n; ++v)
      for (int j = pick(0, 2); j > 0; --j) kws[v].push_back(pick(0, 5));
    for (auto& [v, k] : kws) {
      std::sort(k.begin(), k.end());
      k.erase(std::unique(k.begin(), k.end()), k.end());
    }
    test::QueryWorld world(edges, kws, true);
    // A few vertex sets, each asked again with other keywords, another set
    // (of another community or level) between, and vertices beside them.
    std::vector<Ids> pool;
    for (int i = 0; i < 3; ++i) {
      Ids q{pick(0, n - 1)};
      for (int j = pick(0, 2); j > 0; --j) q.push_back(std::min(n - 1, q[0] + pick(1, 4)));
      pool.push_back(q);
    }
    pool.push_back({pool[0][0]});
    const int order[] = {0, 0, 1, 0, 3, 2, 2, 1, 3, 0};
    // D 0 and 1: vertices beyond the distance bound leave most start
    // communities before their supports are counted.
    for (auto [K, D] : {std::pair<int32_t, int32_t>{3, 2}, {5, 2}, {3, 1}, {4, 0}}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " K " << K << " D " << D);
      QueryState one(world.gs, world.ks, world.at), afresh(world.gs, world.ks, world.at);
      std::vector<std::string> one_warnings, afresh_warnings, fresh_warnings;
      one.warnings = &one_warnings;
      afresh.warnings = &afresh_warnings;
      for (QueryState* s : {&one, &afresh}) {
        s->K = K;
        s->D = D;
        allocate_per_run(*s);
      }
      int number = 0;
      for (int p : order) {
        ++number;
        SCOPED_TRACE(testing::Message() << "query " << number);
        Ids W;
        for (int j = pick(1, 3); j > 0; --j) W.push_back(pick(0, 5));
        const Ids& Q = pool[p];
        const KeptSupports before = one.kept_supports;
        const Answer how = answer_query(one, Q, W, Method::kBasic, number);
        afresh.kept_supports = KeptSupports{};
        answer_query(afresh, Q, W, Method::kBasic, number);
        const KeptSupports& counted = afresh.kept_supports;
        if (counted.kmax >= 0 && before.kmax == counted.kmax && before.bytes == counted.bytes) ++repeats;
        expect_same_state(one, afresh);

        QueryState fresh(world.gs, world.ks, world.at);
        fresh.K = K;
        fresh.D = D;
        fresh.warnings = &fresh_warnings;
        allocate_per_run(fresh);
        const Answer fresh_how = answer_query(fresh, Q, W, Method::kBasic, number);
        EXPECT_EQ(how, fresh_how);
        EXPECT_EQ(answered(one, how, number), answered(fresh, fresh_how, number));
      }
      EXPECT_EQ(one_warnings, fresh_warnings);
    }
  }
  // The sequences did start from a kept community now and then.
  EXPECT_GT(repeats, 0);
}

}  // namespace
}  // namespace tk

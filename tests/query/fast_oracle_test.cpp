// The fast answering against the plain one kept in plain_answering.cpp:
// on random attributed graphs, for every method, the community file, the
// statistics file but for the time field, and the warnings are the same.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "plain_answering.hpp"
#include "query/answering.hpp"
#include "seed/steiner_trees.hpp"
#include "query_world.hpp"

namespace tk {
namespace {

using test::Ids;
using test::Pairs;

// Statistics lines with the time field blanked.
std::string timeless(const std::string& stats) {
  std::istringstream in(stats);
  std::string line, out;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string a, b, c, t, rest;
    f >> a >> b >> c >> t;
    std::getline(f, rest);
    out += a + " " + b + " " + c + " - " + rest + "\n";
  }
  return out;
}

// Dense groups of a few sizes that overlap a little, loosely tied together
// and to a sparse rest, so that the truss levels, the distance bound and the
// keyword classes all have something to decide.
struct RandomWorld {
  Pairs edges;
  std::map<int, Ids> kws;
  int n = 0;
};

RandomWorld random_world(unsigned seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  RandomWorld w;
  w.n = pick(30, 90);
  std::set<std::pair<int, int>> seen;
  // Two vertices in the middle stay without edges.
  const int iso = w.n / 2;
  auto add = [&](int a, int b) {
    if (a == b || a == iso || a == iso + 1 || b == iso || b == iso + 1) return;
    if (a > b) std::swap(a, b);
    if (seen.insert({a, b}).second) w.edges.emplace_back(a, b);
  };
  const int groups = pick(1, 5);
  for (int g = 0; g < groups; ++g) {
    const int size = pick(4, 14), base = pick(0, w.n - size);
    const double p = 0.5 + 0.1 * pick(0, 5);
    for (int a = base; a < base + size; ++a)
      for (int b = a + 1; b < base + size; ++b)
        if (std::bernoulli_distribution(p)(rng)) add(a, b);
  }
  const int sparse = pick(w.n / 2, 2 * w.n);
  for (int i = 0; i < sparse; ++i) add(pick(0, w.n - 1), pick(0, w.n - 1));
  add(0, w.n - 1);
  const int vocabulary = pick(2, 7);
  for (int v = 0; v < w.n; ++v) {
    const int c = pick(0, 3);
    std::set<int> own;
    for (int j = 0; j < c; ++j) own.insert(pick(0, vocabulary - 1));
    if (!own.empty()) w.kws[v] = Ids(own.begin(), own.end());
  }
  return w;
}

struct Queries {
  QueryLists Q, W;
};

// 1 to 6 vertices, some repeated, some far apart or isolated, one out of
// range now and then; 1 to 3 keywords, some repeated or carried by nobody.
Queries random_queries(const RandomWorld& w, unsigned seed) {
  std::mt19937 rng(seed * 7919u + 1);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Queries out;
  for (int i = 0; i < 12; ++i) {
    Ids q, k;
    const int qn = pick(1, 6);
    const int start = pick(0, w.n - 1);
    for (int j = 0; j < qn; ++j) {
      const int kind = pick(0, 9);
      if (kind < 6) q.push_back(std::min(w.n - 1, start + pick(0, 5)));
      else if (kind < 8) q.push_back(pick(0, w.n - 1));
      else if (kind < 9 && !q.empty()) q.push_back(q.back());
      else q.push_back(pick(0, 20) == 0 ? w.n + 3 : w.n / 2 + pick(0, 1));
    }
    const int kn = pick(1, 3);
    for (int j = 0; j < kn; ++j) k.push_back(pick(0, 9) == 0 ? 99 : pick(0, 6));
    out.Q.push_back(q);
    out.W.push_back(k);
  }
  return out;
}

// A few hubs tied to most of a larger world: the upkeep's walks then meet
// ends far longer than themselves, and deletions at a hub walk long runs.
RandomWorld hub_world(unsigned seed) {
  std::mt19937 rng(seed * 104729u + 3);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  RandomWorld w = random_world(seed);
  const int extra = pick(120, 220);
  std::set<std::pair<int, int>> seen;
  for (const auto& [a, b] : w.edges) seen.insert({a, b});
  auto add = [&](int a, int b) {
    if (a == b) return;
    if (a > b) std::swap(a, b);
    if (seen.insert({a, b}).second) w.edges.emplace_back(a, b);
  };
  const int n = w.n + extra;
  // Small groups among the new vertices, so that their edges have triangles.
  for (int base = w.n; base + 4 <= n; base += pick(3, 6))
    for (int a = base; a < base + 4; ++a)
      for (int b = a + 1; b < base + 4; ++b)
        if (pick(0, 3) > 0) add(a, b);
  const int hubs = pick(2, 4);
  for (int h = 0; h < hubs; ++h) {
    const int hub = pick(0, w.n - 1);
    for (int v = 0; v < n; ++v)
      if (pick(0, 9) < 7) add(hub, v);
  }
  for (int v = w.n; v < n; ++v) {
    const int c = pick(0, 2);
    for (int j = 0; j < c; ++j) w.kws[v].push_back(pick(0, 6));
    if (c > 0) {
      Ids& k = w.kws[v];
      std::sort(k.begin(), k.end());
      k.erase(std::unique(k.begin(), k.end()), k.end());
    }
  }
  w.n = n;
  return w;
}

void expect_plain_answers(const RandomWorld& rw, unsigned seed) {
  test::QueryWorld w(rw.edges, rw.kws, true);
  const Queries qs = random_queries(rw, seed);
  for (const char* name : {"bulk", "basic", "local"}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " method " << name);
    Method method;
    ASSERT_TRUE(parse_method(name, method));
    // One state per run, as attr_query answers with one method per run.
    QueryState state(w.gs, w.ks, w.at);
    testing::internal::CaptureStderr();
    Status st = Keyword_Answer(state, qs.Q, qs.W, method, w.dir.file("fs"), w.dir.file("fc"));
    const std::string fast_err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(st.ok()) << st.error;
    testing::internal::CaptureStderr();
    st = plain::plain_answers(w.gs, w.ks, w.at, qs.Q, qs.W, name, w.dir.file("ps"), w.dir.file("pc"));
    const std::string plain_err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(st.ok()) << st.error;
    EXPECT_EQ(test::read_text(w.dir.file("fc")), test::read_text(w.dir.file("pc")));
    EXPECT_EQ(timeless(test::read_text(w.dir.file("fs"))), timeless(test::read_text(w.dir.file("ps"))));
    EXPECT_EQ(fast_err, plain_err);
  }
}

TEST(FastAnswering, SameAnswersAsThePlainRoutines) {
  for (unsigned seed = 1; seed <= 60; ++seed) expect_plain_answers(random_world(seed), seed);
}

TEST(FastAnswering, SameAnswersAsThePlainRoutinesAroundHubs) {
  for (unsigned seed = 1; seed <= 6; ++seed) expect_plain_answers(hub_world(seed), seed);
}

// The seed trees alone, on many more queries than the answers above: the
// early stops of the searches leave out what cannot be kept, and every
// tree, pair distance and joining end must be the whole search's.
void expect_plain_seed_trees(const RandomWorld& rw, unsigned seed) {
  test::QueryWorld w(rw.edges, rw.kws, true);
  std::mt19937 rng(seed * 31u + 7);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  QueryState state(w.gs, w.ks, w.at);
  allocate_per_run(state);
  for (int i = 0; i < 30; ++i) {
    std::vector<int32_t> Q, W;
    const int qn = pick(2, 5), start = pick(0, rw.n - 1);
    while (static_cast<int>(Q.size()) < qn) {
      const int v = pick(0, 3) == 0 ? pick(0, rw.n - 1) : std::min(rw.n - 1, start + pick(0, 8));
      if (std::find(Q.begin(), Q.end(), v) == Q.end()) Q.push_back(v);
    }
    for (int j = pick(1, 3); j > 0; --j) W.push_back(pick(0, 6));
    for (bool attr : {false, true}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " query " << i << (attr ? " attr" : " truss"));
      const plain::SeedTree want = plain::plain_seed_tree(w.gs, w.ks, w.at, Q, W, attr);
      if (attr)
        Steiner_Attr_Truss_Tree(state, Q, W);
      else
        Steiner_Truss_Tree(state, Q);
      Pairs edges;
      for (int id : state.community.hset.ascending()) edges.emplace_back(w.gs.eg[id].first, w.gs.eg[id].second);
      std::sort(edges.begin(), edges.end());
      EXPECT_EQ(edges, Pairs(want.edges.begin(), want.edges.end()));
      EXPECT_EQ(state.community.hvset.ascending(), want.vertices);
      const size_t q = Q.size();
      for (size_t a = 0; a < q; ++a)
        for (size_t b = 0; b < q; ++b) {
          const double d = state.pairs.dist_at(static_cast<int32_t>(a), static_cast<int32_t>(b));
          EXPECT_EQ(d, want.dist[a * q + b]) << a << " " << b;
          if (d < 2147483647.0) {
            EXPECT_EQ(state.pairs.dcen_at(static_cast<int32_t>(a), static_cast<int32_t>(b)), want.dcen[a * q + b])
                << a << " " << b;
          }
        }
    }
  }
}

TEST(FastSeedTrees, SameTreesAsThePlainBuilders) {
  for (unsigned seed = 1; seed <= 40; ++seed) expect_plain_seed_trees(random_world(seed), seed);
  for (unsigned seed = 1; seed <= 8; ++seed) expect_plain_seed_trees(hub_world(seed), seed + 100);
}

// The methods' settings away from their defaults: the same answers as the
// plain routines with the same settings, and each setting changes some answer.
TEST(FastAnswering, SettingsAsThePlainRoutines) {
  struct Case {
    const char* method;
    plain::Settings settings;
  } cases[] = {
      {"basic", {.K = 2}},          {"basic", {.K = 5}},          {"basic", {.D = 0}},
      {"basic", {.D = 4}},          {"bulk", {.bound_size = 6}},  {"local", {.bound_size = 4}},
  };
  int changed[std::size(cases)] = {};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    const RandomWorld rw = random_world(seed);
    test::QueryWorld w(rw.edges, rw.kws, true);
    const Queries qs = random_queries(rw, seed);
    // The community file of each method with its default settings.
    std::map<std::string, std::string> by_default;
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(testing::Message() << "seed " << seed << " method " << c.method << " K " << c.settings.K << " D "
                                      << c.settings.D << " bound " << c.settings.bound_size);
      Method method;
      ASSERT_TRUE(parse_method(c.method, method));
      QueryState state(w.gs, w.ks, w.at);
      state.K = c.settings.K;
      state.D = c.settings.D;
      state.bound_size = c.settings.bound_size;
      testing::internal::CaptureStderr();
      Status st = Keyword_Answer(state, qs.Q, qs.W, method, w.dir.file("fs"), w.dir.file("fc"));
      const std::string fast_err = testing::internal::GetCapturedStderr();
      ASSERT_TRUE(st.ok()) << st.error;
      testing::internal::CaptureStderr();
      st = plain::plain_answers(w.gs, w.ks, w.at, qs.Q, qs.W, c.method, w.dir.file("ps"), w.dir.file("pc"), c.settings);
      const std::string plain_err = testing::internal::GetCapturedStderr();
      ASSERT_TRUE(st.ok()) << st.error;
      EXPECT_EQ(test::read_text(w.dir.file("fc")), test::read_text(w.dir.file("pc")));
      EXPECT_EQ(timeless(test::read_text(w.dir.file("fs"))), timeless(test::read_text(w.dir.file("ps"))));
      EXPECT_EQ(fast_err, plain_err);
      if (!by_default.count(c.method)) {
        QueryState defaults(w.gs, w.ks, w.at);
        testing::internal::CaptureStderr();
        st = Keyword_Answer(defaults, qs.Q, qs.W, method, w.dir.file("ds"), w.dir.file("dc"));
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(st.ok()) << st.error;
        by_default[c.method] = test::read_text(w.dir.file("dc"));
      }
      changed[i] += by_default[c.method] != test::read_text(w.dir.file("fc"));
    }
  }
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_GT(changed[i], 0) << cases[i].method << " K " << cases[i].settings.K << " D " << cases[i].settings.D
                             << " bound " << cases[i].settings.bound_size << " changes no answer";
}

}  // namespace
}  // namespace tk

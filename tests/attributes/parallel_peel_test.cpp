// The peel of a keyword with a crew's help, against the plain peel: the
// triangles of stretches of edges are found ahead of their turn, on other
// threads, and the peel order (the bytes of the attribute index) must stay
// that of the plain peel for any stretch, piece, thread count and patience.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "attributes/keyword_truss.hpp"
#include "fixtures.hpp"

namespace tk {
namespace {

// Vertices 0..n-1 each carry one to three of `ids` keywords, small ids most
// often, so that some subgraphs hold most edges and many triangles.
std::string some_keywords(int n, int ids, unsigned seed) {
  std::mt19937 r(seed);
  std::string text = std::to_string(n) + "\n";
  for (int v = 0; v < n; ++v) {
    const int c = 1 + static_cast<int>(r() % 3);
    text += std::to_string(v);
    text += ' ';
    text += std::to_string(c);
    for (int i = 0; i < c; ++i) {
      const unsigned a = r() % static_cast<unsigned>(ids), b = r() % static_cast<unsigned>(ids);
      text += ' ';
      text += std::to_string(std::min(a, b));
    }
    text += '\n';
  }
  return text;
}

// The peel's result as the index writes it: per vertex of S, its larger
// neighbours with their trussness, in peel order.
std::vector<std::pair<int32_t, int32_t>> result(const KeywordTrussWork& w) {
  std::vector<std::pair<int32_t, int32_t>> r;
  for (const endpoint& p : w.up) r.emplace_back(p.u, p.eid);
  return r;
}

TEST(ParallelPeel, TheOrderOfThePlainPeelWhateverTheCrew) {
  struct Graph {
    int n;
    double p;
    int ids;
    unsigned seed;
  } graphs[] = {{40, 0.5, 2, 1}, {120, 0.25, 3, 2}, {300, 0.06, 2, 3}};
  // Patience 0: the peel finds again every piece not back when it wants it,
  // while its helper may still be at work on it.
  struct Crew {
    uint32_t stretch, piece, least, patience;
  } crews[] = {{1, 1, 1, 200}, {3, 2, 1, 200}, {8, 3, 2, 200}, {64, 5, 4, 200}, {4096, 16, 256, 200},
               {3, 1, 1, 0},   {64, 2, 4, 0}};
  for (const Graph& g : graphs) {
    const GraphStore gs = test::indexed_graph(test::edge_text(test::random_graph(g.n, g.p, g.seed)));
    const KeywordStore ks = test::keywords(some_keywords(g.n, g.ids, g.seed), gs);
    KeywordTrussWork w;
    allocate_keyword_truss_work(gs, w);
    size_t peeled = 0;
    for (int32_t x = 0; x <= ks.kwn; ++x) {
      if (kwnode_of(ks, x).empty()) continue;
      prepare_keyword_truss(gs, ks, x, w, 1);
      peel_keyword_truss(gs, w);
      const auto want = result(w);
      peeled += want.size();
      for (const Crew& c : crews)
        for (int threads : {1, 4}) {
          prepare_keyword_truss(gs, ks, x, w, threads);
          PeelCrew crew(2, c.stretch, c.piece, c.least, c.patience);
          std::atomic<bool> over{false};
#pragma omp parallel num_threads(threads)
          {
#pragma omp master
            {
              peel_keyword_truss(gs, w, crew);
              over = true;
            }
            // The helpers may come before the peel asks and after it ends.
            while (!over) crew.help();
            crew.help_while_peels_run();
          }
          EXPECT_TRUE(result(w) == want) << g.n << " " << x << " " << c.stretch << " " << c.piece << " " << threads;
          // The peel gives back the vertices it held.
          for (int32_t v : w.verts) ASSERT_EQ(w.lid[v], -1);
        }
    }
    ASSERT_GT(peeled, 100u);
  }
}

// The tables a preparation leaves for the peel.
struct Prepared {
  std::vector<int32_t> verts, entry_lid, edge, sup;
  std::vector<uint32_t> loff, upoff, len, live;
  std::vector<std::pair<int32_t, int32_t>> nb;  // (neighbour, local edge) where the lists are kept
  int32_t smax;
};

Prepared prepared(const KeywordTrussWork& w) {
  Prepared p{w.verts, w.entry_lid, w.edge, {}, w.loff, w.upoff, w.len, w.live, {}, w.smax};
  for (const auto& r : w.rec) p.sup.push_back(r.sup);
  for (size_t l = 0; l < w.verts.size(); ++l)
    for (uint32_t j = w.loff[l]; j < w.loff[l] + w.len[l]; ++j) p.nb.emplace_back(w.nb[j].z, w.nb[j].le);
  return p;
}

bool operator==(const Prepared& a, const Prepared& b) {
  return a.verts == b.verts && a.entry_lid == b.entry_lid && a.edge == b.edge && a.sup == b.sup && a.loff == b.loff &&
         a.upoff == b.upoff && a.len == b.len && a.live == b.live && a.nb == b.nb && a.smax == b.smax;
}

// A preparation shared out among threads that take shares as they pass, in
// shares down to one vertex or edge, and the routines that lend a hand to a
// crew between their own steps: the tables and the peel of the plain ones.
TEST(ParallelPeel, SharedAndLendingPreparationsAsThePlainOne) {
  const GraphStore gs = test::indexed_graph(test::edge_text(test::random_graph(200, 0.12, 7)));
  const KeywordStore ks = test::keywords(some_keywords(200, 3, 7), gs);
  KeywordTrussWork w;
  allocate_keyword_truss_work(gs, w);
  size_t compared = 0;
  for (int32_t x = 0; x <= ks.kwn; ++x) {
    if (kwnode_of(ks, x).empty()) continue;
    prepare_keyword_truss(gs, ks, x, w, 1);
    const Prepared want = prepared(w);
    peel_keyword_truss(gs, w);
    const auto peel = result(w);
    for (uint32_t share : {1u, 3u, 256u})
      for (int threads : {1, 4}) {
        SharedPreparation sp(gs, ks, x, w, share, share);
        std::atomic<int> finishers{0};
#pragma omp parallel num_threads(threads)
        while (!sp.finished())
          if (sp.help() == SharedPreparation::kFinished) ++finishers;
        EXPECT_EQ(finishers.load(), 1);
        EXPECT_TRUE(prepared(w) == want) << x << " " << share << " " << threads;
        EXPECT_EQ(sp.help(), SharedPreparation::kNothing);
        peel_keyword_truss(gs, w);
      }
    // Lending: one thread peels keyword x with a crew while another prepares
    // and peels x on its own tables, doing the crew's pieces between.
    KeywordTrussWork other;
    allocate_keyword_truss_work(gs, other);
    prepare_keyword_truss(gs, ks, x, w, 1);
    PeelCrew crew(2, 8, 2, 1);
    std::atomic<bool> over{false};
#pragma omp parallel num_threads(2)
    {
#pragma omp master
      {
        peel_keyword_truss(gs, w, crew);
        over = true;
      }
      if (!over.load()) {
        prepare_keyword_truss_lending(gs, ks, x, other, crew);
        EXPECT_TRUE(prepared(other) == want) << x;
        peel_keyword_truss_lending(gs, other, crew);
        EXPECT_TRUE(result(other) == peel) << x;
      }
      crew.help_while_peels_run();
    }
    EXPECT_TRUE(result(w) == peel) << x;
    ++compared;
  }
  ASSERT_GT(compared, 1u);
}

}  // namespace
}  // namespace tk

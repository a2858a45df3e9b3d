// Keyword truss decomposition: the trussness of every edge inside one
// keyword's subgraph. Knows nothing of files (attr_index writes the results).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "attributes/keyword_store.hpp"
#include "graph/graph_store.hpp"

namespace tk {

// Work tables of the keyword truss decomposition. Only `lid` is sized by the
// graph (allocated once; each keyword sets and clears its own vertices); the
// rest is sized by the keyword being processed, whose edges are numbered
// 0..|E_x|-1 in filing order ("local" edge ids).
struct KeywordTrussWork {
  std::vector<int32_t> lid;         // n: index of a vertex in the current keyword's S, -1 when not in S

  struct Nb {
    int32_t z;      // neighbour in S
    int32_t le;     // local id of the edge to it
    uint32_t gpos;  // position of the entry in g, which orders the triangle scans
  };
  struct Rec {
    int32_t sup, next, prev;  // support, and links of its support bucket
  };
  struct Hit {
    int32_t e1, e2;  // local ids of the triangle's edges at the scan side and at the other side
    uint32_t gpos;   // position of e1's entry in g
  };
  std::vector<int32_t> verts;       // S: distinct vertices of kwnode[x], first occurrences in order
  std::vector<int32_t> entry_lid;   // per entry of kwnode[x], its index in verts
  std::vector<uint32_t> loff;       // |S|+1 offsets into nb
  std::vector<uint32_t> len, live;  // per vertex of S: entries kept in nb, and of those the unpeeled
  std::vector<Nb> nb;               // per vertex of S, its neighbours in S sorted by id
  std::vector<int32_t> edge;        // per local edge, its edge id
  std::vector<Rec> rec;             // per local edge
  std::vector<uint8_t> del;         // per local edge: peeled
  std::vector<int32_t> head, tail;  // support buckets 0..smax, lists linked through rec
  std::vector<Hit> hits;            // live triangles of the edge being peeled
  std::vector<uint32_t> upoff;      // |S|+1 offsets into up
  std::vector<uint32_t> upfill;
  std::vector<endpoint> up;         // per vertex of S: (larger neighbour, trussness) in peel order
  int32_t smax = 0;                 // the largest initial support
};

void allocate_keyword_truss_work(const GraphStore& gs, KeywordTrussWork& w);

// Trussness of every edge of keyword x's subgraph (the edges whose endpoints
// both carry x) by bucket peeling; the result is `up`, with `entry_lid` for
// the vertex lines. kwnode[x] must not be empty. Reads gs only, so several
// keywords may be decomposed at once, each with its own work tables.
void keyword_truss_decompostion(const GraphStore& gs, const KeywordStore& ks, int32_t x, KeywordTrussWork& w);

// Its two halves, for a caller that spreads one large keyword over threads:
// the subgraph's tables and initial supports, on `threads` threads (the
// result is the same for any number), then the peel, which is sequential and
// releases the vertices of `lid` for the next keyword.
void prepare_keyword_truss(const GraphStore& gs, const KeywordStore& ks, int32_t x, KeywordTrussWork& w,
                           int threads);
void peel_keyword_truss(const GraphStore& gs, KeywordTrussWork& w);

class PeelCrew;
// The same on one thread that, between its own steps, does the pieces the
// crew's peels offer meanwhile: the tables and `up` of the plain routines.
void prepare_keyword_truss_lending(const GraphStore& gs, const KeywordStore& ks, int32_t x, KeywordTrussWork& w,
                                   PeelCrew& crew);
void peel_keyword_truss_lending(const GraphStore& gs, KeywordTrussWork& w, PeelCrew& crew);

// A keyword's preparation shared out among threads that pass by: the work
// of prepare_keyword_truss in stages, each cut into shares that any thread
// may take, the short step between two stages done by the thread that ends
// the first. The tables are those of prepare_keyword_truss whoever helps, so
// the peel may start on whichever thread ends the last stage.
class SharedPreparation {
 public:
  // A share is `vertex_share` vertices of S, or `edge_share` edges in the
  // support count.
  SharedPreparation(const GraphStore& gs, const KeywordStore& ks, int32_t x, KeywordTrussWork& w,
                    uint32_t vertex_share = 256, uint32_t edge_share = 1024);
  ~SharedPreparation();
  SharedPreparation(const SharedPreparation&) = delete;
  SharedPreparation& operator=(const SharedPreparation&) = delete;

  enum Outcome {
    kNothing,   // no share to take now (between stages, or all taken, or finished)
    kTook,      // did a share
    kFinished,  // did the last share: the tables are ready, for this thread alone to peel
  };
  Outcome help();
  bool finished() const;

  struct Stages;

 private:
  static constexpr int kStages = 6;
  std::unique_ptr<Stages> stages_;
  const uint32_t vertex_share_, edge_share_;
  std::atomic<uint64_t> state_{0};  // (stage << 32) | next share to take
  std::atomic<uint32_t> done_{0};   // shares of the stage finished
  uint32_t shares_[kStages] = {};   // per stage, written before the stage opens
};

// Threads with nothing else to do lend a hand to the peels of large keywords.
// A peel that has one finds the triangles of a stretch of edges next in peel
// order all at once, in pieces that any thread may take, and then acts on the
// edges one after another. The triangles of an edge found ahead of its turn
// are a superset of those found at its turn (edges are only ever removed),
// and leaving out those with an edge peeled meanwhile gives the same set in
// the same order: the result is that of the plain peel whoever helps.
class PeelCrew {
 public:
  // `desks`: the peels that may ask at once. A stretch is at most `stretch`
  // edges in pieces of `piece`; shorter runs than `least` are peeled plainly.
  // A piece a helper has not brought back `patience` microseconds after the
  // peel wants it is found again by the peel.
  explicit PeelCrew(int desks, uint32_t stretch = 4096, uint32_t piece = 16, uint32_t least = 256,
                    uint32_t patience = 200);
  ~PeelCrew();
  PeelCrew(const PeelCrew&) = delete;
  PeelCrew& operator=(const PeelCrew&) = delete;

  // Does one piece of some peel's work; false when no peel offers one.
  bool help();
  // Helps until no peel with the crew is under way, sleeping while none
  // offers work.
  void help_while_peels_run();

  struct Stretch;  // one peel's offer

 private:
  friend void peel_keyword_truss(const GraphStore& gs, KeywordTrussWork& w, PeelCrew& crew);
  struct Desk {
    std::atomic<Stretch*> current{nullptr};  // the stretch last offered
    std::atomic<uint8_t> taken{0};
    // The desk's stretches, kept while the crew lives (a helper may still
    // look at one it read as current) and touched by the desk's peel alone.
    std::vector<std::unique_ptr<Stretch>> pool;
  };
  Desk* open_desk();
  void close_desk(Desk* d);
  bool offered() const;
  void wake();
  // A stretch of `d` that no helper works on, for the peel to lay out anew.
  Stretch* idle_stretch(Desk* d, const Stretch* busy);
  // A peel offers a stretch's pieces; later it takes those left, and has
  // the pieces out either from their helpers or, where a helper is slow to
  // come back, found again by itself.
  void offer(Desk* d, Stretch* s);
  void finish(Stretch* s);

  std::vector<std::unique_ptr<Desk>> desks_;
  std::atomic<int> peels_{0};     // peels with a desk
  std::atomic<int> sleepers_{0};
  std::mutex mu_;
  std::condition_variable cv_;

 public:
  const uint32_t stretch_edges, piece_edges, least_edges, patience_us;
};

// The peel with a crew's help: the same `up` as peel_keyword_truss.
void peel_keyword_truss(const GraphStore& gs, KeywordTrussWork& w, PeelCrew& crew);

}  // namespace tk

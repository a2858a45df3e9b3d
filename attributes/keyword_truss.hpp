// Keyword truss decomposition: the trussness of every edge inside one
// keyword's subgraph. Knows nothing of files (attr_index writes the results).
#pragma once

#include <cstdint>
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

}  // namespace tk

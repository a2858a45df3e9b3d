// Keyword truss decomposition, the attribute index writer and its reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "attributes/attr_truss.hpp"
#include "attributes/keyword_store.hpp"
#include "graph/graph_store.hpp"
#include "graph/textio.hpp"

namespace tk {

// Work tables of the keyword truss decomposition: the graph-sized ones are
// allocated once and reused from keyword to keyword, each keyword resetting
// only the vertices and edges it uses; the rest are sized by the keyword.
struct KeywordTrussWork {
  // Graph-sized.
  std::vector<int32_t> lid;         // n: index of a vertex in the current keyword's S, -1 when not in S
  std::vector<uint8_t> del;         // per edge: peeled
  std::vector<int32_t> head, tail;  // n+1 support buckets, as lists linked through `link`
  struct Link {
    int32_t next, prev;
  };
  std::vector<Link> link;           // per edge

  // Keyword-sized, valid after keyword_truss_decompostion(x).
  std::vector<int32_t> verts;       // S: distinct vertices of kwnode[x], first occurrences in order
  std::vector<int32_t> entry_lid;   // per entry of kwnode[x], its index in verts
  std::vector<uint32_t> loff;       // |S|+1 offsets into ladj
  std::vector<endpoint> ladj;       // per vertex of S, its neighbours in S, in the order of g
  std::vector<int32_t> order;       // the edges of the subgraph in filing order
  std::vector<uint32_t> upoff;      // |S|+1 offsets into up
  std::vector<uint32_t> upfill;
  std::vector<endpoint> up;         // per vertex of S: (larger neighbour, trussness) in peel order
  std::vector<endpoint> peeled;     // (edge id, trussness) in peel order
};

void allocate_keyword_truss_work(const GraphStore& gs, KeywordTrussWork& w);

// Trussness of every edge of keyword x's subgraph (the edges whose endpoints
// both carry x) by bucket peeling. kwnode[x] must not be empty. Uses gs.sup
// as the supports of the subgraph's edges.
void keyword_truss_decompostion(GraphStore& gs, const KeywordStore& ks, int32_t x, KeywordTrussWork& w);

// Writes the attribute index at `path`: header kwn, then one block per keyword
// id 0..kwn that some vertex carries (see keyword_truss_decompostion), and
// fills `at` with the trussness computed. Uses gs.sup as work space.
Status Construct_index(GraphStore& gs, const KeywordStore& ks, const std::string& path, AttrTruss& at);

enum class AttrReader { kAttrIndex, kAttrQuery };

// Loads an attribute index into `at` (replacing what it held). Reads every
// block present up to the end of the file. An item whose pair is not an edge
// is skipped (attr_index prints "Non Existing Attribute Edges." for it);
// any other malformed content is refused with a message naming the line.
Status Read_AttrIndex(const std::string& path, const GraphStore& gs, AttrTruss& at, AttrReader who);
Status Read_AttrIndex_text(std::string_view text, const std::string& name, const GraphStore& gs, AttrTruss& at,
                           AttrReader who);

}  // namespace tk

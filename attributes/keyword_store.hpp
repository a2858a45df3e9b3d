// The keyword store: the keyword ids of every vertex and the vertices of
// every keyword, read from the keyword file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graph/graph_store.hpp"
#include "graph/textio.hpp"

namespace tk {

// The largest keyword id accepted when building the attribute index, and
// when answering queries: the per-keyword lists are sized by it.
inline constexpr int32_t kIndexKeywordLimit = 1000000;
inline constexpr int32_t kQueryKeywordLimit = 1500000;

struct KeywordStore {
  int32_t kwn = 0;                 // largest keyword id read (0 when none)
  std::vector<uint32_t> kw_off;    // n+2 offsets: kw has n+1 lists
  std::vector<int32_t> kw;         // per vertex, its keyword ids ascending (repeats kept)
  std::vector<uint32_t> kwnode_off;  // kwn+2 offsets (kwnode_of is empty beyond)
  std::vector<int32_t> kwnode;     // per keyword, its vertices in file order (repeats kept)
};

inline std::span<const int32_t> kw_of(const KeywordStore& ks, int32_t v) {
  return {ks.kw.data() + ks.kw_off[v], ks.kw.data() + ks.kw_off[v + 1]};
}
inline std::span<const int32_t> kwnode_of(const KeywordStore& ks, int32_t x) {
  if (x < 0 || static_cast<size_t>(x) + 1 >= ks.kwnode_off.size()) return {};
  return {ks.kwnode.data() + ks.kwnode_off[x], ks.kwnode.data() + ks.kwnode_off[x + 1]};
}

// What a load found, for the program to report.
struct KeywordsFound {
  bool read = false;          // the file's text was read (parsing began)
  bool out_of_bound = false;  // a keyword id outside 0..limit ended the load
};

// Reads the keyword file (R, then R records "v c k1 .. kc") for a graph of
// gs.n vertices, with keyword ids 0..limit (kwnode gets kwn+1 lists).
// Prints nothing. A keyword id outside the range sets `out_of_bound` and
// fails; the caller then ends with status 1. The file is line-based: R alone
// on its line, each record on one line, and exactly R records (a file that
// ends before them, or holds more, is refused naming the line). Lines whose
// first non-blank character is '#' or '%' are comments.
Status Readin_keyword(const std::string& path, const GraphStore& gs, int32_t limit, KeywordStore& ks,
                      KeywordsFound& found);
Status Readin_keyword_text(std::string_view text, const std::string& name, const GraphStore& gs, int32_t limit,
                           KeywordStore& ks, KeywordsFound& found);
// The same for a caller with nothing to report.
Status Readin_keyword(const std::string& path, const GraphStore& gs, int32_t limit, KeywordStore& ks);
Status Readin_keyword_text(std::string_view text, const std::string& name, const GraphStore& gs, int32_t limit,
                           KeywordStore& ks);

}  // namespace tk

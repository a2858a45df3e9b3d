#include "community/keyword_edges.hpp"

#include <algorithm>

#include "attributes/keyword_store.hpp"

namespace tk {

KeywordEdges keyword_edges(const AttrTruss& at) {
  KeywordEdges ke;
  const size_t edges = at.off.empty() ? 0 : at.off.size() - 1;
  int32_t top = -1;
  for (const keyword_truss& p : at.items)
    if (p.keyword <= kQueryKeywordLimit) top = std::max(top, p.keyword);
  ke.off.assign(static_cast<size_t>(top) + 2, 0);
  auto kept = [&](int32_t k) { return k >= 0 && k <= top; };
  for (const keyword_truss& p : at.items)
    if (kept(p.keyword)) ++ke.off[static_cast<size_t>(p.keyword) + 1];
  for (size_t k = 1; k < ke.off.size(); ++k) ke.off[k] += ke.off[k - 1];
  ke.edge.resize(ke.off.back());
  // Edges in increasing id, so each keyword's list comes out ascending.
  std::vector<uint32_t> next(ke.off.begin(), ke.off.end() - 1);
  for (size_t e = 0; e < edges; ++e)
    for (uint32_t i = at.off[e]; i < at.off[e + 1]; ++i)
      if (kept(at.items[i].keyword)) ke.edge[next[at.items[i].keyword]++] = static_cast<int32_t>(e);
  return ke;
}

}  // namespace tk

#include "community/keyword_edges.hpp"

#include <algorithm>
#include <span>

#include "attributes/keyword_store.hpp"

namespace tk {

KeywordEdges keyword_edges(const AttrTruss& at) {
  KeywordEdges ke;
  // Through each edge's run: an image's runs lie in another order, and
  // hold those of pairs that are no edge too.
  const size_t edges = attr_edges(at);
  auto run = [&](size_t e) { return attr_of(at, static_cast<int32_t>(e)); };
  int32_t top = -1;
  for (size_t e = 0; e < edges; ++e)
    for (const keyword_truss& p : run(e))
      if (p.keyword <= kQueryKeywordLimit) top = std::max(top, p.keyword);
  ke.off.assign(static_cast<size_t>(top) + 2, 0);
  auto kept = [&](int32_t k) { return k >= 0 && k <= top; };
  for (size_t e = 0; e < edges; ++e)
    for (const keyword_truss& p : run(e))
      if (kept(p.keyword)) ++ke.off[static_cast<size_t>(p.keyword) + 1];
  for (size_t k = 1; k < ke.off.size(); ++k) ke.off[k] += ke.off[k - 1];
  ke.edge.resize(ke.off.back());
  ke.truss.resize(ke.off.back());
  // Edges in increasing id, so each keyword's list comes out ascending.
  std::vector<uint32_t> next(ke.off.begin(), ke.off.end() - 1);
  for (size_t e = 0; e < edges; ++e) {
    const std::span<const keyword_truss> items = run(e);
    for (size_t i = 0; i < items.size(); ++i) {
      const keyword_truss& p = items[i];
      if (!kept(p.keyword)) continue;
      // A keyword named twice in one run reads as its first item, as the
      // search of attr_truss_get finds it.
      size_t first = i;
      while (first > 0 && items[first - 1].keyword == p.keyword) --first;
      ke.edge[next[p.keyword]] = static_cast<int32_t>(e);
      ke.truss[next[p.keyword]++] = items[first].truss;
    }
  }
  return ke;
}

}  // namespace tk

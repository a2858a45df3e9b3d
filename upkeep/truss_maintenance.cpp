#include "upkeep/truss_maintenance.hpp"
#include "upkeep/partner_edges.hpp"

#include <utility>

namespace tk {

namespace {

// Logs e only when this erase took it out: the log must never hold an edge
// twice, or the restore of the best community would count it twice. The log
// has room for every edge once; the bound check keeps a misuse from writing
// past it.
void erase_and_log(QueryState& qs, int32_t e) {
  if (!qs.hset.erase(e)) return;
  if (qs.rm_m < static_cast<int64_t>(qs.rm.size())) qs.rm[qs.rm_m++] = e;
}

}  // namespace

bool Efficient_Truss_Maintain(QueryState& qs, std::vector<int32_t>& list) {
  const int32_t k = qs.kmax;
  std::vector<int32_t>& sup = qs.gs.sup;
  std::vector<int32_t>& tdeg = qs.tdeg;
  // An edge enters the queue only when its support drops below k - 2, and
  // supports only go down here, so each edge enters at most once: S (m/2 + n
  // entries) cannot overflow.
  size_t head = 0, tail = 0;
  auto leave = [&](int32_t e) {
    qs.S[tail++] = e;
    sup[e] = k - 3;
  };

  for (int32_t v : list) tdeg[v] = 0;

  // Vertex phase: the list grows while it is walked.
  for (size_t p = 0; p < list.size(); ++p) {
    const int32_t v = list[p];
    if (qs.qset.contains(v)) return false;
    for (const endpoint& x : qs.h.at(v)) {
      if (--tdeg[x.u] == 0) list.push_back(x.u);
      if (tdeg[x.u] > 0) {
        if (sup[x.eid] >= k - 2) leave(x.eid);
      } else {
        erase_and_log(qs, x.eid);
      }
    }
  }

  // Edge phase: every triangle lost with a queued edge lowers its partners once.
  std::vector<int32_t> dying;
  auto lower = [&](int32_t e1, int32_t p, int32_t q) {
    if (sup[e1] < k - 2) return;  // already left the truss, waiting in the queue
    if (sup[e1] == k - 2) {
      qs.S[tail++] = e1;
      for (int32_t y : {p, q})
        if (--tdeg[y] == 0) {
          list.push_back(y);
          dying.push_back(y);
        }
    }
    --sup[e1];
  };
  while (head < tail) {
    const int32_t e = qs.S[head++];
    const edge_pair ends = qs.gs.eg[e];
    if (tdeg[ends.first] <= 0 && tdeg[ends.second] <= 0) continue;
    int32_t a = ends.first, b = ends.second;
    if (qs.h.size_of(b) < qs.h.size_of(a)) std::swap(a, b);
    const std::vector<endpoint>& walk = qs.h.at(a);
    const PartnerEdges partner(qs, b, walk.size());
    for (const endpoint& t : walk) {
      const int32_t x = t.u, e1 = t.eid;
      if (!qs.hset.contains(e1)) continue;
      const int32_t e2 = partner(x);
      if (e2 < 0 || !qs.hset.contains(e2)) continue;
      dying.clear();
      lower(e1, a, x);
      lower(e2, b, x);
      for (int32_t y : dying)
        for (const endpoint& z : qs.h.at(y)) {
          if (tdeg[z.u] > 0) {
            if (sup[z.eid] >= k - 2) leave(z.eid);
          } else {
            erase_and_log(qs, z.eid);
          }
        }
    }
    erase_and_log(qs, e);
  }

  // Vertices after a query vertex in the list stay in hvset: the caller
  // abandons the refinement on false.
  for (int32_t v : list) {
    qs.hvset.erase(v);
    if (qs.qset.contains(v)) return false;
  }
  return true;
}

bool K2_Truss_Maintain(QueryState& qs, std::vector<int32_t>& list) {
  std::vector<int32_t>& tdeg = qs.tdeg;
  for (int32_t v : list) tdeg[v] = 0;
  for (size_t p = 0; p < list.size(); ++p) {
    const int32_t v = list[p];
    if (qs.qset.contains(v)) return false;
    for (const endpoint& x : qs.h.at(v)) {
      if (--tdeg[x.u] == 0) list.push_back(x.u);
      erase_and_log(qs, x.eid);
    }
  }
  for (int32_t v : list) {
    qs.hvset.erase(v);
    if (qs.qset.contains(v)) return false;
  }
  return true;
}

}  // namespace tk

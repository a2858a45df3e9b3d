#include "upkeep/truss_maintenance.hpp"

#include "community/community_walk.hpp"
#include "upkeep/support_count.hpp"

namespace tk {

namespace {

// Logs e only when this erase took it out: the log must never hold an edge
// twice, or the restore of the best community would count it twice. The log
// has room for every edge once; the bound check keeps a misuse from writing
// past it.
void erase_and_log(QueryState& qs, int32_t e) {
  if (!qs.community.hset.erase(e)) return;
  if (!qs.community.rows.empty()) qs.community.rows.drop_between(qs.gs.eg[e].first, qs.gs.eg[e].second);
  if (qs.removal.rm_m < static_cast<int64_t>(qs.removal.rm.size())) qs.removal.rm[qs.removal.rm_m++] = e;
}

// The vertex phase of both upkeeps: the listed vertices lose their truss
// degree, every entry of their h lists costs the other end one (the list
// grows by each vertex left without any) and goes to `release`. Every entry
// counts, also those of edges that already left: that is how the truss
// degrees were counted. False at the first query vertex of the list.
template <typename F>
bool delete_listed(QueryState& qs, std::vector<int32_t>& list, F&& release) {
  Community& com = qs.community;
  std::vector<int32_t>& tdeg = com.tdeg;
  for (int32_t v : list) tdeg[v] = 0;
  // The list grows while it is walked.
  for (size_t p = 0; p < list.size(); ++p) {
    const int32_t v = list[p];
    if (com.qset.contains(v)) return false;
    for (const endpoint& x : com.h.at(v)) {
      if (--tdeg[x.u] == 0) list.push_back(x.u);
      release(x);
    }
  }
  return true;
}

// The listed vertices leave hvset. Vertices after a query vertex in the list
// stay: the caller abandons the refinement on false.
bool drop_listed(QueryState& qs, const std::vector<int32_t>& list) {
  for (int32_t v : list) {
    qs.community.hvset.erase(v);
    if (qs.community.qset.contains(v)) return false;
  }
  return true;
}

}  // namespace

namespace {

// Efficient_Truss_Maintain, or with `counted` false its first deletion
// from a community whose supports are not counted yet (see
// Truss_Maintain_Before_Counting).
bool truss_maintain(QueryState& qs, std::vector<int32_t>& list, bool counted) {
  Community& com = qs.community;
  const int32_t k = com.kmax;
  std::vector<int32_t>& sup = com.sup;
  std::vector<int32_t>& tdeg = com.tdeg;
  // An edge enters the queue only when its support drops below k - 2, and
  // supports only go down here, so each edge enters at most once: S (m/2 + n
  // entries) cannot overflow.
  size_t head = 0, tail = 0;
  // An edge at a deleted vertex leaves the truss: through the queue, which
  // takes its triangles with it, while its other end still has a truss
  // degree, at once when that end goes too.
  auto release = [&](const endpoint& x) {
    if (!counted) {
      // The edge would wait in the queue, its walk taking from its
      // partners only the triangles through the deleted end: the count
      // over what is left takes none of them.
      if (tdeg[x.u] > 0) sup[x.eid] = k - 3;
      erase_and_log(qs, x.eid);
      return;
    }
    if (tdeg[x.u] > 0) {
      if (sup[x.eid] >= k - 2) {
        qs.work.S[tail++] = x.eid;
        sup[x.eid] = k - 3;
      }
    } else {
      erase_and_log(qs, x.eid);
    }
  };

  if (!delete_listed(qs, list, release)) return false;

  // Edge phase: every triangle lost with a queued edge lowers its partners once.
  // The supports of the edges still in the truss count their triangles
  // exactly: a triangle is lost only with a walked edge, which lowers both
  // partners, or with a vertex that leaves, whose edges all leave the truss.
  // So an edge lowered out of the truss at level 3 has lost its last
  // triangle, and so has one short of its first (counted over what is
  // left): no later walk meets it and its own would meet nothing. It waits
  // in the queue as ~e, to leave in its turn without a walk.
  const bool bare = k == 3;
  std::vector<int32_t> dying;
  auto lower = [&](int32_t e1, int32_t p, int32_t q) {
    if (sup[e1] < k - 2) return;  // already left the truss, waiting in the queue
    if (sup[e1] == k - 2) {
      qs.work.S[tail++] = bare ? ~e1 : e1;
      for (int32_t y : {p, q})
        if (--tdeg[y] == 0) {
          list.push_back(y);
          dying.push_back(y);
        }
    }
    --sup[e1];
  };
  if (!counted) {
    // The supports over what is left; an edge short of k - 2 there loses
    // them on the way down from its count over the whole community, once.
    std::vector<int32_t> members;
    for (int32_t v : com.hvset.ascending())
      if (tdeg[v] > 0) members.push_back(v);
    count_supports(qs, members);
    counted = true;
    std::vector<int32_t> short_edges;
    com.hset.each([&](int32_t e) {
      if (sup[e] < k - 2) short_edges.push_back(e);
    });
    for (int32_t e : short_edges) {
      sup[e] = k - 2;
      dying.clear();
      lower(e, qs.gs.eg[e].first, qs.gs.eg[e].second);
      sup[e] = k - 3;
      for (int32_t y : dying)
        for (const endpoint& z : com.h.at(y)) release(z);
    }
  }
  // The edges of one deleted vertex are queued together: their walks share
  // that end, whose marks are then laid once.
  PartnerMarks marks(qs);
  marks.fetch_ahead(sup.data());
  while (head < tail) {
    const int32_t queued = qs.work.S[head++];
    const int32_t e = queued < 0 ? ~queued : queued;
    const edge_pair ends = qs.gs.eg[e];
    if (tdeg[ends.first] <= 0 && tdeg[ends.second] <= 0) continue;
    if (queued < 0) {
      erase_and_log(qs, e);
      continue;
    }
    // The next edge queued, when it shares an end with this one, is most
    // likely the next of a deleted vertex's edges: that end is worth
    // marking for both.
    int32_t shared = -1;
    if (head < tail) {
      const int32_t next = qs.work.S[head] < 0 ? ~qs.work.S[head] : qs.work.S[head];
      const edge_pair to = qs.gs.eg[next];
      if (to.first == ends.first || to.second == ends.first) shared = ends.first;
      else if (to.first == ends.second || to.second == ends.second) shared = ends.second;
    }
    marks.expect(shared);
    for_each_triangle(qs, e, marks, [&](const Triangle& t) {
      dying.clear();
      lower(t.ea, t.a, t.x);
      lower(t.eb, t.b, t.x);
      for (int32_t y : dying)
        for (const endpoint& z : com.h.at(y)) release(z);
    });
    erase_and_log(qs, e);
  }

  return drop_listed(qs, list);
}

}  // namespace

bool Efficient_Truss_Maintain(QueryState& qs, std::vector<int32_t>& list) { return truss_maintain(qs, list, true); }

bool Truss_Maintain_Before_Counting(QueryState& qs, std::vector<int32_t>& list) {
  return truss_maintain(qs, list, false);
}

bool K2_Truss_Maintain(QueryState& qs, std::vector<int32_t>& list) {
  if (!delete_listed(qs, list, [&](const endpoint& x) { erase_and_log(qs, x.eid); })) return false;
  return drop_listed(qs, list);
}

}  // namespace tk

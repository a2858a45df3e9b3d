#include <algorithm>

#include "attributes/attr_index.hpp"

namespace tk {

namespace {

// Support buckets as doubly linked lists in filing order: an edge whose
// support drops is unlinked and appended to the lower bucket. The edges acted
// on come in exactly the order of append-only buckets whose stale entries are
// skipped, while memory stays two ints per edge however often supports drop.
struct Buckets {
  KeywordTrussWork& w;
  void append(int32_t k, int32_t e) {
    KeywordTrussWork::Link& x = w.link[e];
    x.next = -1;
    x.prev = w.tail[k];
    if (w.tail[k] >= 0) w.link[w.tail[k]].next = e; else w.head[k] = e;
    w.tail[k] = e;
  }
  void unlink(int32_t k, int32_t e) {
    const KeywordTrussWork::Link& x = w.link[e];
    if (x.prev >= 0) w.link[x.prev].next = x.next; else w.head[k] = x.next;
    if (x.next >= 0) w.link[x.next].prev = x.prev; else w.tail[k] = x.prev;
  }
};

}  // namespace

void allocate_keyword_truss_work(const GraphStore& gs, KeywordTrussWork& w) {
  const size_t n = static_cast<size_t>(gs.n);
  const size_t edges = static_cast<size_t>(gs.edges());
  w.lid.assign(n, -1);
  w.del.assign(edges, 0);
  w.head.assign(n + 1, -1);
  w.tail.assign(n + 1, -1);
  w.link.assign(edges, KeywordTrussWork::Link{-1, -1});
}

void keyword_truss_decompostion(GraphStore& gs, const KeywordStore& ks, int32_t x, KeywordTrussWork& w) {
  const std::span<const int32_t> nodes = kwnode_of(ks, x);
  int32_t* lid = w.lid.data();
  int32_t* sup = gs.sup.data();
  uint8_t* del = w.del.data();

  w.verts.clear();
  w.entry_lid.clear();
  for (int32_t v : nodes) {
    if (lid[v] < 0) {
      lid[v] = static_cast<int32_t>(w.verts.size());
      w.verts.push_back(v);
    }
    w.entry_lid.push_back(lid[v]);
  }
  const size_t s = w.verts.size();

  // S's part of the adjacency, in the order of g: every scan below meets the
  // vertices of S in the same order as a scan of the whole list would, and
  // skips the rest without touching it again.
  w.loff.assign(s + 1, 0);
  w.upoff.assign(s + 1, 0);
  w.ladj.clear();
  for (size_t i = 0; i < s; ++i) {
    const int32_t u = w.verts[i];
    uint32_t upward = 0;
    for (const endpoint& p : adj(gs, u))
      if (lid[p.u] >= 0) {
        w.ladj.push_back(p);
        upward += u < p.u;
      }
    w.loff[i + 1] = static_cast<uint32_t>(w.ladj.size());
    w.upoff[i + 1] = w.upoff[i] + upward;
  }
  const endpoint* ladj = w.ladj.data();
  const uint32_t* loff = w.loff.data();

  // Supports, in filing order: by first occurrence in kwnode[x], then by the
  // order of g. A vertex named again would file the same edges behind their
  // first entries, which are always reached first, so repeats add nothing.
  // The scan side is the endpoint with the shorter list of the whole graph
  // (the larger id on a tie), as in the peeling.
  w.order.clear();
  int32_t smax = 0;
  for (size_t i = 0; i < s; ++i) {
    const int32_t u = w.verts[i];
    for (uint32_t j = loff[i]; j < loff[i + 1]; ++j) {
      const int32_t v = ladj[j].u, e = ladj[j].eid;
      if (v < u) continue;
      int32_t x1 = v, y1 = u;
      if (degree(gs, u) < degree(gs, v)) x1 = u, y1 = v;
      const int32_t lx = lid[x1];
      int32_t c = 0;
      for (uint32_t q = loff[lx]; q < loff[lx + 1]; ++q) c += find_edge(gs, y1, ladj[q].u) >= 0;
      sup[e] = c;
      del[e] = 0;
      smax = std::max(smax, c);
      w.order.push_back(e);
    }
  }

  // Buckets above smax are never reached by this keyword, so only these are
  // emptied; stale links of earlier keywords stay where nothing reads them.
  Buckets L{w};
  std::fill(w.head.begin(), w.head.begin() + smax + 1, -1);
  std::fill(w.tail.begin(), w.tail.begin() + smax + 1, -1);
  for (int32_t e : w.order) L.append(sup[e], e);

  w.up.resize(w.upoff[s]);
  w.upfill.assign(w.upoff.begin(), w.upoff.end() - 1);
  w.peeled.clear();
  for (int32_t k = 0; k <= smax; ++k) {
    // Edges lowered to k are appended behind the cursor and reached in this
    // same scan; nothing ahead of the cursor moves, since only supports above
    // k are lowered.
    for (int32_t e = w.head[k]; e >= 0; e = w.link[e].next) {
      const int32_t t = k + 2;
      del[e] = 1;
      w.peeled.push_back(endpoint{e, t});
      const int32_t a = gs.eg[e].first, b = gs.eg[e].second;
      w.up[w.upfill[lid[a]]++] = endpoint{b, t};
      int32_t x1 = b, y1 = a;
      if (degree(gs, a) < degree(gs, b)) x1 = a, y1 = b;
      const int32_t lx = lid[x1];
      for (uint32_t q = loff[lx]; q < loff[lx + 1]; ++q) {
        const int32_t z = ladj[q].u, e1 = ladj[q].eid;
        if (del[e1]) continue;
        const int32_t e2 = find_edge(gs, y1, z);
        if (e2 < 0 || del[e2]) continue;
        // The edge at y1 before the edge at x1: this fixes the order within
        // the lower buckets and so the peel order.
        if (sup[e2] > k) {
          L.unlink(sup[e2], e2);
          L.append(--sup[e2], e2);
        }
        if (sup[e1] > k) {
          L.unlink(sup[e1], e1);
          L.append(--sup[e1], e1);
        }
      }
    }
  }

  for (int32_t v : w.verts) lid[v] = -1;
}

Status Construct_index(GraphStore& gs, const KeywordStore& ks, const std::string& path, AttrTruss& at) {
  OutFile out;
  Status st = out.open(path);
  if (!st.ok()) return st;
  KeywordTrussWork w;
  allocate_keyword_truss_work(gs, w);
  const size_t edges = static_cast<size_t>(gs.edges());

  // Results of every keyword in keyword order, as (edge, trussness), with
  // the start of each keyword's run; spread over the edges at the end.
  std::vector<endpoint> res;
  std::vector<std::pair<int32_t, size_t>> runs;
  at = AttrTruss{};
  at.off.assign(edges + 1, 0);

  out.put_int(ks.kwn);
  out.put('\n');
  for (int32_t x = 0; x <= ks.kwn; ++x) {
    const std::span<const int32_t> nodes = kwnode_of(ks, x);
    if (nodes.empty()) continue;
    keyword_truss_decompostion(gs, ks, x, w);
    out.put_int(x);
    out.put(' ');
    out.put_int(static_cast<int64_t>(nodes.size()));
    out.put('\n');
    for (size_t i = 0; i < nodes.size(); ++i) {
      const int32_t li = w.entry_lid[i];
      out.put_int(nodes[i]);
      out.put('\t');
      for (uint32_t j = w.upoff[li + 1]; j-- > w.upoff[li];) {
        out.put_int(w.up[j].u);
        out.put(' ');
        out.put_int(w.up[j].eid);
        out.put('\t');
      }
      out.put("-1\n");
    }
    runs.emplace_back(x, res.size());
    for (const endpoint& p : w.peeled) {
      res.push_back(p);
      ++at.off[p.u + 1];
    }
  }
  st = out.commit();
  if (!st.ok()) return st;

  w = KeywordTrussWork{};
  // Each edge's run is filled through its start offset, which then points at
  // the next run; one shift puts the offsets back.
  for (size_t e = 0; e < edges; ++e) at.off[e + 1] += at.off[e];
  at.items.resize(at.off[edges]);
  for (size_t r = 0; r < runs.size(); ++r) {
    const size_t end = r + 1 < runs.size() ? runs[r + 1].second : res.size();
    for (size_t i = runs[r].second; i < end; ++i)
      at.items[at.off[res[i].u]++] = keyword_truss{runs[r].first, res[i].eid};
  }
  for (size_t e = edges; e > 0; --e) at.off[e] = at.off[e - 1];
  at.off[0] = 0;
  return {};
}

}  // namespace tk

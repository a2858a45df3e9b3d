#include <algorithm>
#include <climits>
#include <cstdio>

#include "attributes/attr_index.hpp"

namespace tk {

int32_t attr_truss_get(const AttrTruss& at, int32_t e, int32_t x) {
  if (e < 0 || static_cast<size_t>(e) + 1 >= at.off.size()) return -1;
  const std::span<const keyword_truss> items = attr_of(at, e);
  auto it = std::lower_bound(items.begin(), items.end(), x,
                             [](const keyword_truss& p, int32_t key) { return p.keyword < key; });
  return it != items.end() && it->keyword == x ? it->truss : -1;
}

Status Read_AttrIndex(const std::string& path, const GraphStore& gs, AttrTruss& at, AttrReader who) {
  at = AttrTruss{};
  std::string text;
  Status st = read_file(path, text);
  if (!st.ok()) return st;
  return Read_AttrIndex_text(text, path, gs, at, who);
}

namespace {

// Sorts each edge's items by keyword and keeps, of a keyword listed twice,
// the later value. Files from the writer are already in order and pass
// through untouched.
void settle_repeats(AttrTruss& at) {
  const size_t edges = at.off.size() - 1;
  bool ordered = true;
  for (size_t e = 0; e < edges && ordered; ++e)
    for (uint32_t i = at.off[e] + 1; i < at.off[e + 1]; ++i)
      if (at.items[i - 1].keyword >= at.items[i].keyword) {
        ordered = false;
        break;
      }
  if (ordered) return;
  auto by_keyword = [](const keyword_truss& p, const keyword_truss& q) { return p.keyword < q.keyword; };
  uint32_t out = 0, b = at.off[0];
  for (size_t e = 0; e < edges; ++e) {
    const uint32_t end = at.off[e + 1];
    std::stable_sort(at.items.begin() + b, at.items.begin() + end, by_keyword);
    at.off[e] = out;
    for (uint32_t i = b; i < end; ++i)
      if (i + 1 == end || at.items[i + 1].keyword != at.items[i].keyword) at.items[out++] = at.items[i];
    b = end;
  }
  at.off[edges] = out;
  at.items.resize(out);
}

}  // namespace

Status Read_AttrIndex_text(std::string_view text, const std::string& name, const GraphStore& gs, AttrTruss& at,
                           AttrReader who) {
  at = AttrTruss{};
  const size_t edges = static_cast<size_t>(gs.edges());
  const int64_t n = gs.n;
  std::vector<uint32_t> off(edges + 1, 0);
  uint64_t total = 0;
  std::vector<keyword_truss> items;

  // Two passes over the text: the first checks every token and counts each
  // edge's items, so that the table is allocated once at its final size.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      for (size_t e = 0; e < edges; ++e) off[e + 1] += off[e];
      items.resize(off[edges]);
    }
    IntReader rd(text, name);
    Status st;
    int64_t hdr, x, c, u, v, t;
    // The header is the largest keyword id, not a block count: every block
    // present is read, so none is lost when keyword 0 is in use.
    if (rd.next_in(hdr, 0, INT32_MAX, "largest keyword id", st, false) != IntReader::kInt) return st;
    for (;;) {
      IntReader::Result r = rd.next_in(x, 0, INT32_MAX, "keyword id", st, true);
      if (r == IntReader::kEnd) break;
      if (r == IntReader::kBad) return st;
      if (rd.next_in(c, 0, INT32_MAX, "vertex-line count", st, false) != IntReader::kInt) return st;
      for (int64_t i = 0; i < c; ++i) {
        if (rd.next_in(u, 0, n - 1, "vertex id", st, false) != IntReader::kInt) return st;
        for (;;) {
          if (rd.next_in(v, -1, n - 1, "neighbour id or -1", st, false) != IntReader::kInt) return st;
          if (v == -1) break;
          if (rd.next_in(t, INT32_MIN, INT32_MAX, "trussness", st, false) != IntReader::kInt) return st;
          const int32_t e = find_edge(gs, static_cast<int32_t>(u), static_cast<int32_t>(v));
          if (e < 0) {
            if (pass == 0 && who == AttrReader::kAttrIndex) std::puts("Non Existing Attribute Edges.");
            continue;
          }
          if (pass == 0) {
            if (++total > UINT32_MAX) return Status::fail(rd.where() + "too many items");
            ++off[e + 1];
          }
          else
            items[off[e]++] = keyword_truss{static_cast<int32_t>(x), static_cast<int32_t>(t)};
        }
      }
    }
  }
  for (size_t e = edges; e > 0; --e) off[e] = off[e - 1];
  off[0] = 0;
  at.off = std::move(off);
  at.items = std::move(items);
  settle_repeats(at);
  return {};
}

}  // namespace tk

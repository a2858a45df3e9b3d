#include "graph/edge_list.hpp"

#include "graph/memory_guard.hpp"

#include <algorithm>
#include <climits>

#include "graph/image_file.hpp"

namespace tk {

namespace {

// The common layout: lines "a b" (one blank between, nothing after) and
// comment lines starting with '#' or '%'; false at the first byte that is
// not so, and the plain way then reads the file.
bool parse_pairs_fast(std::string_view text, std::vector<edge_pair>& pairs, int64_t& maxid, size_t& maxid_line) {
  LayoutScan sc(text, 0);
  int32_t top = -1;
  size_t line = 0, top_line = 0;
  while (!sc.done()) {
    ++line;
    if (sc.next_is('#') || sc.next_is('%')) {
      sc.skip_line();
      continue;
    }
    int32_t a, b;
    if (!sc.uint_then_blank(a) || !sc.uint_then('\n', b)) return false;
    if (std::max(a, b) > top) {
      top = std::max(a, b);
      top_line = line;
    }
    if (a == b) continue;
    if (b < a) std::swap(a, b);
    pairs.push_back(edge_pair{a, b});
  }
  if (pairs.size() > static_cast<size_t>(INT32_MAX)) return false;
  maxid = top;
  maxid_line = top_line;
  return true;
}

// Every pair that is not a self-loop, as (smaller, larger), in file order;
// `maxid_line` is the first line that holds the largest id.
Status parse_pairs(std::string_view text, const std::string& name, std::vector<edge_pair>& pairs, int64_t& maxid,
                   size_t& maxid_line) {
  pairs.reserve(text.size() / 12 + 16);
  if (parse_pairs_fast(text, pairs, maxid, maxid_line)) return {};
  pairs.clear();
  IntReader rd(text, name);
  rd.set_comments(true);
  maxid = -1;
  Status st;
  for (;;) {
    int64_t a, b;
    auto r = rd.next_in(a, 0, INT32_MAX - 1, "vertex id", st, true);
    if (r == IntReader::kEnd) break;
    if (r == IntReader::kBad) return st;
    // A line holds one edge: a third column (a weight, a timestamp) read as
    // vertex ids would silently make another graph.
    r = rd.next_on_line_in(b, 0, INT32_MAX - 1, "vertex id", st, true);
    if (r == IntReader::kBad) return st;
    if (r == IntReader::kEnd || rd.fields_left_on_line() > 0) {
      const size_t fields = r == IntReader::kEnd ? 1 : 2 + rd.fields_left_on_line();
      return Status::fail(rd.where() + std::to_string(fields) + (fields == 1 ? " field" : " fields") +
                          ": an edge list holds two vertex ids per line" +
                          (fields > 2 ? " (cut weights or timestamps off first)" : ""));
    }
    if (std::max(a, b) > maxid) {
      maxid = std::max(a, b);
      maxid_line = rd.line();
    }
    if (a == b) continue;
    if (b < a) std::swap(a, b);
    if (pairs.size() >= static_cast<size_t>(INT32_MAX))
      return Status::fail(rd.where() + "too many pairs (at most " + std::to_string(INT32_MAX) + ")");
    pairs.push_back(edge_pair{static_cast<int32_t>(a), static_cast<int32_t>(b)});
  }
  return {};
}

Status build_graph(std::vector<edge_pair>&& pairs, int64_t maxid, const std::string& name, GraphStore& gs) {
  gs = GraphStore{};
  const int32_t n = static_cast<int32_t>(maxid + 1);
  gs.n = n < 1 ? 1 : n;
  const size_t P = pairs.size();

  // Drop repeats, keeping first appearances: group pair indices by smaller
  // endpoint, sort each group by larger endpoint (stable on index).
  std::vector<uint32_t> goff(static_cast<size_t>(gs.n) + 1, 0);
  std::vector<endpoint> grp(P);  // (larger endpoint, pair index)
  std::vector<int32_t> eid_of(P, 0);  // 1 = first appearance, 0 = repeat; later the edge id
  for (const edge_pair& p : pairs) ++goff[p.first + 1];
  for (int32_t v = 0; v < gs.n; ++v) goff[v + 1] += goff[v];
  {
    std::vector<uint32_t> pos(goff.begin(), goff.end() - 1);
    for (size_t i = 0; i < P; ++i) grp[pos[pairs[i].first]++] = endpoint{pairs[i].second, static_cast<int32_t>(i)};
  }
  for (int32_t v = 0; v < gs.n; ++v) {
    auto first = grp.begin() + goff[v], last = grp.begin() + goff[v + 1];
    auto by_end = [](const endpoint& x, const endpoint& y) { return x.u != y.u ? x.u < y.u : x.eid < y.eid; };
    // Lists are often sorted already.
    if (!std::is_sorted(first, last, by_end)) std::sort(first, last, by_end);
    for (auto it = first; it != last; ++it)
      if (it == first || (it - 1)->u != it->u) eid_of[it->eid] = 1;
  }
  int64_t M = 0;
  for (size_t i = 0; i < P; ++i) {
    if (eid_of[i]) {
      pairs[M] = pairs[i];
      eid_of[i] = static_cast<int32_t>(M++);
    } else {
      eid_of[i] = -1;
    }
  }
  // A count of the whole file, which no one line is to blame for.
  if (M > INT32_MAX / 2)
    return Status::fail(name + ": " + std::to_string(M) + " distinct edges, more than the " +
                        std::to_string(INT32_MAX / 2) + " a graph can hold");
  pairs.resize(M);
  pairs.shrink_to_fit();
  gs.eg = std::move(pairs);
  gs.m = 2 * M;

  // Adjacency sorted by neighbour: the lower neighbours of w arrive in
  // ascending order when the groups are walked by smaller endpoint; the
  // upper neighbours are the (sorted, deduplicated) group of w itself.
  gs.off.assign(static_cast<size_t>(gs.n) + 1, 0);
  for (const edge_pair& p : gs.eg) {
    ++gs.off[p.first + 1];
    ++gs.off[p.second + 1];
  }
  for (int32_t v = 0; v < gs.n; ++v) gs.off[v + 1] += gs.off[v];
  gs.g.assign(gs.off[gs.n], endpoint{0, 0});
  std::vector<uint32_t> pos(gs.off.begin(), gs.off.end() - 1);
  for (int32_t v = 0; v < gs.n; ++v)
    for (uint32_t i = goff[v]; i < goff[v + 1]; ++i) {
      int32_t e = eid_of[grp[i].eid];
      if (e >= 0) gs.g[pos[grp[i].u]++] = endpoint{v, e};
    }
  for (int32_t v = 0; v < gs.n; ++v)
    for (uint32_t i = goff[v]; i < goff[v + 1]; ++i) {
      int32_t e = eid_of[grp[i].eid];
      if (e >= 0) gs.g[pos[v]++] = endpoint{grp[i].u, e};
    }
  gs.g_sorted = true;
  std::vector<endpoint>().swap(grp);
  std::vector<int32_t>().swap(eid_of);
  gs.dmax = 0;
  for (int32_t v = 0; v < gs.n; ++v) gs.dmax = std::max(gs.dmax, degree(gs, v));
  // sup and truss are allocated by the decomposition that fills them, so
  // that they never coexist with its larger work tables.
  return {};
}

}  // namespace

Status Readin_Graph(const std::string& path, GraphStore& gs, MemoryLimit limit) {
  std::vector<edge_pair> pairs;
  int64_t maxid = -1;
  size_t maxid_line = 0;
  {
    FileBytes text;
    Status st = load_text(path, "an edge list", text);
    if (!st.ok()) return st;
    st = parse_pairs(text.view(), path, pairs, maxid, maxid_line);
    if (!st.ok()) return st;
  }  // the text is released before the graph is built
  const std::string where = path + ":" + std::to_string(maxid_line);
  if (Status st = guard_vertex_tables(where, maxid, kEdgeListBytesPerVertex, limit); !st.ok()) return st;
  return build_graph(std::move(pairs), maxid, path, gs);
}

Status Readin_Graph_text(std::string_view text, const std::string& name, GraphStore& gs, MemoryLimit limit) {
  std::vector<edge_pair> pairs;
  int64_t maxid = -1;
  size_t maxid_line = 0;
  Status st = parse_pairs(text, name, pairs, maxid, maxid_line);
  if (!st.ok()) return st;
  st = guard_vertex_tables(name + ":" + std::to_string(maxid_line), maxid, kEdgeListBytesPerVertex, limit);
  if (!st.ok()) return st;
  return build_graph(std::move(pairs), maxid, name, gs);
}

}  // namespace tk

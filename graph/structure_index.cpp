#include "graph/structure_index.hpp"

#include "graph/adjacency_line.hpp"

#include <climits>

#include "graph/memory_guard.hpp"

namespace tk {

Status Index_Output(const GraphStore& gs, const std::string& path) {
  OutFile out;
  Status st = out.open(path);
  if (!st.ok()) return st;
  out.put_int(gs.n - 1);
  out.put(' ');
  out.put_int(gs.m);
  out.put(' ');
  out.put_int(gs.dmax);
  out.put(' ');
  out.put_int(gs.maxsup);
  out.put(' ');
  out.put_int(gs.maxtruss);
  out.put('\n');
  for (int32_t v = 0; v < gs.n; ++v)
    if (gs.off[v] != gs.off[v + 1])
      put_adjacency_line(out, v, {gs.inde.data() + gs.off[v], gs.inde.data() + gs.off[v + 1]});
  return out.commit();
}

Status Readin_index(const std::string& path, GraphStore& gs, IndexFound& found, MemoryLimit limit) {
  found = IndexFound{};
  std::string text;
  Status st = read_file(path, text);
  if (!st.ok()) return st;
  return Readin_index_text(text, path, gs, found, limit);
}

Status Readin_index(const std::string& path, GraphStore& gs) {
  IndexFound found;
  return Readin_index(path, gs, found);
}

Status Readin_index_text(std::string_view text, const std::string& name, GraphStore& gs) {
  IndexFound found;
  return Readin_index_text(text, name, gs, found);
}

Status Readin_index_text(std::string_view text, const std::string& name, GraphStore& gs, IndexFound& found,
                         MemoryLimit limit) {
  found = IndexFound{};
  gs = GraphStore{};
  Status st;
  int64_t hdr[5];
  {
    IntReader rd(text, name);
    static const char* what[5] = {"largest vertex id", "m", "dmax", "maxsup", "maxtruss"};
    for (int i = 0; i < 5; ++i)
      if (rd.next_in(hdr[i], 0, i == 0 ? INT32_MAX - 1 : INT32_MAX, what[i], st, false) != IntReader::kInt)
        return st;
  }
  found.header = true;
  found.maxid = static_cast<int32_t>(hdr[0]);
  found.header_edges = hdr[1] / 2;
  st = guard_vertex_tables(name, hdr[0], kIndexBytesPerVertex, limit);
  if (!st.ok()) return st;
  gs.n = static_cast<int32_t>(hdr[0] + 1);
  gs.m = hdr[1];
  gs.dmax = static_cast<int32_t>(hdr[2]);
  gs.maxsup = static_cast<int32_t>(hdr[3]);
  gs.maxtruss = static_cast<int32_t>(hdr[4]);
  const int64_t cap = gs.m / 2;
  const int64_t n = gs.n;

  // Two passes over the text: the first checks every token and counts each
  // vertex's items, so that `g` is allocated once; the second fills it.
  gs.off.assign(n + 1, 0);
  for (int pass = 0; pass < 2; ++pass) {
    IntReader rd(text, name);
    int64_t skip;
    for (int i = 0; i < 5; ++i) rd.next(skip);
    std::vector<uint32_t> pos;
    if (pass == 1) {
      for (int64_t v = 0; v < n; ++v) gs.off[v + 1] += gs.off[v];
      if (gs.off[n] > static_cast<uint64_t>(INT32_MAX)) return Status::fail(name + ": too many items");
      gs.g.assign(gs.off[n], endpoint{0, 0});
      pos.assign(gs.off.begin(), gs.off.end() - 1);
      gs.eg.reserve(cap);
      gs.eset.reserve(cap);
      gs.truss.reserve(cap);
    }
    for (;;) {
      int64_t u, v, t;
      auto r = rd.next_in(u, 0, n - 1, "vertex id", st, true);
      if (r == IntReader::kEnd) break;
      if (r == IntReader::kBad) return st;
      for (;;) {
        r = rd.next_in(v, -1, n - 1, "neighbour id", st, true);
        if (r == IntReader::kBad) return st;
        if (r == IntReader::kEnd || v == -1) break;
        if (v == u) return Status::fail(rd.where() + "vertex " + std::to_string(u) + " lists an edge to itself");
        r = rd.next_in(t, 0, INT32_MAX, "trussness", st, false);
        if (r != IntReader::kInt) return st;
        if (pass == 0) {
          ++gs.off[u + 1];
          continue;
        }
        const int32_t a = static_cast<int32_t>(std::min(u, v)), b = static_cast<int32_t>(std::max(u, v));
        uint64_t s = gs.eset.find(gs.eg, a, b);
        if (gs.eset.slot[s] < 0) {
          if (static_cast<int64_t>(gs.eg.size()) == cap)
            return Status::fail(rd.where() + "more distinct edges than the header's " + std::to_string(cap));
          gs.eset.slot[s] = static_cast<int32_t>(gs.eg.size());
          gs.eg.push_back(edge_pair{a, b});
          gs.truss.push_back(static_cast<int32_t>(t));
        }
        gs.g[pos[u]++] = endpoint{static_cast<int32_t>(v), gs.eset.slot[s]};
      }
      if (r == IntReader::kEnd) break;
    }
  }
  const int64_t read = static_cast<int64_t>(gs.eg.size());
  found.edges = read;
  gs.m = 2 * read;
  gs.eg.shrink_to_fit();
  gs.truss.shrink_to_fit();
  gs.sup.assign(read, 0);
  return {};
}

}  // namespace tk

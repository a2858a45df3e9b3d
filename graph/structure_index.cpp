#include "graph/structure_index.hpp"

#include "graph/adjacency_line.hpp"
#include "graph/image_file.hpp"
#include "graph/index_image.hpp"

#include <climits>

#include "graph/memory_guard.hpp"

namespace tk {

Status Index_Output(const GraphStore& gs, const std::string& path) {
  OutFile out;
  Status st = out.open(path);
  if (st = Index_Output(gs, out); !st.ok()) return st;
  return out.commit();
}

Status Index_Output(const GraphStore& gs, OutFile& out) {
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
  return out.finish();
}

namespace {

constexpr const char* kLineRule = ": a vertex line is \"v<TAB>u t<TAB>...-1\" on one line";

// What the header promises, checked against what it allows before anything
// is sized from it: a k-truss has at least k vertices, and the first appearance of an edge takes at least four bytes ("u t" and a
// separator).
Status check_header(const int64_t (&hdr)[5], size_t text_bytes, const std::string& where) {
  const int64_t n = hdr[0] + 1, edges = hdr[1] / 2, maxtruss = hdr[4];
  if (edges > static_cast<int64_t>(text_bytes / 4))
    return Status::fail(where + "the header's m " + std::to_string(hdr[1]) + " (" + std::to_string(edges) +
                        " edges) cannot be held by a file of " + std::to_string(text_bytes) + " bytes");
  if (maxtruss > n)
    return Status::fail(where + "maxtruss " + std::to_string(maxtruss) + " is more than " + std::to_string(n) +
                        " vertices permit (a k-truss has at least k vertices)");
  return {};
}

}  // namespace

Status Readin_index(const std::string& path, GraphStore& gs, IndexFound& found, MemoryLimit limit) {
  found = IndexFound{};
  gs = GraphStore{};
  InputFile in;
  Status st = in.open(path);
  if (!st.ok()) return st;
  ImageKind kind;
  st = peek_image_kind(in, kind);
  if (!st.ok()) return st;
  if (kind == ImageKind::kIndex) return Read_index_image(in, gs, found);
  if (kind == ImageKind::kAttr) return Status::fail(path + ": an attribute index image, not a structure index");
  FileBytes text;
  st = in.take_all(text);
  if (!st.ok()) return st;
  return Readin_index_text(text.view(), path, gs, found, limit);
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
  static const char* what[5] = {"largest vertex id", "m", "dmax", "maxsup", "maxtruss"};
  size_t header_line = 0;
  {
    IntReader rd(text, name);
    for (int i = 0; i < 5; ++i) {
      const int64_t hi = i == 0 ? INT32_MAX - 1 : INT32_MAX;
      const IntReader::Result r =
          i == 0 ? rd.next_in(hdr[i], 0, hi, what[i], st, false) : rd.next_on_line_in(hdr[i], 0, hi, what[i], st, false);
      if (r != IntReader::kInt) return st;
    }
    header_line = rd.line();
    if (const size_t more = rd.fields_left_on_line(); more > 0)
      return Status::fail(rd.where() + std::to_string(5 + more) +
                          " fields: the header line holds five values (largest vertex id, m, dmax, maxsup, maxtruss)");
    st = check_header(hdr, text.size(), rd.where());
    if (!st.ok()) return st;
  }
  found.header = true;
  found.header_line = header_line;
  found.maxid = static_cast<int32_t>(hdr[0]);
  found.header_edges = hdr[1] / 2;
  st = guard_vertex_tables(name + ":" + std::to_string(found.header_line), hdr[0], kIndexBytesPerVertex, limit);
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
      gs.g.assign(gs.off[n], endpoint{0, 0});
      pos.assign(gs.off.begin(), gs.off.end() - 1);
      gs.eg.reserve(cap);
      gs.eset.reserve(cap);
      gs.truss.reserve(cap);
    }
    int64_t items = 0;
    // One line per vertex: "u", its items "v t", then -1, all on the line.
    // A file that ends inside a line keeps what that line listed.
    for (bool ended = false; !ended;) {
      int64_t u, v, t;
      auto r = rd.next_in(u, 0, n - 1, "vertex id", st, true);
      if (r == IntReader::kEnd) break;
      if (r == IntReader::kBad) return st;
      for (;;) {
        r = rd.next_on_line_in(v, -1, n - 1, "neighbour id", st, true);
        if (r == IntReader::kBad) return st;
        if (r == IntReader::kEnd) {
          if (rd.at_end()) {
            ended = true;
            break;
          }
          return Status::fail(name + ":" + std::to_string(rd.line()) + ": line ends before its -1" + kLineRule);
        }
        if (v == -1) {
          if (const size_t more = rd.fields_left_on_line(); more > 0)
            return Status::fail(rd.where() + std::to_string(more) + (more == 1 ? " field" : " fields") +
                                " after the -1" + kLineRule);
          break;
        }
        if (v == u) return Status::fail(rd.where() + "vertex " + std::to_string(u) + " lists an edge to itself");
        r = rd.next_on_line_in(t, 0, INT32_MAX, "trussness", st, false);
        if (r != IntReader::kInt) return st;
        if (t > gs.maxtruss)
          return Status::fail(rd.where() + "trussness " + std::to_string(t) + " is above the header's maxtruss " +
                              std::to_string(gs.maxtruss));
        if (pass == 0) {
          if (++items > INT32_MAX)
            return Status::fail(rd.where() + "too many items (at most " + std::to_string(INT32_MAX) + ")");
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

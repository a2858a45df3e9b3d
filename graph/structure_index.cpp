#include "graph/structure_index.hpp"

#include "graph/adjacency_line.hpp"
#include "graph/image_file.hpp"
#include "graph/index_image.hpp"
#include "graph/large_pages.hpp"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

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

// Any layout the format allows, in two passes over the text: the first
// checks every token and counts each vertex's items, so that `g` is
// allocated once; the second fills it.
Status read_lines_plain(std::string_view text, const std::string& name, GraphStore& gs) {
  Status st;
  const int64_t cap = gs.m / 2;
  const int64_t n = gs.n;
  gs.g.clear();
  gs.eg.clear();
  gs.truss.clear();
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
  return {};
}

// The writer's layout: vertex lines in ascending order, each "u<TAB>", its
// items "v t<TAB>" and "-1\n"; false at the first byte that is not so, or
// at anything the plain way would refuse. With ascending lines `g` fills in
// order, so one pass over the text does (each entry holding its trussness
// until its edge is known).
// One piece of the vertex lines, cut at a line break: its lines' vertices,
// ascending, where each line's items start, and the items (each holding its
// trussness until its edge is known).
struct IndexPiece {
  std::vector<int32_t> u;
  std::vector<size_t> at;
  std::vector<endpoint> items;
  bool ok = false;

  void read(std::string_view text, size_t from, size_t to, const GraphStore& gs, size_t reserve) {
    const int64_t n = gs.n;
    reserve_large(items, reserve);
    LayoutScan sc(text.substr(0, to), from);
    int64_t last = -1;
    while (!sc.done()) {
      int32_t v0;
      if (!sc.uint_then('\t', v0) || v0 <= last || v0 >= n) return;
      last = v0;
      u.push_back(v0);
      at.push_back(items.size());
      while (!sc.literal("-1\n")) {
        int32_t v, t;
        if (!sc.uint_then(' ', v) || !sc.uint_then('\t', t) || v >= n || v == v0 || t > gs.maxtruss) return;
        items.push_back(endpoint{v, t});
      }
    }
    ok = true;
  }
};

// The edge table as the plain way leaves it: the edges are distinct and
// inserted in id order, so each takes the first free slot of its probe
// (`eset` already sized for them).
void fill_edge_table(GraphStore& gs) {
  constexpr size_t kAhead = 16;
  const size_t edges = gs.eg.size();
  for (size_t e = 0; e < edges; ++e) {
    if (e + kAhead < edges)
      __builtin_prefetch(&gs.eset.slot[EdgeTable::hash(gs.eg[e + kAhead].first, gs.eg[e + kAhead].second) &
                                       gs.eset.mask]);
    uint64_t i = EdgeTable::hash(gs.eg[e].first, gs.eg[e].second) & gs.eset.mask;
    while (gs.eset.slot[i] >= 0) i = (i + 1) & gs.eset.mask;
    gs.eset.slot[i] = static_cast<int32_t>(e);
  }
}

// Gives the items of line w that are not their edge's first appearance the
// ids of their edges, from the edges into w (first .. last, by ascending
// smaller end): false where an edge comes twice or an item names none.
bool resolve_line(GraphStore& gs, int32_t w, const endpoint* first, const endpoint* last, std::vector<int32_t>& mark) {
  bool sound = true;
  for (const endpoint* p = first; p != last; ++p) {
    if (p != first && p[-1].u == p->u) sound = false;
    mark[p->u] = p->eid;
  }
  for (uint32_t k = gs.off[w]; k < gs.off[w + 1] && sound; ++k)
    if (endpoint& it = gs.g[k]; it.eid < 0 && (it.eid = mark[it.u]) < 0) sound = false;
  for (const endpoint* p = first; p != last; ++p) mark[p->u] = -1;
  return sound;
}

// The edges of `g` (laid out by ascending lines) numbered, and each item
// given its edge's id: false where the plain way would number otherwise.
bool number_edges(GraphStore& gs, int64_t cap) {
  const int64_t n = gs.n;
  resize_large(gs.eg, static_cast<size_t>(cap));
  resize_large(gs.truss, static_cast<size_t>(cap));
  int32_t edges = 0;
  for (int32_t u = 0; u < n; ++u)
    for (endpoint *it = gs.g.data() + gs.off[u], *end = gs.g.data() + gs.off[u + 1]; it != end; ++it) {
      if (it->u < u) {
        it->eid = -1;
        continue;
      }
      if (edges == cap) return false;
      gs.truss[edges] = it->eid;
      gs.eg[edges] = edge_pair{u, it->u};
      it->eid = edges++;
    }
  gs.eg.resize(edges);
  gs.truss.resize(edges);
  std::vector<uint32_t> into;  // offsets of the edges by larger end
  assign_large(into, static_cast<size_t>(n) + 1, 0u);
  for (const edge_pair& p : gs.eg) ++into[p.second + 1];
  for (int64_t w = 0; w < n; ++w) into[w + 1] += into[w];
  std::vector<endpoint> from;  // (smaller end, edge id), ascending by both
  resize_large(from, static_cast<size_t>(edges));
  // The entries of `from` land all over it: each one's place is fetched a
  // few edges ahead.
  constexpr int32_t kAhead = 16;
  {
    std::vector<uint32_t> pos(into.begin(), into.end() - 1);
    for (int32_t e = 0; e < edges; ++e) {
      if (e + kAhead < edges) __builtin_prefetch(&from[pos[gs.eg[e + kAhead].second]], 1);
      from[pos[gs.eg[e].second]++] = endpoint{gs.eg[e].first, e};
    }
  }
  std::vector<int32_t> mark;
  assign_large(mark, static_cast<size_t>(n), -1);
  for (int32_t w = 0; w < n; ++w)
    if (!resolve_line(gs, w, from.data() + into[w], from.data() + into[w + 1], mark)) return false;
  std::vector<endpoint>().swap(from);
  gs.eset.reserve(cap);
  fill_edge_table(gs);
  return true;
}

// An uncleared table of `n` entries in advised room, for entries that its
// first writers set.
template <class T>
std::unique_ptr<T[]> fresh_table(size_t n) {
  auto t = std::make_unique_for_overwrite<T[]>(n);
  advise_large_pages(t.get(), n * sizeof(T));
  return t;
}

// The range that holds vertex `w`, of the ranges bounded by `lo` (ascending).
inline size_t range_of(const std::vector<int32_t>& lo, int32_t w) {
  return static_cast<size_t>(std::upper_bound(lo.begin() + 1, lo.end() - 1, w) - lo.begin()) - 1;
}

// number_edges on `threads` threads, with the same store. The vertices are
// cut into ranges of about equal items, one per worker; a further thread
// sizes the edge table beside the numbering and fills it, which needs only
// the numbered edges, beside the gathering. The edges are gathered by their
// larger end in two scatters: each worker's edges into the ranges of their
// larger ends, at offsets counted beforehand so that a range holds its
// edges in id order, then each range's edges onto their ends; so every end
// lists its edges in id order, as the one pass over them leaves it. The
// gathering's own tables are first written by the workers, not cleared by
// one thread beforehand.
bool number_edges_parallel(GraphStore& gs, int64_t cap, int threads) {
  const int32_t n = gs.n;
  const size_t W = static_cast<size_t>(std::max(1, threads - 1));
  const int nw = static_cast<int>(W);
  std::vector<int32_t> lo(W + 1, n);
  lo[0] = 0;
  for (size_t r = 1; r < W; ++r) {
    const uint64_t want = gs.g.size() * r / W;
    lo[r] = std::max(lo[r - 1], static_cast<int32_t>(std::lower_bound(gs.off.begin(), gs.off.begin() + n, want) -
                                                    gs.off.begin()));
  }
  std::mutex mu;
  std::condition_variable told;
  int numbered = 0;  // 1: the edges are numbered; -1: given up
  std::thread table([&] {
    gs.eset.reserve(cap);
    std::unique_lock<std::mutex> lock(mu);
    told.wait(lock, [&] { return numbered != 0; });
    const bool fill = numbered > 0;
    lock.unlock();
    if (fill) fill_edge_table(gs);
  });
  auto tell = [&](int verdict) {
    {
      std::lock_guard<std::mutex> lock(mu);
      numbered = verdict;
    }
    told.notify_one();
  };
  std::vector<int64_t> first(W + 1, 0);  // each worker's first edge id
#pragma omp parallel for num_threads(nw) schedule(static, 1)
  for (size_t t = 0; t < W; ++t) {
    int64_t c = 0;
    for (int32_t u = lo[t]; u < lo[t + 1]; ++u)
      for (uint32_t k = gs.off[u]; k < gs.off[u + 1]; ++k) c += gs.g[k].u > u;
    first[t + 1] = c;
  }
  for (size_t t = 0; t < W; ++t) first[t + 1] += first[t];
  if (first[W] > cap) {
    tell(-1);
    table.join();
    return false;
  }
  const size_t edges = static_cast<size_t>(first[W]);
  resize_large(gs.eg, edges);
  resize_large(gs.truss, edges);
  std::vector<uint32_t> count(W * W, 0);  // [worker][range]: its edges by the range of their larger end
#pragma omp parallel for num_threads(nw) schedule(static, 1)
  for (size_t t = 0; t < W; ++t) {
    int32_t e = static_cast<int32_t>(first[t]);
    uint32_t* mine = count.data() + t * W;
    for (int32_t u = lo[t]; u < lo[t + 1]; ++u)
      for (endpoint *it = gs.g.data() + gs.off[u], *end = gs.g.data() + gs.off[u + 1]; it != end; ++it) {
        if (it->u < u) {
          it->eid = -1;
          continue;
        }
        gs.truss[e] = it->eid;
        gs.eg[e] = edge_pair{u, it->u};
        it->eid = e++;
        ++mine[range_of(lo, it->u)];
      }
  }
  tell(1);
  // at[worker][range]: where the worker's next edge into the range goes;
  // held[range]: where the range's edges start.
  std::vector<uint32_t> at(W * W), held(W + 1, 0);
  for (size_t r = 0, sum = 0; r < W; ++r) {
    held[r] = static_cast<uint32_t>(sum);
    for (size_t t = 0; t < W; ++t) {
      at[t * W + r] = static_cast<uint32_t>(sum);
      sum += count[t * W + r];
    }
    held[r + 1] = static_cast<uint32_t>(sum);
  }
  auto by_range = fresh_table<int32_t>(edges);
#pragma omp parallel for num_threads(nw) schedule(static, 1)
  for (size_t t = 0; t < W; ++t) {
    uint32_t* mine = at.data() + t * W;
    for (int64_t e = first[t]; e < first[t + 1]; ++e)
      by_range[mine[range_of(lo, gs.eg[e].second)]++] = static_cast<int32_t>(e);
  }
  auto into = fresh_table<uint32_t>(static_cast<size_t>(n) + 1);  // offsets of the edges by larger end
  into[0] = 0;
  auto from = fresh_table<endpoint>(edges);  // (smaller end, edge id), ascending by both
  bool wrong = false;
#pragma omp parallel for num_threads(nw) schedule(static, 1) reduction(|| : wrong)
  for (size_t r = 0; r < W; ++r) {
    const int32_t a = lo[r], b = lo[r + 1];
    std::fill(into.get() + a + 1, into.get() + b + 1, 0u);
    for (uint32_t i = held[r]; i < held[r + 1]; ++i) ++into[gs.eg[by_range[i]].second + 1];
    std::vector<uint32_t> pos(static_cast<size_t>(b - a));
    uint32_t sum = held[r];
    for (int32_t w = a; w < b; ++w) {
      pos[w - a] = sum;
      sum += into[w + 1];
      into[w + 1] = sum;
    }
    for (uint32_t i = held[r]; i < held[r + 1]; ++i) {
      const edge_pair p = gs.eg[by_range[i]];
      from[pos[p.second - a]++] = endpoint{p.first, by_range[i]};
    }
    // Every smaller end of an edge into the range is below its top.
    std::vector<int32_t> mark;
    assign_large(mark, static_cast<size_t>(b), -1);
    for (int32_t w = a; w < b && !wrong; ++w)
      wrong = !resolve_line(gs, w, from.get() + (w == a ? held[r] : into[w]), from.get() + into[w + 1], mark);
  }
  table.join();
  return !wrong;
}

bool read_lines_fast(std::string_view text, size_t header_end, GraphStore& gs, int threads) {
  if (header_end == std::string_view::npos) return false;
  const int64_t n = gs.n;
  const int64_t cap = gs.m / 2;
  // The lines are parsed in pieces, on `threads` threads for a large text;
  // the pieces' vertices must then ascend across the cuts too.
  const size_t body = header_end + 1;
  const size_t parts = threads > 1 && text.size() - body >= (size_t{1} << 20) ? static_cast<size_t>(threads) : 1;
  const std::vector<size_t> cut = cuts_at_line_breaks(text, body, parts);
  std::vector<IndexPiece> piece(parts);
#pragma omp parallel for num_threads(static_cast<int>(parts)) schedule(static, 1)
  for (size_t p = 0; p < parts; ++p)
    piece[p].read(text, cut[p], cut[p + 1], gs, parts == 1 ? static_cast<size_t>(gs.m) : 0);
  size_t total = 0;
  int64_t last = -1;
  for (const IndexPiece& pc : piece) {
    if (!pc.ok || (!pc.u.empty() && pc.u.front() <= last)) return false;
    if (!pc.u.empty()) last = pc.u.back();
    total += pc.items.size();
  }
  if (total > static_cast<size_t>(INT32_MAX)) return false;
  assign_large(gs.off, static_cast<size_t>(n) + 1, 0u);
  if (parts == 1) {
    gs.g = std::move(piece[0].items);
  } else {
    resize_large(gs.g, total);
    std::vector<size_t> base(parts + 1, 0);
    for (size_t p = 0; p < parts; ++p) base[p + 1] = base[p] + piece[p].items.size();
#pragma omp parallel for num_threads(static_cast<int>(parts)) schedule(static, 1)
    for (size_t p = 0; p < parts; ++p) {
      std::copy(piece[p].items.begin(), piece[p].items.end(), gs.g.begin() + static_cast<ptrdiff_t>(base[p]));
      std::vector<endpoint>().swap(piece[p].items);
    }
    for (size_t p = 0; p < parts; ++p)
      for (size_t& a : piece[p].at) a += base[p];
  }
  last = -1;
  for (const IndexPiece& pc : piece)
    for (size_t i = 0; i < pc.u.size(); ++i) {
      for (int64_t w = last + 1; w <= pc.u[i]; ++w) gs.off[w] = static_cast<uint32_t>(pc.at[i]);
      last = pc.u[i];
    }
  for (int64_t w = last + 1; w <= n; ++w) gs.off[w] = static_cast<uint32_t>(gs.g.size());
  gs.g.shrink_to_fit();

  // Edge ids. In ascending lines an edge first appears on the line of its
  // smaller end, so the items "v t" with v > u are the edges, numbered in
  // file order; an item with v < u names one of them. Each is found from
  // the edges into its line, gathered by their larger end, rather than by
  // a probe of the edge table per item. A repeated item, or one naming no
  // such edge, is where the plain way numbers edges otherwise: the fast way
  // gives up there.
  return parts == 1 ? number_edges(gs, cap) : number_edges_parallel(gs, cap, static_cast<int>(parts));
}

Status read_index_text(std::string_view text, const std::string& name, GraphStore& gs, IndexFound& found,
                       MemoryLimit limit, bool fast, int threads);

}  // namespace

Status Readin_index(const std::string& path, GraphStore& gs, IndexFound& found, MemoryLimit limit, int threads) {
  found = IndexFound{};
  gs = GraphStore{};
  InputFile in;
  ImageKind kind;
  Status st = open_input(path, in, kind);
  if (!st.ok()) return st;
  if (kind == ImageKind::kIndex) return Read_index_image(in, gs, found, threads);
  if (kind != ImageKind::kNone) return Status::fail(path + ": " + image_kind_text(kind) + ", not a structure index");
  FileBytes text;
  st = in.take_all(text);
  if (!st.ok()) return st;
  return Readin_index_text(text.view(), path, gs, found, limit, threads);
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
                         MemoryLimit limit, int threads) {
  return read_index_text(text, name, gs, found, limit, true, threads);
}

Status Readin_index_text_plain(std::string_view text, const std::string& name, GraphStore& gs, IndexFound& found) {
  return read_index_text(text, name, gs, found, {}, false, 1);
}

namespace {

Status read_index_text(std::string_view text, const std::string& name, GraphStore& gs, IndexFound& found,
                       MemoryLimit limit, bool fast, int threads) {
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
  // Text in the writer's own layout takes the fast way; anything else (or
  // anything wrong) the plain one, which accepts every layout and tells what
  // is wrong.
  if (!(fast && text[0] >= '0' && text[0] <= '9' && read_lines_fast(text, text.find('\n'), gs, threads))) {
    st = read_lines_plain(text, name, gs);
    if (!st.ok()) return st;
  }
  const int64_t read = static_cast<int64_t>(gs.eg.size());
  found.edges = read;
  gs.m = 2 * read;
  gs.eg.shrink_to_fit();
  gs.truss.shrink_to_fit();
  assign_large(gs.sup, static_cast<size_t>(read), 0);
  return {};
}

}  // namespace

}  // namespace tk

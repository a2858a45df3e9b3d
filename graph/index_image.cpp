#include "graph/index_image.hpp"

#include <algorithm>
#include <climits>

#include "graph/image_file.hpp"

namespace tk {

namespace {

enum Value { kN, kM, kDmax, kMaxsup, kMaxtruss, kHeaderMaxid, kHeaderEdges, kMask, kValues };
enum Section { kOff, kG, kEg, kTruss, kSlot, kSections };

ImageLayout layout() {
  ImageLayout lay;
  lay.magic = kIndexImageMagic;
  lay.what = "structure index image";
  lay.values.assign(kValues, 0);
  lay.sections = {{"off", 4}, {"g", 8}, {"eg", 8}, {"truss", 4}, {"eset", 4}};
  return lay;
}

// What the tables must satisfy for every later lookup to stay inside them
// (an empty slot always ends a probe); the checksums have already vouched
// for the bytes, so nothing is looked up again. The tables are read once,
// without a branch per record, on `threads` threads where they are large;
// a vertex named in a message is the first one wrong.
Status check_tables(const ImageReader& rd, const GraphStore& gs, const IndexFound& found, int threads) {
  auto bad = [&](const std::string& what) { return rd.fail("inconsistent: " + what); };
  const int64_t E = static_cast<int64_t>(gs.eg.size());
  const int64_t n = gs.n;
  // A thread for every so many records (see image_team): on fewer, starting
  // the others costs more than they save.
  constexpr int64_t kPerThread = int64_t{1} << 22;
  auto team = [&](int64_t records) { return image_team(static_cast<uint64_t>(records), kPerThread, threads); };
  if (gs.off.front() != 0) return bad("the offsets do not start at 0");
  bool wrong = false;
  const uint32_t* off = gs.off.data();
#pragma omp parallel for num_threads(team(n)) schedule(static) reduction(|| : wrong)
  for (int64_t v = 0; v < n; ++v) wrong |= off[v + 1] < off[v];
  if (wrong)
    for (int32_t v = 0; v < gs.n; ++v)
      if (off[v + 1] < off[v]) return bad("the offsets of vertex " + std::to_string(v) + " decrease");
  if (gs.off.back() != gs.g.size()) return bad("the offsets do not end at the adjacency's size");
  // An id is in 0..limit-1 when, taken as unsigned, it is below limit.
  const int64_t G = static_cast<int64_t>(gs.g.size());
  const endpoint* g = gs.g.data();
  const uint32_t un = static_cast<uint32_t>(gs.n), ue = static_cast<uint32_t>(E);
#pragma omp parallel for num_threads(team(G)) schedule(static) reduction(|| : wrong)
  for (int64_t i = 0; i < G; ++i)
    wrong |= (static_cast<uint32_t>(g[i].u) >= un) | (static_cast<uint32_t>(g[i].eid) >= ue);
  if (wrong) return bad("an adjacency entry is out of range");
  const edge_pair* eg = gs.eg.data();
#pragma omp parallel for num_threads(team(E)) schedule(static) reduction(|| : wrong)
  for (int64_t e = 0; e < E; ++e)
    wrong |= (static_cast<uint32_t>(eg[e].first) >= static_cast<uint32_t>(eg[e].second)) |
             (static_cast<uint32_t>(eg[e].second) >= un);
  if (wrong) return bad("an edge is out of range");
  const uint64_t cap = gs.eset.slot.size();
  if (cap < 16 || (cap & (cap - 1)) != 0 || gs.eset.mask != cap - 1 || cap <= static_cast<uint64_t>(E))
    return bad("the edge table has a wrong size");
  int64_t filled = 0;
  const int64_t C = static_cast<int64_t>(cap);
  const int32_t* slot = gs.eset.slot.data();
  // A slot holds -1 or an edge id: one more than it, in unsigned arithmetic
  // (-1 wraps to 0), is below E + 1.
#pragma omp parallel for num_threads(team(C)) schedule(static) reduction(|| : wrong) reduction(+ : filled)
  for (int64_t i = 0; i < C; ++i) {
    wrong |= static_cast<uint32_t>(slot[i]) + 1u > ue;
    filled += slot[i] >= 0;
  }
  if (wrong) return bad("the edge table holds a wrong edge id");
  if (filled != E) return bad("the edge table misses edges");
  if (found.maxid != gs.n - 1 || found.header_edges < E) return bad("the header does not fit the tables");
  return {};
}

}  // namespace

Status Write_index_image(const GraphStore& gs, const IndexFound& found, const std::string& path) {
  OutFile out;
  Status st = out.open(path);
  if (st = Write_index_image(gs, found, out); !st.ok()) return st;
  return out.commit();
}

Status Write_index_image(const GraphStore& gs, const IndexFound& found, OutFile& out) {
  ImageLayout lay = layout();
  lay.values = {gs.n, gs.m, gs.dmax, gs.maxsup, gs.maxtruss, found.maxid, found.header_edges,
                static_cast<int64_t>(gs.eset.mask)};
  return write_image(out, lay,
                     {bytes_of(gs.off), bytes_of(gs.g), bytes_of(gs.eg), bytes_of(gs.truss), bytes_of(gs.eset.slot)});
}

void index_as_loaded(const GraphStore& gs, GraphStore& out, IndexFound& found) {
  out = GraphStore{};
  out.n = gs.n;
  out.dmax = gs.dmax;
  out.maxsup = gs.maxsup;
  out.maxtruss = gs.maxtruss;
  out.off = gs.off;
  out.g.resize(gs.inde.size());
  const size_t E = static_cast<size_t>(gs.edges());
  out.eg.reserve(E);
  out.truss.reserve(E);
  // The text has one line per vertex in ascending order, listing the items
  // from the last to the first, and the loader numbers the edges in the
  // order it meets them: an edge is met first on the line of its smaller
  // end. Each vertex collects the ids given to its edges to smaller
  // vertices, and looks them up through a mark per neighbour on its line.
  std::vector<uint32_t> boff(static_cast<size_t>(gs.n) + 1, 0);
  for (int32_t v = 0; v < gs.n; ++v)
    for (uint32_t i = gs.off[v]; i < gs.off[v + 1]; ++i) boff[v + 1] += gs.inde[i].u < v;
  for (int32_t v = 0; v < gs.n; ++v) boff[v + 1] += boff[v];
  std::vector<endpoint> back(boff[gs.n]);  // (smaller end, edge id)
  std::vector<uint32_t> bpos(boff.begin(), boff.end() - 1);
  std::vector<int32_t> mark(static_cast<size_t>(gs.n), -1);
  for (int32_t v = 0; v < gs.n; ++v) {
    for (uint32_t k = boff[v]; k < boff[v + 1]; ++k) mark[back[k].u] = back[k].eid;
    for (uint32_t i = gs.off[v + 1], j = gs.off[v]; i-- > gs.off[v]; ++j) {
      const endpoint item = gs.inde[i];  // (neighbour, trussness)
      int32_t id;
      if (item.u > v) {
        id = static_cast<int32_t>(out.eg.size());
        out.eg.push_back(edge_pair{v, item.u});
        out.truss.push_back(item.eid);
        back[bpos[item.u]++] = endpoint{v, id};
      } else {
        id = mark[item.u];
      }
      out.g[j] = endpoint{item.u, id};
    }
    for (uint32_t k = boff[v]; k < boff[v + 1]; ++k) mark[back[k].u] = -1;
  }
  out.m = 2 * static_cast<int64_t>(out.eg.size());
  build_eset(out);
  out.sup.assign(out.eg.size(), 0);
  found = IndexFound{};
  found.header = true;
  found.maxid = gs.n - 1;
  found.header_edges = gs.m / 2;
  found.edges = static_cast<int64_t>(out.eg.size());
}

Status Read_index_image(InputFile& in, GraphStore& gs, IndexFound& found, int threads) {
  gs = GraphStore{};
  found = IndexFound{};
  ImageLayout lay = layout();
  ImageReader rd(lay, threads);
  Status st = rd.open(in);
  if (!st.ok()) return st;
  const std::vector<int64_t>& v = rd.values();
  auto bad = [&](const std::string& what) { return rd.fail("inconsistent: " + what); };
  if (v[kN] < 1 || v[kN] > INT32_MAX || v[kM] < 0 || v[kM] % 2 != 0 || v[kM] / 2 > INT32_MAX ||
      v[kHeaderEdges] < 0 || v[kHeaderEdges] > INT32_MAX || v[kHeaderMaxid] < 0 || v[kHeaderMaxid] > INT32_MAX)
    return bad("its sizes are out of range");
  for (int k : {kDmax, kMaxsup, kMaxtruss})
    if (v[k] < 0 || v[k] > INT32_MAX) return bad("its header values are out of range");
  const uint64_t E = static_cast<uint64_t>(v[kM] / 2);
  if (rd.count(kOff) != static_cast<uint64_t>(v[kN]) + 1 || rd.count(kEg) != E || rd.count(kTruss) != E ||
      rd.count(kG) > static_cast<uint64_t>(INT32_MAX) || v[kMask] < 0 ||
      rd.count(kSlot) != static_cast<uint64_t>(v[kMask]) + 1)
    return bad("its section sizes do not fit its header");
  GraphStore in_gs;
  in_gs.n = static_cast<int32_t>(v[kN]);
  in_gs.m = v[kM];
  in_gs.dmax = static_cast<int32_t>(v[kDmax]);
  in_gs.maxsup = static_cast<int32_t>(v[kMaxsup]);
  in_gs.maxtruss = static_cast<int32_t>(v[kMaxtruss]);
  rd.view_to(kOff, in_gs.off);
  rd.view_to(kG, in_gs.g);
  rd.view_to(kEg, in_gs.eg);
  rd.view_to(kTruss, in_gs.truss);
  rd.view_to(kSlot, in_gs.eset.slot);
  in_gs.eset.mask = static_cast<uint64_t>(v[kMask]);
  IndexFound f;
  f.header = true;
  f.maxid = static_cast<int32_t>(v[kHeaderMaxid]);
  f.header_edges = v[kHeaderEdges];
  f.edges = static_cast<int64_t>(E);
  st = check_tables(rd, in_gs, f, threads);
  if (!st.ok()) return st;
  in_gs.sup.assign(E, 0);
  gs = std::move(in_gs);
  found = f;
  return {};
}

}  // namespace tk

#include "attributes/attr_image.hpp"

#include <algorithm>
#include <climits>
#include <numeric>

#include "graph/image_file.hpp"

namespace tk {

namespace {

enum Value { kLargestKeyword, kValues };
enum Section { kPair, kRunOff, kItems, kSections };

ImageLayout layout() {
  ImageLayout lay;
  lay.magic = kAttrImageMagic;
  lay.what = "attribute index image";
  lay.values.assign(kValues, 0);
  lay.sections = {{"pair", 8}, {"run_off", 4}, {"items", 8}};
  return lay;
}

bool pair_less(const edge_pair& p, const edge_pair& q) {
  return p.first != q.first ? p.first < q.first : p.second < q.second;
}

// The pairs of every vertex pair an attribute index text lists, as (smaller,
// larger), for a graph made of them. Only the shape of the text is followed
// here; Read_AttrIndex_text then reads it with every rule and message.
void listed_pairs(std::string_view text, const std::string& name, std::vector<edge_pair>& pairs, int64_t& maxid) {
  IntReader rd(text, name);
  int64_t x, c, u, v, t;
  maxid = 0;
  if (rd.next(x) != IntReader::kInt) return;
  while (rd.next(x) == IntReader::kInt && rd.next(c) == IntReader::kInt) {
    for (int64_t i = 0; i < c; ++i) {
      if (rd.next(u) != IntReader::kInt || u < 0 || u >= INT32_MAX) return;
      maxid = std::max(maxid, u);
      for (;;) {
        if (rd.next(v) != IntReader::kInt || v < -1 || v >= INT32_MAX) return;
        if (v == -1) break;
        if (rd.next(t) != IntReader::kInt) return;
        maxid = std::max(maxid, v);
        if (u != v)
          pairs.push_back(edge_pair{static_cast<int32_t>(std::min(u, v)), static_cast<int32_t>(std::max(u, v))});
      }
    }
  }
}

}  // namespace

Status Write_attr_image(const GraphStore& gs, const AttrTruss& at, int64_t largest_keyword, const std::string& path) {
  OutFile out;
  Status st = out.open(path);
  if (st = Write_attr_image(gs, at, largest_keyword, out); !st.ok()) return st;
  return out.commit();
}

Status Write_attr_image(const GraphStore& gs, const AttrTruss& at, int64_t largest_keyword, OutFile& out) {
  std::vector<int32_t> order(attr_edges(at));
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return pair_less(gs.eg[a], gs.eg[b]); });
  std::vector<edge_pair> pairs;
  std::vector<uint32_t> run_off{0};
  std::vector<keyword_truss> items;
  items.reserve(at.items.size());
  for (int32_t e : order) {
    const std::span<const keyword_truss> run = attr_of(at, e);
    if (run.empty()) continue;
    pairs.push_back(gs.eg[e]);
    items.insert(items.end(), run.begin(), run.end());
    run_off.push_back(static_cast<uint32_t>(items.size()));
  }
  ImageLayout lay = layout();
  lay.values = {largest_keyword};
  return write_image(out, lay, {bytes_of(pairs), bytes_of(run_off), bytes_of(items)});
}

Status Convert_attr_index(const std::string& path, const std::string& image_path) {
  FileBytes text;
  Status st = text.open(path);
  if (!st.ok()) return st;
  GraphStore pairs_graph;
  int64_t maxid = 0;
  std::vector<edge_pair> pairs;
  listed_pairs(text.view(), path, pairs, maxid);
  std::sort(pairs.begin(), pairs.end(), pair_less);
  pairs.erase(std::unique(pairs.begin(), pairs.end(),
                          [](const edge_pair& p, const edge_pair& q) { return !pair_less(p, q) && !pair_less(q, p); }),
              pairs.end());
  pairs_graph.eg = std::move(pairs);
  pairs_graph.n = static_cast<int32_t>(maxid + 1);
  pairs_graph.m = 2 * static_cast<int64_t>(pairs_graph.eg.size());
  build_eset(pairs_graph);
  AttrTruss at;
  AttrIndexFound found;
  st = Read_AttrIndex_text(text.view(), path, pairs_graph, at, found);
  if (!st.ok()) return st;
  text.release();
  return Write_attr_image(pairs_graph, at, found.largest_keyword, image_path);
}

namespace {

// The runs' shape: pairs distinct and ascending, runs non-empty, each in
// ascending keyword order; the first of these that fails, in the order of
// the records, names what is wrong.
Status check_runs_plain(const ImageReader& rd, const edge_pair* pair, const uint32_t* run_off,
                        const keyword_truss* item, uint64_t P) {
  auto bad = [&](const std::string& what) { return rd.fail("inconsistent: " + what); };
  for (uint64_t r = 0; r < P; ++r) {
    if (pair[r].first < 0 || pair[r].first >= pair[r].second || (r > 0 && !pair_less(pair[r - 1], pair[r])))
      return bad("the pairs are not distinct and ascending");
    if (run_off[r + 1] <= run_off[r]) return bad("a run is empty or the runs decrease");
    for (uint32_t i = run_off[r] + 1; i < run_off[r + 1]; ++i)
      if (item[i - 1].keyword >= item[i].keyword) return bad("a run is not in ascending keyword order");
  }
  return {};
}



}  // namespace

Status Read_attr_image(InputFile& in, const GraphStore& gs, AttrTruss& at, AttrIndexFound& found, int threads) {
  return Read_attr_image(in, gs, at, found, threads, kAttrImagePerThread);
}

Status Read_attr_image(InputFile& in, const GraphStore& gs, AttrTruss& at, AttrIndexFound& found, int threads,
                       uint64_t per_thread) {
  auto team = [&](uint64_t records) { return image_team(records, per_thread, threads); };
  at = AttrTruss{};
  found = AttrIndexFound{};
  ImageLayout lay = layout();
  ImageReader rd(lay, threads);
  Status st = rd.open(in);
  if (!st.ok()) return st;
  auto bad = [&](const std::string& what) { return rd.fail("inconsistent: " + what); };
  const int64_t largest = rd.values()[kLargestKeyword];
  if (largest < 0 || largest > INT32_MAX) return bad("its largest keyword id is out of range");
  const uint64_t P = rd.count(kPair), I = rd.count(kItems);
  if (rd.count(kRunOff) != P + 1 || P > static_cast<uint64_t>(INT32_MAX)) return bad("its section sizes do not fit each other");
  const edge_pair* pair = rd.records<edge_pair>(kPair);
  const uint32_t* run_off = rd.records<uint32_t>(kRunOff);
  const keyword_truss* item = rd.records<keyword_truss>(kItems);
  if (run_off[0] != 0 || run_off[P] != I) return bad("the runs do not cover the items");

  // The shape is checked without a branch per record: every step down in
  // keyword order must fall on a run's start. Only an image that fails is
  // walked again in order, for the message.
  const int64_t sP = static_cast<int64_t>(P), sI = static_cast<int64_t>(I);
  const int32_t n = gs.n;
  bool wrong = false;
  int64_t descents = 0, at_starts = 0;
  int64_t beyond = sP;  // the first pair with a vertex beyond the graph
#pragma omp parallel for num_threads(team(P)) schedule(static) reduction(|| : wrong) \
    reduction(+ : at_starts) reduction(min : beyond)
  for (int64_t r = 0; r < sP; ++r) {
    const edge_pair p = pair[r];
    wrong |= (p.first < 0) | (p.first >= p.second) | (run_off[r + 1] <= run_off[r]);
    if (r > 0) {
      const edge_pair q = pair[r - 1];
      wrong |= (q.first > p.first) | ((q.first == p.first) & (q.second >= p.second));
      const uint32_t i = run_off[r];
      at_starts += i > 0 && i < I && item[i - 1].keyword >= item[i].keyword;
    }
    if (p.second >= n && r < beyond) beyond = r;
  }
#pragma omp parallel for num_threads(team(I)) schedule(static) reduction(+ : descents)
  for (int64_t i = 1; i < sI; ++i) descents += item[i - 1].keyword >= item[i].keyword;
  if (wrong || descents != at_starts) {
    st = check_runs_plain(rd, pair, run_off, item, P);
    return st.ok() ? bad("the runs do not cover the items") : st;
  }

  // The pairs are matched, a vertex's at a time, against its adjacency
  // through a mark per neighbour, set and cleared within the vertex. The
  // vertices are dealt out in ranges of pairs, each thread with marks of its
  // own; every edge has one pair at most, so no two threads write one entry.
  // A pair beyond the graph refuses the image, and the vertices before its
  // own are matched all the same, for the count of skipped items.
  uint64_t stop = P;
  if (beyond < sP) {
    stop = static_cast<uint64_t>(beyond);
    while (stop > 0 && pair[stop - 1].first == pair[beyond].first) --stop;
  }
  const size_t edges = static_cast<size_t>(gs.edges());
  std::shared_ptr<int32_t[]> run_of(new int32_t[edges > 0 ? edges : 1]);
  int32_t* const run = run_of.get();
  const int workers = team(std::max<uint64_t>(stop, edges));
  const int64_t sE = static_cast<int64_t>(edges);
#pragma omp parallel for num_threads(workers) schedule(static)
  for (int64_t e = 0; e < sE; ++e) run[e] = -1;
  // Range t covers the pairs from bounds[t] to bounds[t + 1], cut at vertices.
  std::vector<uint64_t> bounds(static_cast<size_t>(workers) + 1, stop);
  bounds[0] = 0;
  for (int t = 1; t < workers; ++t) {
    uint64_t b = std::max(bounds[t - 1], stop * static_cast<uint64_t>(t) / static_cast<uint64_t>(workers));
    while (b > bounds[t - 1] && b < stop && pair[b - 1].first == pair[b].first) ++b;
    bounds[t] = b;
  }
  int64_t skipped = 0;
#pragma omp parallel for num_threads(workers) schedule(static, 1) reduction(+ : skipped)
  for (int t = 0; t < workers; ++t) {
    std::vector<int32_t> mark(static_cast<size_t>(n), -1);
    for (uint64_t r = bounds[t], to = bounds[t + 1]; r < to;) {
      const int32_t a = pair[r].first;
      uint64_t end = r;
      while (end < to && pair[end].first == a) ++end;
      for (const endpoint& x : adj(gs, a)) mark[x.u] = x.eid;
      for (; r < end; ++r) {
        const int32_t e = mark[pair[r].second];
        if (e < 0) skipped += run_off[r + 1] - run_off[r];
        else run[e] = static_cast<int32_t>(r);
      }
      for (const endpoint& x : adj(gs, a)) mark[x.u] = -1;
    }
  }
  found.skipped = skipped;
  if (stop < P) {
    uint64_t end = static_cast<uint64_t>(beyond);
    while (end < P && pair[end].first == pair[beyond].first) ++end;
    return rd.fail("vertex id " + std::to_string(pair[end - 1].second) + " is out of range 0.." +
                   std::to_string(n - 1));
  }
  found.largest_keyword = largest;
  // The runs and their items stay where they lie in the image.
  if (edges == 0) return {};
  rd.view_to(kRunOff, at.off);
  rd.view_to(kItems, at.items);
  at.run.view(std::move(run_of), run, edges);
  return {};
}

}  // namespace tk

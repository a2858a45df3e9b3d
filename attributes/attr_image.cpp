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
  std::vector<int32_t> order(at.off.empty() ? 0 : at.off.size() - 1);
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

Status Read_attr_image(InputFile& in, const GraphStore& gs, AttrTruss& at, AttrIndexFound& found) {
  at = AttrTruss{};
  found = AttrIndexFound{};
  ImageLayout lay = layout();
  ImageReader rd(lay);
  Status st = rd.open(in);
  if (!st.ok()) return st;
  auto bad = [&](const std::string& what) { return rd.fail("inconsistent: " + what); };
  const int64_t largest = rd.values()[kLargestKeyword];
  if (largest < 0 || largest > INT32_MAX) return bad("its largest keyword id is out of range");
  const uint64_t P = rd.count(kPair);
  if (rd.count(kRunOff) != P + 1) return bad("its section sizes do not fit each other");
  const edge_pair* pair = reinterpret_cast<const edge_pair*>(rd.section(kPair).data());
  const uint32_t* run_off = reinterpret_cast<const uint32_t*>(rd.section(kRunOff).data());
  const keyword_truss* item = reinterpret_cast<const keyword_truss*>(rd.section(kItems).data());
  if (run_off[0] != 0 || run_off[P] != rd.count(kItems)) return bad("the runs do not cover the items");
  for (uint64_t r = 0; r < P; ++r) {
    if (pair[r].first < 0 || pair[r].first >= pair[r].second || (r > 0 && !pair_less(pair[r - 1], pair[r])))
      return bad("the pairs are not distinct and ascending");
    if (run_off[r + 1] <= run_off[r]) return bad("a run is empty or the runs decrease");
    for (uint32_t i = run_off[r] + 1; i < run_off[r + 1]; ++i)
      if (item[i - 1].keyword >= item[i].keyword) return bad("a run is not in ascending keyword order");
  }

  // Each vertex's listed pairs are matched against its adjacency through a
  // mark per neighbour, set and cleared within the vertex.
  const size_t edges = static_cast<size_t>(gs.edges());
  std::vector<int32_t> run_of(edges, -1);
  std::vector<int32_t> mark(static_cast<size_t>(gs.n), -1);
  for (uint64_t r = 0; r < P;) {
    const int32_t a = pair[r].first;
    uint64_t end = r;
    while (end < P && pair[end].first == a) ++end;
    if (pair[end - 1].second >= gs.n)
      return rd.fail("vertex id " + std::to_string(pair[end - 1].second) + " is out of range 0.." +
                     std::to_string(gs.n - 1));
    for (const endpoint& x : adj(gs, a)) mark[x.u] = x.eid;
    for (; r < end; ++r) {
      const int32_t e = mark[pair[r].second];
      if (e < 0)
        found.skipped += run_off[r + 1] - run_off[r];
      else
        run_of[e] = static_cast<int32_t>(r);
    }
    for (const endpoint& x : adj(gs, a)) mark[x.u] = -1;
  }
  at.off.assign(edges + 1, 0);
  for (size_t e = 0; e < edges; ++e)
    at.off[e + 1] = at.off[e] + (run_of[e] < 0 ? 0 : run_off[run_of[e] + 1] - run_off[run_of[e]]);
  at.items.resize(at.off[edges]);
  for (size_t e = 0; e < edges; ++e)
    if (run_of[e] >= 0) std::copy(item + run_off[run_of[e]], item + run_off[run_of[e] + 1], at.items.begin() + at.off[e]);
  found.largest_keyword = largest;
  return {};
}

}  // namespace tk

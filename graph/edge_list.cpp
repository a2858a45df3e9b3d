#include "graph/edge_list.hpp"

#include "graph/memory_guard.hpp"

#include <algorithm>
#include <climits>
#include <memory>

#include "graph/image_file.hpp"
#include "graph/large_pages.hpp"

namespace tk {

namespace {

// The common layout: lines "a b" (one blank between, nothing after) and
// comment lines starting with '#' or '%'; false at the first byte that is
// not so, and the plain way then reads the file. `lines` counts the lines
// passed and `top_line` is the first of them that holds the largest id
// `top` (-1 when there is none).
bool parse_pairs_fast(std::string_view text, std::vector<edge_pair>& pairs, int32_t& top, size_t& top_line,
                      size_t& lines) {
  LayoutScan sc(text, 0);
  top = -1;
  size_t line = 0;
  top_line = 0;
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
  lines = line;
  return true;
}

// The fast way on `threads` pieces of the text cut at line breaks, each
// parsed into its own table and the tables then joined in text order: the
// pairs, the largest id and its first line are those of one pass. Any piece
// off the layout sends the whole text to the plain way, so that a bad line
// is reported exactly as one pass reports it.
bool parse_pieces_fast(std::string_view text, int threads, std::vector<edge_pair>& pairs, int64_t& maxid,
                       size_t& maxid_line) {
  const size_t parts = threads > 1 && text.size() >= (size_t{1} << 20) ? static_cast<size_t>(threads) : 1;
  if (parts == 1) {
    reserve_large(pairs, text.size() / 12 + 16);
    int32_t top;
    size_t lines;
    if (!parse_pairs_fast(text, pairs, top, maxid_line, lines)) return false;
    if (pairs.size() > static_cast<size_t>(INT32_MAX)) return false;
    maxid = top;
    return true;
  }
  std::vector<size_t> cut(parts + 1, text.size());
  cut[0] = 0;
  for (size_t p = 1; p < parts; ++p) {
    size_t c = std::max(cut[p - 1], text.size() / parts * p);
    const size_t nl = text.find('\n', c == 0 ? 0 : c - 1);
    cut[p] = nl == std::string_view::npos ? text.size() : nl + 1;
  }
  std::vector<std::vector<edge_pair>> piece(parts);
  std::vector<int32_t> top(parts, -1);
  std::vector<size_t> top_line(parts, 0), lines(parts, 0);
  std::vector<uint8_t> ok(parts, 0);
#pragma omp parallel for num_threads(threads) schedule(static, 1)
  for (size_t p = 0; p < parts; ++p) {
    const std::string_view t = text.substr(cut[p], cut[p + 1] - cut[p]);
    piece[p].reserve(t.size() / 12 + 16);
    ok[p] = parse_pairs_fast(t, piece[p], top[p], top_line[p], lines[p]);
  }
  size_t total = 0, before = 0;
  maxid = -1;
  for (size_t p = 0; p < parts; ++p) {
    if (!ok[p]) return false;
    if (top[p] > maxid) {
      maxid = top[p];
      maxid_line = before + top_line[p];
    }
    before += lines[p];
    total += piece[p].size();
  }
  if (total > static_cast<size_t>(INT32_MAX)) return false;
  std::vector<size_t> at(parts + 1, 0);
  for (size_t p = 0; p < parts; ++p) at[p + 1] = at[p] + piece[p].size();
  pairs.resize(total);
#pragma omp parallel for num_threads(threads) schedule(static, 1)
  for (size_t p = 0; p < parts; ++p) {
    std::copy(piece[p].begin(), piece[p].end(), pairs.begin() + static_cast<ptrdiff_t>(at[p]));
    std::vector<edge_pair>().swap(piece[p]);
  }
  return true;
}

// Every pair that is not a self-loop, as (smaller, larger), in file order;
// `maxid_line` is the first line that holds the largest id.
Status parse_pairs(std::string_view text, const std::string& name, std::vector<edge_pair>& pairs, int64_t& maxid,
                   size_t& maxid_line, int threads) {
  if (parse_pieces_fast(text, threads, pairs, maxid, maxid_line)) return {};
  std::vector<edge_pair>().swap(pairs);
  pairs.reserve(text.size() / 12 + 16);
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

// A count of the whole file, which no one line is to blame for.
Status too_many(const std::string& name, int64_t M) {
  return Status::fail(name + ": " + std::to_string(M) + " distinct edges, more than the " +
                      std::to_string(INT32_MAX / 2) + " a graph can hold");
}

// A table that is written in full before it is read: no zero filling.
template <class T>
struct Uninit {
  std::unique_ptr<T[]> p;
  explicit Uninit(size_t n) : p(new T[n]) { advise_large_pages(p.get(), n * sizeof(T)); }
  T& operator[](size_t i) { return p[i]; }
  T* data() { return p.get(); }
};

// The adjacency is built from both orientations of every pair, (source:
// target, pair index), grouped by source in two steps so that no step
// scatters over the whole table: first into ranges of 2^shift sources (about
// a thousand ranges, whose write fronts stay in cache), then within a
// range, which fits in cache, by source. Each list is then sorted by
// (target, pair index), a total order, so the lists are the same whatever
// the order the entries arrived in, and a repeated pair is a run whose
// first entry holds its first appearance. A range whose lists are mostly
// out of order is sorted whole by stable passes over digits rather than
// list by list: comparison sorts of many short lists cost most of a load
// of a graph whose pairs come in no order.
Status build_graph(std::vector<edge_pair>&& pairs, int64_t maxid, const std::string& name, GraphStore& gs,
                   int threads) {
  gs = GraphStore{};
  const int32_t n = static_cast<int32_t>(maxid + 1);
  gs.n = n < 1 ? 1 : n;
  const size_t P = pairs.size();
  const size_t E = 2 * P;
  int shift = 0;
  while (shift < 16 && (static_cast<int64_t>(gs.n) >> shift) > 1024) ++shift;
  const size_t ranges = (static_cast<size_t>(gs.n) >> shift) + 1;
  const int parts = threads > 1 && P >= (size_t{1} << 16) ? threads : 1;

  // Per piece of the pairs, its entries per range; positions then follow
  // (range, piece), so each piece writes its own slots.
  std::vector<size_t> count(ranges * static_cast<size_t>(parts) + 1, 0);
  auto piece_begin = [&](int t) { return P / static_cast<size_t>(parts) * static_cast<size_t>(t); };
  auto piece_end = [&](int t) { return t + 1 == parts ? P : piece_begin(t + 1); };
#pragma omp parallel for num_threads(parts) schedule(static, 1)
  for (int t = 0; t < parts; ++t) {
    size_t* c = count.data() + static_cast<size_t>(t) * ranges;
    for (size_t i = piece_begin(t); i < piece_end(t); ++i) {
      ++c[pairs[i].first >> shift];
      ++c[pairs[i].second >> shift];
    }
  }
  std::vector<size_t> range_at(ranges + 1, 0);
  std::vector<size_t> slot(ranges * static_cast<size_t>(parts));
  {
    size_t sum = 0;
    for (size_t r = 0; r < ranges; ++r) {
      range_at[r] = sum;
      for (int t = 0; t < parts; ++t) {
        slot[static_cast<size_t>(t) * ranges + r] = sum;
        sum += count[static_cast<size_t>(t) * ranges + r];
      }
    }
    range_at[ranges] = sum;
  }
  std::vector<size_t>().swap(count);
  // (target, pair index), later (neighbour, edge id): the storage of g.
  std::vector<endpoint> ent;
  reserve_large(ent, E);
  ent.resize(E);
  Uninit<uint16_t> low(E);  // the source less its range's base
  const uint32_t low_mask = (uint32_t{1} << shift) - 1;
#pragma omp parallel for num_threads(parts) schedule(static, 1)
  for (int t = 0; t < parts; ++t) {
    size_t* at = slot.data() + static_cast<size_t>(t) * ranges;
    for (size_t i = piece_begin(t); i < piece_end(t); ++i) {
      const int32_t a = pairs[i].first, b = pairs[i].second;
      size_t& pa = at[a >> shift];
      low[pa] = static_cast<uint16_t>(a & low_mask);
      ent[pa++] = endpoint{b, static_cast<int32_t>(i)};
      size_t& pb = at[b >> shift];
      low[pb] = static_cast<uint16_t>(b & low_mask);
      ent[pb++] = endpoint{a, static_cast<int32_t>(i)};
    }
  }
  std::vector<size_t>().swap(slot);

  // Within each range: by source, then the lists sorted. `start` is each
  // vertex's first entry.
  std::vector<size_t> start;
  reserve_large(start, static_cast<size_t>(gs.n) + 1);
  start.assign(static_cast<size_t>(gs.n) + 1, 0);
  start[gs.n] = E;
  uint8_t repeats = 0;
  auto by_target = [](const endpoint& x, const endpoint& y) { return x.u != y.u ? x.u < y.u : x.eid < y.eid; };
  // The digits of the passes: enough of them for the largest target, then
  // for the source within its range.
  constexpr size_t kRadixMin = 1024;  // fewer entries than the passes' counters
  constexpr int kDigitBits = 11;
  constexpr uint32_t kDigitBuckets = uint32_t{1} << kDigitBits, kDigitMask = kDigitBuckets - 1;
  int target_bits = 1;
  while (target_bits < 31 && (static_cast<int64_t>(gs.n - 1) >> target_bits) > 0) ++target_bits;
  const int target_passes = (target_bits + kDigitBits - 1) / kDigitBits;
  const int source_passes = (shift + kDigitBits - 1) / kDigitBits;
  const int digit_passes = target_passes + source_passes;
#pragma omp parallel num_threads(threads) reduction(| : repeats)
  {
    std::vector<size_t> c;
    std::vector<endpoint> ent2;
    std::vector<uint16_t> low2;
    std::vector<uint32_t> hist;
    std::vector<int32_t> last_t;
#pragma omp for schedule(dynamic, 16)
    for (size_t r = 0; r < ranges; ++r) {
      const size_t b = range_at[r], e = range_at[r + 1];
      const int64_t v0 = static_cast<int64_t>(r) << shift;
      const int64_t v1 = std::min<int64_t>(v0 + (int64_t{1} << shift), gs.n);
      if (v0 >= v1) continue;
      const size_t span = static_cast<size_t>(v1 - v0);
      const size_t m = e - b;
      // Each source's count, and the entries whose target is below the one
      // before in their list: none, and the lists are in order once grouped.
      c.assign(span + 1, 0);
      last_t.assign(span, -1);
      size_t descents = 0;
      for (size_t j = b; j < e; ++j) {
        ++c[low[j] + 1];
        descents += ent[j].u < last_t[low[j]];
        last_t[low[j]] = ent[j].u;
      }
      for (size_t k = 0; k < span; ++k) c[k + 1] += c[k];
      for (size_t k = 0; k < span; ++k) start[static_cast<size_t>(v0) + k] = b + c[k];
      ent2.resize(m);
      // A small range, or one whose lists are mostly in order, has its lists
      // sorted one by one.
      if (m < kRadixMin || descents * 8 < m) {
        for (size_t j = b; j < e; ++j) ent2[c[low[j]]++] = ent[j];
        for (int64_t v = v0; v < v1; ++v) {
          endpoint* first = ent2.data() + (start[v] - b);
          endpoint* last = ent2.data() + ((v + 1 < v1 ? start[v + 1] : e) - b);
          if (descents > 0 && !std::is_sorted(first, last, by_target)) std::sort(first, last, by_target);
          // By index: an empty table has no entries to point past.
          for (ptrdiff_t j = 1; j < last - first; ++j) repeats |= first[j].u == first[j - 1].u;
        }
        std::copy(ent2.begin(), ent2.begin() + static_cast<ptrdiff_t>(m), ent.data() + b);
        continue;
      }
      // Stable passes over the digits of the target, the lowest first,
      // then over the source: the entries end in (source, target, pair
      // index) order, the order of the pairs kept from the start.
      low2.resize(m);
      endpoint* se = ent.data() + b;
      uint16_t* sl = low.data() + b;
      endpoint* de = ent2.data();
      uint16_t* dl = low2.data();
      hist.assign(static_cast<size_t>(digit_passes) * kDigitBuckets, 0);
      for (size_t j = 0; j < m; ++j) {
        const uint32_t t = static_cast<uint32_t>(se[j].u);
        for (int d = 0; d < target_passes; ++d)
          ++hist[static_cast<size_t>(d) * kDigitBuckets + ((t >> (kDigitBits * d)) & kDigitMask)];
        for (int d = 0; d < source_passes; ++d)
          ++hist[static_cast<size_t>(target_passes + d) * kDigitBuckets + ((sl[j] >> (kDigitBits * d)) & kDigitMask)];
      }
      for (int d = 0; d < digit_passes; ++d) {
        uint32_t* h = hist.data() + static_cast<size_t>(d) * kDigitBuckets;
        uint32_t sum = 0;
        bool one = false;
        for (uint32_t k = 0; k < kDigitBuckets; ++k) {
          one |= h[k] == m;
          const uint32_t x = h[k];
          h[k] = sum;
          sum += x;
        }
        if (one) continue;  // every entry has the same digit: the order stands
        const bool by_t = d < target_passes;
        const int sh = kDigitBits * (by_t ? d : d - target_passes);
        for (size_t j = 0; j < m; ++j) {
          const uint32_t k = h[((by_t ? static_cast<uint32_t>(se[j].u) : sl[j]) >> sh) & kDigitMask]++;
          de[k] = se[j];
          dl[k] = sl[j];
        }
        std::swap(se, de);
        std::swap(sl, dl);
      }
      if (se != ent.data() + b) std::copy(se, se + m, ent.data() + b);
      for (size_t j = 1; j < m; ++j) repeats |= se[j].u == se[j - 1].u && sl[j] == sl[j - 1];
    }
  }
  Uninit<uint16_t>(0).p.swap(low.p);

  // Edge ids follow first appearances: without repeats, the pair index.
  int64_t M = static_cast<int64_t>(P);
  if (repeats) {
    std::vector<int32_t> eid_of(P, -1);
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1024)
    for (int32_t v = 0; v < gs.n; ++v)
      for (size_t j = start[v]; j < start[v + 1]; ++j)
        if (ent[j].u > v && (j == start[v] || ent[j - 1].u != ent[j].u)) eid_of[ent[j].eid] = 0;
    M = 0;
    for (size_t i = 0; i < P; ++i)
      if (eid_of[i] == 0) {
        pairs[M] = pairs[i];
        eid_of[i] = static_cast<int32_t>(M++);
      }
    if (M > INT32_MAX / 2) return too_many(name, M);
    pairs.resize(static_cast<size_t>(M));
    pairs.shrink_to_fit();
    // Each run's first entry, with its edge id; the lists only move towards
    // the front.
    size_t w = 0;
    for (int32_t v = 0; v < gs.n; ++v) {
      const size_t b = start[v], e = start[v + 1];
      start[v] = w;
      for (size_t j = b; j < e; ++j)
        if (j == b || ent[j - 1].u != ent[j].u) ent[w++] = endpoint{ent[j].u, eid_of[ent[j].eid]};
    }
    start[gs.n] = w;
    ent.resize(w);
    if (ent.capacity() - w > w / 8) ent.shrink_to_fit();
  } else if (M > INT32_MAX / 2) {
    return too_many(name, M);
  }
  gs.eg = std::move(pairs);
  gs.m = 2 * M;
  gs.off.resize(static_cast<size_t>(gs.n) + 1);
  for (size_t v = 0; v <= static_cast<size_t>(gs.n); ++v) gs.off[v] = static_cast<uint32_t>(start[v]);
  gs.g = std::move(ent);
  gs.g_sorted = true;
  gs.dmax = 0;
  for (int32_t v = 0; v < gs.n; ++v) gs.dmax = std::max(gs.dmax, degree(gs, v));
  // sup and truss are allocated by the decomposition that fills them, so
  // that they never coexist with its larger work tables.
  return {};
}

}  // namespace

Status Readin_Graph(const std::string& path, GraphStore& gs, MemoryLimit limit, int threads) {
  std::vector<edge_pair> pairs;
  int64_t maxid = -1;
  size_t maxid_line = 0;
  {
    FileBytes text;
    Status st = load_text(path, "an edge list", text);
    if (!st.ok()) return st;
    st = parse_pairs(text.view(), path, pairs, maxid, maxid_line, threads);
    if (!st.ok()) return st;
  }  // the text is released before the graph is built
  const std::string where = path + ":" + std::to_string(maxid_line);
  if (Status st = guard_vertex_tables(where, maxid, kEdgeListBytesPerVertex, limit); !st.ok()) return st;
  return build_graph(std::move(pairs), maxid, path, gs, threads);
}

Status Readin_Graph_text(std::string_view text, const std::string& name, GraphStore& gs, MemoryLimit limit,
                         int threads) {
  std::vector<edge_pair> pairs;
  int64_t maxid = -1;
  size_t maxid_line = 0;
  Status st = parse_pairs(text, name, pairs, maxid, maxid_line, threads);
  if (!st.ok()) return st;
  st = guard_vertex_tables(name + ":" + std::to_string(maxid_line), maxid, kEdgeListBytesPerVertex, limit);
  if (!st.ok()) return st;
  return build_graph(std::move(pairs), maxid, name, gs, threads);
}

}  // namespace tk

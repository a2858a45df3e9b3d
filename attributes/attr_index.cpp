#include "attributes/attr_index.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <utility>

#include "attributes/attr_image.hpp"
#include "attributes/keyword_truss.hpp"
#include "graph/image_file.hpp"
#include "graph/large_pages.hpp"
#include "graph/adjacency_line.hpp"

namespace tk {

namespace {

// Per edge, the number of keywords its two endpoints share, each counted once:
// the size of the edge's run in attr_truss, known before any keyword is done.
void size_runs(const GraphStore& gs, const KeywordStore& ks, AttrTruss& at) {
  const size_t edges = static_cast<size_t>(gs.edges());
  at.off.assign(edges + 1, 0);
  for (size_t e = 0; e < edges; ++e) {
    const std::span<const int32_t> a = kw_of(ks, gs.eg[e].first), b = kw_of(ks, gs.eg[e].second);
    uint32_t c = 0;
    for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
      if (a[i] < b[j]) {
        ++i;
      } else if (b[j] < a[i]) {
        ++j;
      } else {
        ++c;
        const int32_t x = a[i];
        while (i < a.size() && a[i] == x) ++i;
        while (j < b.size() && b[j] == x) ++j;
      }
    }
    at.off[e + 1] = at.off[e] + c;
  }
  at.items.resize(at.off[edges]);
}

// Finishes the attribute table: each edge's start offset has moved to the
// next run's start while the runs were filled.
void close_runs(AttrTruss& at) {
  for (size_t e = at.off.size() - 1; e > 0; --e) at.off[e] = at.off[e - 1];
  at.off[0] = 0;
}

Status write_sequential(const GraphStore& gs, const KeywordStore& ks, OutFile& out, AttrTruss* at) {
  KeywordTrussWork w;
  allocate_keyword_truss_work(gs, w);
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
      put_adjacency_line(out, nodes[i], {w.up.data() + w.upoff[li], w.up.data() + w.upoff[li + 1]});
    }
    if (at)
      for (size_t li = 0; li < w.verts.size(); ++li)
        for (uint32_t j = w.upoff[li]; j < w.upoff[li + 1]; ++j)
          at->items[at->off[find_edge(gs, w.verts[li], w.up[j].u)]++] = keyword_truss{x, w.up[j].eid};
  }
  return {};
}

// One keyword's block of the file, as text, with its (edge, trussness)
// pairs when the table is kept; made by a worker, written in keyword order.
struct Block {
  std::string text;
  std::vector<std::pair<int32_t, int32_t>> items;
  void put(char c) { text.push_back(c); }
  void put(std::string_view v) { text.append(v); }
  void put_int(int64_t v) {
    char b[24];
    text.append(b, std::to_chars(b, b + sizeof b, v).ptr);
  }
  size_t bytes() const { return text.capacity() + items.capacity() * sizeof(items[0]); }
};

Block make_block(const GraphStore& gs, const KeywordStore& ks, int32_t x, const KeywordTrussWork& w, bool items) {
  const std::span<const int32_t> nodes = kwnode_of(ks, x);
  Block b;
  b.put_int(x);
  b.put(' ');
  b.put_int(static_cast<int64_t>(nodes.size()));
  b.put('\n');
  for (size_t i = 0; i < nodes.size(); ++i) {
    const int32_t li = w.entry_lid[i];
    put_adjacency_line(b, nodes[i], {w.up.data() + w.upoff[li], w.up.data() + w.upoff[li + 1]});
  }
  if (items) {
    b.items.reserve(w.up.size());
    for (size_t li = 0; li < w.verts.size(); ++li)
      for (uint32_t j = w.upoff[li]; j < w.upoff[li + 1]; ++j)
        b.items.emplace_back(find_edge(gs, w.verts[li], w.up[j].u), w.up[j].eid);
  }
  return b;
}

// Keywords on several threads, with the same bytes as one. Work goes largest
// first, so that a dominant keyword starts at once. The edges of a keyword's
// subgraph grow with the square of its vertices' degree sum (a vertex's
// edges are kept when the other end carries the keyword too), which makes
// that square the estimate. A keyword worth at least a thread's share has its
// tables and supports built by every thread that passes, before the rest
// starts, and is peeled as soon as they are built by the thread that ends
// them, beside the others' preparation and peels. Large peels take the help
// (PeelCrew) of the other threads, which lend it between the steps of their
// own keywords. Blocks finished ahead of the file's next one wait in memory,
// up to a budget; past it a worker takes only the block the file waits for,
// or waits itself.
Status write_parallel(const GraphStore& gs, const KeywordStore& ks, OutFile& out, AttrTruss* at, int threads,
                      size_t backlog) {
  std::vector<int32_t> used;  // the keywords in use, ascending: the file's order
  std::vector<double> cost;
  double total = 0;
  for (int32_t x = 0; x <= ks.kwn; ++x) {
    const std::span<const int32_t> nodes = kwnode_of(ks, x);
    if (nodes.empty()) continue;
    double c = 1;
    for (int32_t v : nodes) c += degree(gs, v);
    used.push_back(x);
    cost.push_back(c * c);
    total += c * c;
  }
  const size_t kws = used.size();
  std::vector<size_t> order(kws);
  for (size_t i = 0; i < kws; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cost[a] > cost[b]; });

  // The large keywords, largest first, each prepared by whichever threads
  // pass by (SharedPreparation) and peeled by the one that ends it.
  std::vector<int32_t> heavy(kws, -1);  // per keyword in use, its entry of big
  std::vector<size_t> heavy_at;         // per entry of big, the keyword's place in used
  std::vector<KeywordTrussWork> big;
  for (size_t r = 0; r < kws && static_cast<int>(r) < threads && cost[order[r]] * threads >= total; ++r) {
    heavy[order[r]] = static_cast<int32_t>(big.size());
    heavy_at.push_back(order[r]);
    big.emplace_back();
  }
  std::vector<std::unique_ptr<SharedPreparation>> preparing;
  for (size_t j = 0; j < big.size(); ++j) {
    allocate_keyword_truss_work(gs, big[j]);
    preparing.push_back(std::make_unique<SharedPreparation>(gs, ks, used[heavy_at[j]], big[j]));
  }
  // Large keywords not yet peeled: until none is left, a thread short of
  // work stays for their shares rather than leaving the crew.
  std::atomic<size_t> heavy_left{big.size()};

  // By default the backlog may hold about twice as much as the graph's
  // tables: with keyword frequencies falling off as a power law, every block
  // but the largest keyword's then fits while that one is peeled, and the
  // threads do not wait on the file behind it.
  const size_t budget =
      backlog ? backlog : std::max<size_t>(size_t{64} << 20, 32 * static_cast<size_t>(gs.edges()));
  std::mutex mu;
  std::condition_variable cv;
  std::vector<uint8_t> taken(kws, 0), ready(kws, 0);
  for (size_t i = 0; i < kws; ++i) taken[i] = heavy[i] >= 0;
  std::vector<Block> blocks(kws);
  size_t cursor = 0, lowest = 0, next_write = 0, buffered = 0;
  constexpr size_t kNone = SIZE_MAX, kWait = SIZE_MAX - 1;
  // A peel this large takes the help of threads left idle.
  constexpr size_t kCrewEdges = size_t{1} << 16;
  PeelCrew crew(threads);

  // The block of keyword used[i], once its peel is done, into the file in
  // keyword order.
  auto file_block = [&](size_t i, const KeywordTrussWork& w) {
    Block b = make_block(gs, ks, used[i], w, at != nullptr);
    {
      std::lock_guard<std::mutex> lock(mu);
      buffered += b.bytes();
      blocks[i] = std::move(b);
      ready[i] = 1;
      for (; next_write < kws && ready[next_write]; ++next_write) {
        Block& d = blocks[next_write];
        out.put(d.text);
        if (at)
          for (const auto& [e, t] : d.items) at->items[at->off[e]++] = keyword_truss{used[next_write], t};
        buffered -= d.bytes();
        d = Block{};
      }
    }
    cv.notify_all();
  };
  // A share of a large keyword's preparation; the thread that ends one peels
  // it. False when none was to be had.
  auto help_heavy = [&]() {
    for (size_t j = 0; j < preparing.size(); ++j) {
      const SharedPreparation::Outcome o = preparing[j]->help();
      if (o == SharedPreparation::kNothing) continue;
      if (o == SharedPreparation::kFinished) {
        peel_keyword_truss(gs, big[j], crew);
        file_block(heavy_at[j], big[j]);
        big[j] = KeywordTrussWork{};
        heavy_left.fetch_sub(1);
      }
      return true;
    }
    return false;
  };
  auto preparing_heavy = [&] {
    for (const auto& p : preparing)
      if (!p->finished()) return true;
    return false;
  };

#pragma omp parallel num_threads(threads)
  {
    KeywordTrussWork own;
    for (int idle = 0;;) {
      // The peels of the large keywords come first, then their preparation,
      // which the rest waits for: they are the run's longest path.
      if (crew.help() || help_heavy()) {
        idle = 0;
        continue;
      }
      size_t i = kWait;
      if (!preparing_heavy()) {
        std::unique_lock<std::mutex> lock(mu);
        while (cursor < kws && taken[order[cursor]]) ++cursor;
        while (lowest < kws && taken[lowest]) ++lowest;
        if (cursor == kws) {
          i = kNone;
        } else if (buffered <= budget) {
          i = order[cursor];
        } else if (lowest == next_write) {
          i = lowest;
        } else {
          // Over the budget, with the block the file waits for still being
          // made: a short wait, between hands to the large keywords.
          cv.wait_for(lock, std::chrono::microseconds(200));
          continue;
        }
        if (i != kNone) taken[i] = 1;
      }
      if (i == kNone) {
        // The peels still running, and any large keyword about to start
        // its own.
        crew.help_while_peels_run();
        if (heavy_left.load() == 0) break;
        continue;
      }
      if (i == kWait) {
        // Between the stages of a preparation, or before a peel's next
        // offer: brief, so a short spin, yielding should it go on.
        if (++idle > 64) std::this_thread::yield();
        else __builtin_ia32_pause();
        continue;
      }
      idle = 0;
      if (own.lid.empty()) allocate_keyword_truss_work(gs, own);
      // A keyword worth half a thread's share or more could become the
      // run's last: its thread keeps to it.
      const bool lend = 2 * cost[i] * threads < total;
      if (lend) prepare_keyword_truss_lending(gs, ks, used[i], own, crew);
      else prepare_keyword_truss(gs, ks, used[i], own, 1);
      if (own.edge.size() >= kCrewEdges)
        peel_keyword_truss(gs, own, crew);
      else if (lend)
        peel_keyword_truss_lending(gs, own, crew);
      else
        peel_keyword_truss(gs, own);
      file_block(i, own);
    }
  }
  return {};
}

Status write_index(const GraphStore& gs, const KeywordStore& ks, OutFile& out, AttrTruss* at, int threads,
                   size_t backlog) {
  // Keywords come in increasing order, so each edge's run fills in keyword
  // order through its start offset, which ends up at the next run's start.
  if (at) size_runs(gs, ks, *at);
  out.put_int(ks.kwn);
  out.put('\n');
  Status st = threads <= 1 ? write_sequential(gs, ks, out, at) : write_parallel(gs, ks, out, at, threads, backlog);
  if (!st.ok()) return st;
  st = out.write_out();
  if (!st.ok()) return st;
  if (at) close_runs(*at);
  return {};
}

}  // namespace

Status Construct_index(const GraphStore& gs, const KeywordStore& ks, const std::string& path, AttrTruss& at,
                       int threads, size_t backlog) {
  at = AttrTruss{};
  OutFile out;
  Status st = out.open(path);
  if (st.ok()) st = write_index(gs, ks, out, &at, threads, backlog);
  if (st.ok()) st = out.commit();
  if (!st.ok()) at = AttrTruss{};
  return st;
}

Status Construct_index(const GraphStore& gs, const KeywordStore& ks, const std::string& path, int threads) {
  OutFile out;
  Status st = out.open(path);
  if (st = write_index(gs, ks, out, nullptr, threads, 0); !st.ok()) return st;
  return out.commit();
}

Status Construct_index(const GraphStore& gs, const KeywordStore& ks, OutFile& out, int threads) {
  return write_index(gs, ks, out, nullptr, threads, 0);
}

Status Construct_index(const GraphStore& gs, const KeywordStore& ks, OutFile& out, AttrTruss& at, int threads) {
  at = AttrTruss{};
  Status st = write_index(gs, ks, out, &at, threads, 0);
  if (!st.ok()) at = AttrTruss{};
  return st;
}

Status Read_AttrIndex(const std::string& path, const GraphStore& gs, AttrTruss& at, AttrIndexFound& found,
                      int threads) {
  at = AttrTruss{};
  found = AttrIndexFound{};
  InputFile in;
  ImageKind kind;
  Status st = open_input(path, in, kind);
  if (!st.ok()) return st;
  if (kind == ImageKind::kAttr) return Read_attr_image(in, gs, at, found, threads);
  if (kind != ImageKind::kNone) return Status::fail(path + ": " + image_kind_text(kind) + ", not an attribute index");
  FileBytes text;
  st = in.take_all(text);
  if (!st.ok()) return st;
  return Read_AttrIndex_text(text.view(), path, gs, at, found, threads);
}

Status Read_AttrIndex(const std::string& path, const GraphStore& gs, AttrTruss& at) {
  AttrIndexFound found;
  return Read_AttrIndex(path, gs, at, found);
}

Status Read_AttrIndex_text(std::string_view text, const std::string& name, const GraphStore& gs, AttrTruss& at) {
  AttrIndexFound found;
  return Read_AttrIndex_text(text, name, gs, at, found);
}

namespace {

constexpr const char* kLineRule = ": a vertex line is \"v<TAB>w t<TAB>...-1\" on one line";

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

// One piece of the text after the header line, cut at line breaks, in the
// writer's layout line by line: its items in file order (edge looked up, -1
// for a pair that is no edge) with their keyword, -1 for the items of the
// block begun before the piece, and its block lines with the vertex lines
// that follow each within the piece, so that the pieces can be checked
// together against the block counts.
struct AttrPiece {
  struct BlockLine {
    int32_t x, c;
    int64_t lines;  // vertex lines after it in the piece
  };
  std::vector<int32_t> eid;
  std::vector<keyword_truss> kt;
  std::vector<BlockLine> blocks;
  int64_t leading = 0;  // vertex lines before its first block line
  bool ok = false;

  void read(std::string_view text, size_t from, size_t to, const GraphStore& gs) {
    const int32_t n = gs.n;
    LayoutScan sc(text.substr(0, to), from);
    // An item takes four bytes at least, and about eight in a large file: a
    // guess that saves most of the regrowth without promising the worst case.
    reserve_large(eid, (to - from) / 8);
    reserve_large(kt, (to - from) / 8);
    constexpr size_t kBatch = 4096;
    std::vector<edge_pair> pairs;
    pairs.reserve(kBatch);
    auto look_up = [&] {
      const size_t at_ = eid.size();
      eid.resize(at_ + pairs.size());
      find_edges(gs, pairs, eid.data() + at_);
      pairs.clear();
    };
    int32_t x = -1;
    while (!sc.done()) {
      int32_t u;
      char sep;
      if (!sc.uint_sep(u, sep)) return;
      if (sep == ' ') {  // a block line
        int32_t c;
        if (!sc.uint_then('\n', c)) return;
        x = u;
        blocks.push_back(BlockLine{u, c, 0});
        continue;
      }
      if (sep != '\t' || u >= n) return;
      if (blocks.empty()) ++leading;
      else ++blocks.back().lines;
      while (!sc.literal("-1\n")) {
        int32_t v, t;
        if (!sc.uint_then(' ', v) || !sc.int_then('\t', t) || v >= n) return;
        pairs.push_back(edge_pair{u, v});
        kt.push_back(keyword_truss{x, t});
        if (pairs.size() == kBatch) look_up();
      }
    }
    look_up();
    ok = true;
  }
};

// The writer's layout: the header line, block lines "x c" and vertex lines
// "u<TAB>", items "v t<TAB>" and "-1\n", to the last byte; false at the first
// byte that is not so. The text after the header is read in pieces cut at
// line breaks, on `threads` threads for a large one (the items' edges looked
// up a batch at a time, find_edges); the pieces' lines must then add up to
// the blocks' counts, as one pass would require, and the table is filled
// from the items kept in file order, by edge.
bool read_attr_fast(std::string_view text, const GraphStore& gs, AttrTruss& at, AttrIndexFound& found, int threads) {
  const size_t edges = static_cast<size_t>(gs.edges());
  LayoutScan sc(text, 0);
  int32_t hdr;
  if (!sc.uint_then('\n', hdr)) return false;
  found.largest_keyword = hdr;
  const size_t body = text.find('\n') + 1;
  const size_t parts = threads > 1 && text.size() - body >= (size_t{1} << 16) ? static_cast<size_t>(threads) : 1;
  const std::vector<size_t> cut = cuts_at_line_breaks(text, body, parts);
  std::vector<AttrPiece> piece(parts);
#pragma omp parallel for num_threads(static_cast<int>(parts)) schedule(static, 1)
  for (size_t p = 0; p < parts; ++p) piece[p].read(text, cut[p], cut[p + 1], gs);
  // The blocks across the pieces: each block line where the one before has
  // all its vertex lines (a block with too many has a negative debt, which
  // no later line pays off).
  int64_t owed = 0;  // vertex lines the open block still needs
  int32_t x = -1;
  size_t items = 0;
  for (AttrPiece& pc : piece) {
    if (!pc.ok || pc.leading > owed) return false;
    owed -= pc.leading;
    for (const AttrPiece::BlockLine& b : pc.blocks) {
      if (owed != 0) return false;
      owed = b.c - b.lines;
    }
    // The items of the block open at the piece's start.
    for (size_t i = 0; i < pc.kt.size() && pc.kt[i].keyword < 0; ++i) pc.kt[i].keyword = x;
    if (!pc.blocks.empty()) x = pc.blocks.back().x;
    items += pc.kt.size();
  }
  if (owed != 0) return false;
  if (items > UINT32_MAX) return false;
  // The items land all over the table: each one's count, then its place,
  // is fetched a few items ahead. Edge e's count goes to off[e + 2], so that
  // after the sums off[e + 1] is where its items start, and is where the
  // next one goes: once they are placed it is where they end, and the
  // offsets are complete without a table of places beside them.
  constexpr size_t kAhead = 16;
  assign_large(at.off, edges + 2, 0u);
  uint32_t* off = at.off.data();
  for (const AttrPiece& pc : piece) {
    const std::vector<int32_t>& eid = pc.eid;
    for (size_t i = 0; i < eid.size(); ++i) {
      if (i + kAhead < eid.size() && eid[i + kAhead] >= 0) __builtin_prefetch(&off[eid[i + kAhead] + 2], 1);
      if (const int32_t e = eid[i]; e >= 0) ++off[e + 2];
      else ++found.skipped;
    }
  }
  for (size_t e = 0; e < edges; ++e) off[e + 2] += off[e + 1];
  resize_large(at.items, off[edges + 1]);
  keyword_truss* out = at.items.data();
  for (AttrPiece& pc : piece) {
    const std::vector<int32_t>& eid = pc.eid;
    const std::vector<keyword_truss>& kt = pc.kt;
    for (size_t i = 0; i < kt.size(); ++i) {
      if (i + kAhead < kt.size() && eid[i + kAhead] >= 0) __builtin_prefetch(&off[eid[i + kAhead] + 1], 1);
      if (i + kAhead / 2 < kt.size() && eid[i + kAhead / 2] >= 0)
        __builtin_prefetch(&out[off[eid[i + kAhead / 2] + 1]], 1);
      if (eid[i] >= 0) out[off[eid[i] + 1]++] = kt[i];
    }
    AttrPiece().eid.swap(pc.eid);
    std::vector<keyword_truss>().swap(pc.kt);
  }
  at.off.resize(edges + 1);
  return true;
}

}  // namespace

Status Read_AttrIndex_text(std::string_view text, const std::string& name, const GraphStore& gs, AttrTruss& at,
                           AttrIndexFound& found, int threads) {
  at = AttrTruss{};
  found = AttrIndexFound{};
  // Text in the writer's own layout takes the fast way; anything else (or
  // anything wrong) the plain one, which accepts every layout and tells what
  // is wrong.
  if (read_attr_fast(text, gs, at, found, threads)) {
    settle_repeats(at);
    return {};
  }
  return Read_AttrIndex_text_plain(text, name, gs, at, found);
}

Status Read_AttrIndex_text_plain(std::string_view text, const std::string& name, const GraphStore& gs, AttrTruss& at,
                                 AttrIndexFound& found) {
  at = AttrTruss{};
  found = AttrIndexFound{};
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
    if (const size_t more = rd.fields_left_on_line(); more > 0)
      return Status::fail(rd.where() + std::to_string(1 + more) +
                          " fields: the header line holds the largest keyword id alone");
    found.largest_keyword = hdr;
    for (;;) {
      IntReader::Result r = rd.next_in(x, 0, INT32_MAX, "keyword id", st, true);
      if (r == IntReader::kEnd) break;
      if (r == IntReader::kBad) return st;
      if (rd.next_on_line_in(c, 0, INT32_MAX, "vertex-line count", st, false) != IntReader::kInt) return st;
      if (const size_t more = rd.fields_left_on_line(); more > 0)
        return Status::fail(rd.where() + std::to_string(2 + more) +
                            " fields: a block line holds a keyword id and its vertex-line count");
      for (int64_t i = 0; i < c; ++i) {
        if (rd.next_in(u, 0, n - 1, "vertex id", st, false) != IntReader::kInt) return st;
        for (;;) {
          r = rd.next_on_line_in(v, -1, n - 1, "neighbour id or -1", st, true);
          if (r == IntReader::kBad) return st;
          if (r == IntReader::kEnd)
            return Status::fail(rd.name() + ":" + std::to_string(rd.line()) +
                                (rd.at_end() ? ": file ends where neighbour id or -1 was expected"
                                             : ": line ends before its -1" + std::string(kLineRule)));
          if (v == -1) {
            if (const size_t more = rd.fields_left_on_line(); more > 0)
              return Status::fail(rd.where() + std::to_string(more) + (more == 1 ? " field" : " fields") +
                                  " after the -1" + kLineRule);
            break;
          }
          if (rd.next_on_line_in(t, INT32_MIN, INT32_MAX, "trussness", st, false) != IntReader::kInt) return st;
          const int32_t e = find_edge(gs, static_cast<int32_t>(u), static_cast<int32_t>(v));
          if (e < 0) {
            if (pass == 0) ++found.skipped;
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

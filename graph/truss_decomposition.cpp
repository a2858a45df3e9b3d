#include "graph/truss_decomposition.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <omp.h>

namespace tk {

namespace {

// Initial supports, by degree-ordered triangle listing: every triangle is met
// once, from its lowest-ranked vertex, and credits its three edges. Only the
// counts matter here; the order in which edges are filed is fixed separately,
// so the vertices may be taken in any order and by any number of threads.
void count_supports(GraphStore& gs, int threads) {
  auto before = [&](int32_t a, int32_t b) {
    int32_t da = degree(gs, a), db = degree(gs, b);
    return da != db ? da < db : a < b;
  };
  // Only vertices of degree two or more are in triangles. They are numbered
  // densely, and the out-lists hold those numbers, so that each thread's
  // marks are sized by the vertices with edges, not by the largest id: the
  // guard on the largest id counts the tables sized by it once.
  std::vector<int32_t> dense(static_cast<size_t>(gs.n));
  int32_t n = 0;
  for (int32_t v = 0; v < gs.n; ++v) dense[v] = degree(gs, v) >= 2 ? n++ : -1;
  std::vector<int32_t> orig(static_cast<size_t>(n));
  for (int32_t v = 0; v < gs.n; ++v)
    if (dense[v] >= 0) orig[dense[v]] = v;
  std::vector<uint32_t> ooff(static_cast<size_t>(n) + 1, 0);
#pragma omp parallel for num_threads(threads) schedule(dynamic, 4096)
  for (int32_t d = 0; d < n; ++d) {
    const int32_t v = orig[d];
    uint32_t c = 0;
    for (const endpoint& x : adj(gs, v)) c += dense[x.u] >= 0 && before(v, x.u);
    ooff[d + 1] = c;
  }
  for (int32_t d = 0; d < n; ++d) ooff[d + 1] += ooff[d];
  std::vector<endpoint> out(ooff[n]);
#pragma omp parallel for num_threads(threads) schedule(dynamic, 4096)
  for (int32_t d = 0; d < n; ++d) {
    const int32_t v = orig[d];
    uint32_t p = ooff[d];
    for (const endpoint& x : adj(gs, v))
      if (dense[x.u] >= 0 && before(v, x.u)) out[p++] = endpoint{dense[x.u], x.eid};
  }
  std::vector<int32_t>().swap(dense);
  std::vector<int32_t>().swap(orig);
  // Counts are kept per oriented entry, so the three increments of a
  // triangle land in the two lists being intersected rather than anywhere in
  // the edge table; they are moved to edge ids at the end. Another thread's
  // triangle may credit the same entry, hence the atomic increments when
  // several threads count.
  std::vector<int32_t> cnt(ooff[n], 0);
  auto count_from = [&](int32_t u, std::vector<int32_t>& mark, auto add) {
    const uint32_t b = ooff[u], e = ooff[u + 1];
    if (e - b < 2) return;
    for (uint32_t i = b; i < e; ++i) mark[out[i].u] = static_cast<int32_t>(i);
    for (uint32_t i = b; i < e; ++i) {
      const int32_t v = out[i].u;
      int32_t c = 0;
      for (uint32_t j = ooff[v]; j < ooff[v + 1]; ++j) {
        const int32_t w = mark[out[j].u];
        if (w >= 0) {
          ++c;
          add(cnt[j], 1);
          add(cnt[w], 1);
        }
      }
      add(cnt[i], c);
    }
    for (uint32_t i = b; i < e; ++i) mark[out[i].u] = -1;
  };
  if (threads <= 1) {
    std::vector<int32_t> mark(n, -1);
    for (int32_t u = 0; u < n; ++u) count_from(u, mark, [](int32_t& x, int32_t d) { x += d; });
  } else {
#pragma omp parallel num_threads(threads)
    {
      std::vector<int32_t> mark(n, -1);
      // The cost of a vertex is the out-lists of its out-neighbours, which
      // the degree order keeps short even at hubs: small dynamic chunks
      // spread them.
#pragma omp for schedule(dynamic, 64)
      for (int32_t u = 0; u < n; ++u)
        count_from(u, mark, [](int32_t& x, int32_t d) {
          std::atomic_ref<int32_t>(x).fetch_add(d, std::memory_order_relaxed);
        });
    }
  }
  int32_t* sup = gs.sup.data();
  const int64_t entries = ooff[n];
#pragma omp parallel for num_threads(threads) schedule(dynamic, 4096)
  for (int64_t i = 0; i < entries; ++i) sup[out[i].eid] = cnt[i];
}

// Per edge during peeling: its support, and when it entered the bucket of
// that support, as (step, sub): the number of the peeling step that lowered
// it there (0 for the initial filing), then its place among that step's
// changes (its filing position for step 0). See truss_decompostion. With
// helpers, also its place in the peel queue once it is queued.
struct Rec {
  int32_t sup;
  uint32_t step;
  uint32_t sub;
  uint32_t at;
};
inline uint64_t stamp(const Rec& r) { return (static_cast<uint64_t>(r.step) << 32) | r.sub; }

// Marks the entry of `to` in the list of `from` as peeled (negative edge id),
// so that walks test the entry itself instead of the edge's flag elsewhere.
// A list that is more than half peeled entries is compacted, which keeps the
// searches in hub lists short as peeling proceeds.
void mark_peeled(GraphStore& gs, std::vector<uint32_t>& live, std::vector<uint32_t>& dead, int32_t from, int32_t to) {
  endpoint* b = gs.g.data() + gs.off[from];
  endpoint* e = gs.g.data() + live[from];
  endpoint* it = std::lower_bound(b, e, to, [](const endpoint& p, int32_t key) { return p.u < key; });
  if (it < e && it->u == to) it->eid = ~it->eid;
  if (++dead[from] * 2 > static_cast<uint32_t>(e - b)) {
    endpoint* w = b;
    for (endpoint* r = b; r < e; ++r)
      if (r->eid >= 0) *w++ = *r;
    live[from] = static_cast<uint32_t>(w - gs.g.data());
    dead[from] = 0;
  }
}

// Common neighbours z of x and y whose edges (x,z) and (y,z) are both still
// unpeeled, as pairs (e1 = (x,z), e2 = (y,z)). Lists are sorted by neighbour,
// with peeled entries marked by a negative edge id; [off[v], live[v]) is the
// part not yet compacted. The shorter list is walked and compacted on the
// way, the longer one searched by galloping, so a hub costs the logarithm of
// its degree.
void common_live(GraphStore& gs, std::vector<uint32_t>& live, std::vector<uint32_t>& dead, int32_t x, int32_t y,
                 std::vector<endpoint>& hits, const Rec* rec) {
  endpoint* base = gs.g.data();
  int32_t s = x, l = y;
  if (live[x] - gs.off[x] > live[y] - gs.off[y]) s = y, l = x;
  mark_peeled(gs, live, dead, l, s);
  endpoint* a = base + gs.off[s];
  endpoint* ae = base + live[s];
  endpoint* w = a;
  const endpoint* b = base + gs.off[l];
  const endpoint* be = base + live[l];
  auto less = [](const endpoint& p, int32_t key) { return p.u < key; };
  for (; a < ae; ++a) {
    if (a->eid < 0 || a->u == l) continue;  // peeled, or the edge being peeled
    *w++ = *a;
    if (b == be) continue;
    const int32_t z = a->u;
    // a few linear steps serve lists of similar length; then gallop: find a
    // bracket [b + step/2, b + step] holding z and search it
    for (int i = 0; i < 8 && b < be && b->u < z; ++i) ++b;
    if (b < be && b->u < z) {
      size_t step = 1, len = static_cast<size_t>(be - b);
      while (step < len && b[step].u < z) step <<= 1;
      const endpoint* lo = b + (step >> 1);
      const endpoint* hi = b + std::min(step + 1, len);
      b = std::lower_bound(lo, hi, z, less);
    }
    if (b < be && b->u == z) {
      if (b->eid >= 0) {
        // the records of both edges are read right after the walk
        __builtin_prefetch(rec + b->eid);
        __builtin_prefetch(rec + (w - 1)->eid);
        if (s == x)
          hits.push_back(endpoint{(w - 1)->eid, b->eid});
        else
          hits.push_back(endpoint{b->eid, (w - 1)->eid});
      }
      ++b;
    }
  }
  live[s] = static_cast<uint32_t>(w - base);
  dead[s] = 0;
}

// Pieces of work that the peeling thread offers and that the other threads
// take while they have nothing else to do. The peeling thread takes what is
// left itself and waits only for the pieces being done, so a thread that the
// machine deschedules holds up one short piece, not a share of every step.
class Crew {
 public:
  struct Job {
    virtual void run(uint32_t piece) = 0;

   protected:
    ~Job() = default;
  };

  // Pieces 0..pieces-1 of `job`, until finish().
  void offer(Job* job, uint32_t pieces) {
    job_.store(job, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    total_ = pieces;
    next_.store(static_cast<uint64_t>(pieces) << 32);
    if (sleepers_.load() > 0) {
      std::lock_guard<std::mutex> lock(mu_);
      cv_.notify_all();
    }
  }
  // Takes the pieces left, then waits for those still being done.
  void finish() {
    for (;;) {
      const uint64_t v = next_.fetch_add(1, std::memory_order_acq_rel);
      const uint32_t c = static_cast<uint32_t>(v);
      if (c >= (v >> 32)) break;
      job_.load(std::memory_order_relaxed)->run(c);
      done_.fetch_add(1, std::memory_order_release);
    }
    for (int spins = 0; done_.load(std::memory_order_acquire) < total_; ++spins) {
      if (spins < 64)
        __builtin_ia32_pause();
      else
        std::this_thread::yield();
    }
  }
  // The other threads: pieces as they come, until close().
  void serve() {
    for (;;) {
      if (help()) continue;
      if (closed_.load()) return;
      // Offers follow one another closely while a level is peeled: a short
      // spin, yielding the processor now and then, catches many of them, and
      // a sleeper is woken by the next one. A longer spin gains nothing with
      // idle processors and takes them from the peeling thread on a busy
      // machine.
      bool seen = false;
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
      for (int i = 0; !seen; ++i) {
        __builtin_ia32_pause();
        seen = offered() || closed_.load();
        if ((i & 63) == 63) {
          std::this_thread::yield();
          if (std::chrono::steady_clock::now() > until) break;
        }
      }
      if (seen) continue;
      std::unique_lock<std::mutex> lock(mu_);
      sleepers_.fetch_add(1);
      cv_.wait_for(lock, std::chrono::milliseconds(2), [&] { return offered() || closed_.load(); });
      sleepers_.fetch_sub(1);
    }
  }
  void close() {
    closed_.store(true);
    std::lock_guard<std::mutex> lock(mu_);
    cv_.notify_all();
  }

 private:
  bool offered() const {
    const uint64_t v = next_.load();
    return static_cast<uint32_t>(v) < (v >> 32);
  }
  bool help() {
    uint64_t v = next_.load(std::memory_order_acquire);
    if (static_cast<uint32_t>(v) >= (v >> 32)) return false;
    // The piece and the count in one word: a piece taken is always one of
    // the offer current when it was taken.
    v = next_.fetch_add(1, std::memory_order_acq_rel);
    const uint32_t c = static_cast<uint32_t>(v);
    if (c >= (v >> 32)) return false;
    job_.load(std::memory_order_relaxed)->run(c);
    done_.fetch_add(1, std::memory_order_release);
    return true;
  }

  std::atomic<uint64_t> next_{0};  // (pieces << 32) | next piece to take
  std::atomic<uint32_t> done_{0};
  std::atomic<Job*> job_{nullptr};
  uint32_t total_ = 0;  // the peeling thread's own
  std::atomic<bool> closed_{false};
  std::atomic<int> sleepers_{0};
  std::mutex mu_;
  std::condition_variable cv_;
};

// A stretch of edges next in the peel queue, whose live triangles are found
// on several threads before the peeling thread acts on its edges one after
// another. Its edges and their order are fixed before it starts: the edges
// dropping to the level under scan meanwhile join the queue behind it. An
// edge's triangle is live at its turn when its other two edges come later
// in the queue or are not queued yet, which can be told ahead of the turn;
// so the records change as in one pass.
struct Stretch {
  static constexpr uint32_t kPiece = 16;
  const int32_t* edges = nullptr;  // in the peel queue, which only grows behind them
  uint32_t count = 0;
  std::vector<std::vector<endpoint>> hits;  // per piece, (e1, e2) per triangle, edge after edge
  std::vector<uint32_t> end;                // per edge, where its triangles end in its piece's list
  uint32_t pieces() const { return (count + kPiece - 1) / kPiece; }
};

// One offer of the peeling thread: the triangles of a stretch, and the
// marking as peeled of the list entries of the stretch peeled before it.
// Nothing else changes the lists meanwhile; a marker's store and a finder's
// load of one entry may meet, and either value serves the finder, which
// only ever leaves out entries of peeled edges.
struct Round final : Crew::Job {
  static constexpr uint32_t kMarkPiece = 256;
  GraphStore* gs = nullptr;
  const uint32_t* live = nullptr;
  uint32_t* dead = nullptr;
  const Rec* rec = nullptr;
  const int32_t* queue = nullptr;
  Stretch* find = nullptr;
  uint32_t find_pieces = 0;
  const int32_t* marked = nullptr;
  uint32_t mark_count = 0, mark_pieces = 0;
  std::vector<std::vector<int32_t>> crowded;  // per mark piece, the lists past a quarter marked

  uint32_t pieces() const { return find_pieces + mark_pieces; }
  void run(uint32_t c) override {
    if (c < find_pieces)
      find_triangles(c);
    else
      mark(c - find_pieces);
  }

  // The triangles of piece c's edges that are live at the edge's turn, as
  // common_live pairs them: those whose other two edges come after it in
  // the queue, or are not queued yet (they will be queued behind it). The
  // peeling thread queues edges meanwhile, and either place it is seen at
  // gives the same answer.
  void find_triangles(uint32_t c) {
    std::vector<endpoint>& out = find->hits[c];
    out.clear();
    const endpoint* base = gs->g.data();
    auto less = [](const endpoint& p, int32_t key) { return p.u < key; };
    const uint32_t last = std::min(find->count, (c + 1) * Stretch::kPiece);
    auto after = [&](int32_t f, uint32_t turn) { return __atomic_load_n(&rec[f].at, __ATOMIC_RELAXED) > turn; };
    for (uint32_t i = c * Stretch::kPiece; i < last; ++i) {
      const int32_t e = find->edges[i];
      const uint32_t turn = static_cast<uint32_t>(find->edges + i - queue);
      const int32_t a = gs->eg[e].first, b = gs->eg[e].second;
      int32_t x = b, y = a;
      if (degree(*gs, a) < degree(*gs, b)) x = a, y = b;
      int32_t s = x, l = y;
      if (live[x] - gs->off[x] > live[y] - gs->off[y]) s = y, l = x;
      const endpoint* p = base + gs->off[s];
      const endpoint* pe = base + live[s];
      const endpoint* q = base + gs->off[l];
      const endpoint* qe = base + live[l];
      for (; p < pe && q < qe; ++p) {
        const int32_t pid = __atomic_load_n(&p->eid, __ATOMIC_RELAXED);
        if (pid < 0 || p->u == l) continue;
        const int32_t z = p->u;
        for (int k = 0; k < 8 && q < qe && q->u < z; ++k) ++q;
        if (q < qe && q->u < z) {
          size_t stride = 1, len = static_cast<size_t>(qe - q);
          while (stride < len && q[stride].u < z) stride <<= 1;
          q = std::lower_bound(q + (stride >> 1), q + std::min(stride + 1, len), z, less);
        }
        if (q < qe && q->u == z) {
          const int32_t qid = __atomic_load_n(&q->eid, __ATOMIC_RELAXED);
          if (qid >= 0 && after(pid, turn) && after(qid, turn))
            out.push_back(s == x ? endpoint{pid, qid} : endpoint{qid, pid});
          ++q;
        }
      }
      find->end[i] = static_cast<uint32_t>(out.size());
    }
  }

  // Both entries of each edge of the piece marked; the lists that pass a
  // quarter marked entries are noted, to be compacted between offers.
  void mark(uint32_t c) {
    std::vector<int32_t>& full = crowded[c];
    full.clear();
    endpoint* base = gs->g.data();
    const uint32_t last = std::min(mark_count, (c + 1) * kMarkPiece);
    for (uint32_t i = c * kMarkPiece; i < last; ++i) {
      const int32_t e = marked[i];
      for (const auto& [from, to] : {std::pair{gs->eg[e].first, gs->eg[e].second}, std::pair{gs->eg[e].second, gs->eg[e].first}}) {
        endpoint* b = base + gs->off[from];
        endpoint* en = base + live[from];
        endpoint* it = std::lower_bound(b, en, to, [](const endpoint& p, int32_t key) { return p.u < key; });
        if (it < en && it->u == to) __atomic_store_n(&it->eid, ~it->eid, __ATOMIC_RELAXED);
        const uint32_t len = static_cast<uint32_t>(en - b);
        const uint32_t d = __atomic_add_fetch(&dead[from], 1, __ATOMIC_RELAXED);
        if (d * 4 > len && (d - 1) * 4 <= len) full.push_back(from);
      }
    }
  }
};

}  // namespace

// The buckets are kept implicitly. An edge's record holds its support and the
// moment it entered the bucket of that support. The live entries of bucket k,
// in the order an append-only bucket would list them, are the unpeeled edges
// of support k sorted by that moment; edges that drop to k while k is being
// peeled join the end. So a support change touches one record, and memory is
// fixed whatever the number of changes. The peel order is one array, filled
// level after level.
//
// Peeling an edge visits its live triangles in the order of e1 (the edge from
// the scan side x), lowering e2 and then e1. Their moments are therefore
// (step, 2*e1) and (step, 2*e1 + 1), which can be written as the triangles
// are found, in any order; only the edges dropping into the bucket under
// scan are sorted, into their order of arrival. On several threads, long
// runs of the queue are peeled a stretch at a time (see Stretch).
void truss_decompostion(GraphStore& gs, int threads) {
  const int32_t n = gs.n;
  const int64_t M = gs.edges();
  gs.maxsup = 0;
  gs.maxtruss = 0;
  gs.truss.clear();
  gs.sup.assign(M, 0);
  count_supports(gs, threads);
  std::vector<Rec> rec(M);
  int32_t maxsup = 0;
#pragma omp parallel for num_threads(threads) schedule(dynamic, 65536) reduction(max : maxsup)
  for (int64_t e = 0; e < M; ++e) {
    rec[e].sup = gs.sup[e];
    rec[e].at = UINT32_MAX;
    maxsup = std::max(maxsup, gs.sup[e]);
  }
  gs.maxsup = maxsup;
  std::vector<int32_t>().swap(gs.sup);

  // Filing order: by smaller endpoint ascending, then in that endpoint's
  // first-appearance order, which is ascending edge id. The counts of upper
  // neighbours give each vertex its first position, so vertices file apart.
  {
    std::vector<uint32_t> first(static_cast<size_t>(n) + 1, 0);
#pragma omp parallel for num_threads(threads) schedule(dynamic, 4096)
    for (int32_t v = 0; v < n; ++v) {
      uint32_t c = 0;
      for (const endpoint& x : adj(gs, v)) c += v < x.u;
      first[v + 1] = c;
    }
    for (int32_t v = 0; v < n; ++v) first[v + 1] += first[v];
#pragma omp parallel num_threads(threads)
    {
      std::vector<int32_t> up;
#pragma omp for schedule(dynamic, 256)
      for (int32_t v = 0; v < n; ++v) {
        up.clear();
        for (const endpoint& x : adj(gs, v))
          if (v < x.u) up.push_back(x.eid);
        std::sort(up.begin(), up.end());
        uint32_t pos = first[v];
        for (int32_t e : up) rec[e].step = 0, rec[e].sub = pos++;
      }
    }
  }

  // Unpeeled edges, one bit each, so each level's search for its entries
  // reads the records in ascending edge order and skips peeled runs.
  const size_t words = static_cast<size_t>((M + 63) / 64);
  std::vector<uint64_t> unpeeled(words, ~uint64_t{0});
  if (M % 64) unpeeled[words - 1] = (uint64_t{1} << (M % 64)) - 1;

  std::vector<int32_t> order(M);  // peel order
  size_t head = 0, tail = 0;
  uint32_t step = 0;
  std::vector<endpoint> hits;   // (e1, e2) per live triangle of the edge peeled
  std::vector<uint64_t> drops;  // (sub, edge) of the edges dropping to k
  std::vector<uint32_t> live(gs.off.begin() + 1, gs.off.end());
  std::vector<uint32_t> dead(n, 0);

  // With threads to spare, the peeling thread hands out the search for the
  // triangles of runs of the queue a stretch at a time, and the marking of
  // the peeled edges' entries; the other threads take those pieces when
  // they can. The peel itself, the records and the queue stay the peeling
  // thread's.
  Crew crew;
  Round round;
  round.gs = &gs;
  round.live = live.data();
  round.dead = dead.data();
  round.rec = rec.data();
  round.queue = order.data();
  Stretch two[2];
  int cur = 0;
  bool ahead = false;                 // two[cur] is offered already
  const int32_t* pending = nullptr;   // peeled in stretches, their entries not yet marked
  uint32_t pending_count = 0;
  constexpr size_t kStretch = 8192, kLeast = 64;
  auto start_round = [&](Stretch* find) {
    round.find = find;
    round.find_pieces = find ? find->pieces() : 0;
    round.marked = pending;
    round.mark_count = pending_count;
    round.mark_pieces = (pending_count + Round::kMarkPiece - 1) / Round::kMarkPiece;
    if (round.crowded.size() < round.mark_pieces) round.crowded.resize(round.mark_pieces);
    pending = nullptr;
    pending_count = 0;
    crew.offer(&round, round.pieces());
  };
  // Once the pieces are done, no one reads the lists: those that passed a
  // quarter marked entries are compacted.
  auto end_round = [&] {
    crew.finish();
    for (uint32_t c = 0; c < round.mark_pieces; ++c)
      for (const int32_t v : round.crowded[c]) {
        endpoint* b = gs.g.data() + gs.off[v];
        endpoint* en = gs.g.data() + live[v];
        endpoint* w = b;
        for (endpoint* r = b; r < en; ++r)
          if (r->eid >= 0) *w++ = *r;
        live[v] = static_cast<uint32_t>(w - gs.g.data());
        dead[v] = 0;
      }
    round.mark_pieces = 0;
  };
  auto gather = [&](Stretch& st, size_t from) {
    st.edges = order.data() + from;
    st.count = static_cast<uint32_t>(std::min(tail - from, kStretch));
    if (st.hits.size() < st.pieces()) st.hits.resize(st.pieces());
    st.end.resize(st.count);
  };

  struct Keyed {
    uint64_t stamp;
    int32_t e;
  };
  std::vector<Keyed> keyed;  // a level's first entries, by their stamps
  auto peel = [&](bool helped) {
    while (tail < static_cast<size_t>(M)) {
      const size_t start = tail;
      // The next non-empty bucket: the lowest support among unpeeled edges.
      int32_t k = INT32_MAX;
      for (size_t w = 0; w < words; ++w)
        for (uint64_t bits = unpeeled[w]; bits; bits &= bits - 1) {
          const int32_t e = static_cast<int32_t>(w * 64 + __builtin_ctzll(bits));
          const int32_t s = rec[e].sup;
          if (s < k) k = s, tail = start;
          if (s == k) order[tail++] = e;
        }
      // Stamps are distinct, so any sort gives the one order. Each edge's
      // stamp is read once and sorted beside it, rather than fetched from
      // the records at every comparison.
      keyed.resize(tail - start);
      for (size_t i = start; i < tail; ++i) keyed[i - start] = Keyed{stamp(rec[order[i]]), order[i]};
      std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.stamp < b.stamp; });
      for (size_t i = start; i < tail; ++i) order[i] = keyed[i - start].e;
      gs.maxtruss = k + 2;
      if (helped)
        for (size_t i = start; i < tail; ++i) __atomic_store_n(&rec[order[i]].at, static_cast<uint32_t>(i), __ATOMIC_RELAXED);
      // Applies one live triangle of the edge peeled at `step`.
      auto lower = [&](const endpoint& t) {
        const uint32_t sub = 2 * static_cast<uint32_t>(t.u);
        for (const auto& [f, fs] : {std::pair{t.eid, sub}, std::pair{t.u, sub + 1}}) {  // e2, then e1
          Rec& r = rec[f];
          if (r.sup > k) {
            r.step = step;
            r.sub = fs;
            if (--r.sup == k) drops.push_back((static_cast<uint64_t>(fs) << 32) | static_cast<uint32_t>(f));
          }
        }
      };
      auto queue_drops = [&] {
        if (drops.size() > 1) std::sort(drops.begin(), drops.end());
        for (const uint64_t d : drops) {
          const int32_t f = static_cast<int32_t>(d & 0xffffffffu);
          if (helped) __atomic_store_n(&rec[f].at, static_cast<uint32_t>(tail), __ATOMIC_RELAXED);
          order[tail++] = f;
        }
      };
      // The edges of a stretch whose triangles are found, in order.
      auto peel_found = [&](const Stretch& st) {
        for (uint32_t c = 0; c < st.pieces(); ++c) {
          const endpoint* h = st.hits[c].data();
          const uint32_t nh = static_cast<uint32_t>(st.hits[c].size());
          uint32_t j = 0;
          for (uint32_t i = c * Stretch::kPiece; i < std::min(st.count, (c + 1) * Stretch::kPiece); ++i) {
            const int32_t e = st.edges[i];
            ++step;
            unpeeled[e >> 6] &= ~(uint64_t{1} << (e & 63));
            drops.clear();
            for (; j < st.end[i]; ++j) {
              if (j + 16 < nh) {
                __builtin_prefetch(&rec[h[j + 16].u]);
                __builtin_prefetch(&rec[h[j + 16].eid]);
              }
              lower(h[j]);
            }
            queue_drops();
          }
        }
        head += st.count;
      };
      while (head < tail) {
        if (helped && (ahead || tail - head >= kLeast)) {
          Stretch& st = two[cur];
          if (!ahead) {
            gather(st, head);
            start_round(&st);
          }
          end_round();
          // While this stretch is peeled, the next one, when the queue holds
          // it already, is searched, and this one's entries are marked.
          ahead = false;
          pending = st.edges;
          pending_count = st.count;
          if (tail - head - st.count >= kLeast) {
            gather(two[cur ^ 1], head + st.count);
            start_round(&two[cur ^ 1]);
            ahead = true;
          }
          peel_found(st);
          if (ahead) cur ^= 1;
          continue;
        }
        if (pending_count) {  // the plain steps read the marks
          start_round(nullptr);
          end_round();
        }
        // The queue is known ahead: fetch the records the next edges will need,
        // their endpoints first, then those endpoints' list bounds and heads.
        if (head + 16 < tail) __builtin_prefetch(&gs.eg[order[head + 16]]);
        if (head + 8 < tail) {
          const edge_pair p = gs.eg[order[head + 8]];
          __builtin_prefetch(&gs.off[p.first]);
          __builtin_prefetch(&gs.off[p.second]);
          __builtin_prefetch(&live[p.first]);
          __builtin_prefetch(&live[p.second]);
        }
        if (head + 4 < tail) {
          const edge_pair p = gs.eg[order[head + 4]];
          __builtin_prefetch(&gs.g[gs.off[p.first]]);
          __builtin_prefetch(&gs.g[gs.off[p.second]]);
        }
        const int32_t e = order[head++];
        ++step;
        unpeeled[e >> 6] &= ~(uint64_t{1} << (e & 63));
        const int32_t a = gs.eg[e].first, b = gs.eg[e].second;
        int32_t x = b, y = a;
        if (degree(gs, a) < degree(gs, b)) x = a, y = b;
        hits.clear();
        common_live(gs, live, dead, x, y, hits, rec.data());
        drops.clear();
        for (const endpoint& t : hits) lower(t);
        queue_drops();
      }
    }
  };
  if (threads <= 1) {
    peel(false);
  } else {
#pragma omp parallel num_threads(threads)
    {
      if (omp_get_thread_num() == 0) {
        peel(true);
        crew.close();
      } else {
        crew.serve();
      }
    }
  }

  // Per-vertex peel-order lists, written over the adjacency storage. An
  // edge's support never changes once it is peeled, so its final support is
  // the level it was peeled at.
  std::vector<uint32_t>().swap(live);
  std::vector<uint32_t>().swap(dead);
  std::vector<uint32_t> pos(gs.off.begin(), gs.off.end() - 1);
  gs.inde = std::move(gs.g);
  gs.g.clear();
  for (const int32_t e : order) {
    const int32_t a = gs.eg[e].first, b = gs.eg[e].second, t = rec[e].sup + 2;
    gs.inde[pos[a]++] = endpoint{b, t};
    gs.inde[pos[b]++] = endpoint{a, t};
  }
  // The peel order has served; its storage becomes the trussness table.
#pragma omp parallel for num_threads(threads) schedule(dynamic, 4096)
  for (int64_t e = 0; e < M; ++e) order[e] = rec[e].sup + 2;
  gs.truss = std::move(order);
}

}  // namespace tk

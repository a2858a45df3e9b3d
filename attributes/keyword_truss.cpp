#include "attributes/keyword_truss.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace tk {

namespace {

using Nb = KeywordTrussWork::Nb;
using Rec = KeywordTrussWork::Rec;
using Hit = KeywordTrussWork::Hit;

// Support buckets as doubly linked lists in filing order: an edge whose
// support drops is unlinked and appended to the lower bucket. The edges acted
// on come in exactly the order of append-only buckets whose stale entries are
// skipped, while memory stays fixed however often supports drop.
struct Buckets {
  KeywordTrussWork& w;
  void append(int32_t k, int32_t e) {
    Rec& x = w.rec[e];
    x.next = -1;
    x.prev = w.tail[k];
    if (w.tail[k] >= 0) w.rec[w.tail[k]].next = e; else w.head[k] = e;
    w.tail[k] = e;
  }
  // Lowers the support of e by one and moves it to the end of that bucket.
  void lower(int32_t e) {
    Rec& x = w.rec[e];
    const int32_t k = x.sup;
    if (x.prev >= 0) w.rec[x.prev].next = x.next; else w.head[k] = x.next;
    if (x.next >= 0) w.rec[x.next].prev = x.prev; else w.tail[k] = x.prev;
    x.sup = k - 1;
    append(k - 1, e);
  }
};

// Calls f(entry of a, entry of b) for every neighbour the two sorted lists
// share. A list much shorter than the other is looked up in it instead of
// walking both, which keeps hubs cheap.
template <class F>
void intersect(const Nb* a, const Nb* ae, const Nb* b, const Nb* be, F&& f) {
  auto below = [](const Nb& p, int32_t z) { return p.z < z; };
  const size_t na = static_cast<size_t>(ae - a), nb = static_cast<size_t>(be - b);
  if (na * 16 < nb) {
    for (; a < ae && b < be; ++a) {
      b = std::lower_bound(b, be, a->z, below);
      if (b < be && b->z == a->z) f(*a, *b++);
    }
  } else if (nb * 16 < na) {
    for (; b < be && a < ae; ++b) {
      a = std::lower_bound(a, ae, b->z, below);
      if (a < ae && a->z == b->z) f(*a++, *b);
    }
  } else {
    while (a < ae && b < be) {
      if (a->z < b->z) {
        ++a;
      } else if (b->z < a->z) {
        ++b;
      } else {
        f(*a++, *b++);
      }
    }
  }
}

// Removes the entries of peeled edges from a vertex's list once they are the
// majority, so later intersections stop paying for them; each removal pass
// costs no more than twice the entries it drops.
void drop_peeled(KeywordTrussWork& w, int32_t l) {
  if (2 * (w.len[l] - w.live[l]) <= w.len[l]) return;
  Nb* p = w.nb.data() + w.loff[l];
  uint32_t kept = 0;
  for (uint32_t j = 0; j < w.len[l]; ++j)
    if (!w.del[p[j].le]) p[kept++] = p[j];
  w.len[l] = kept;
}

}  // namespace

void allocate_keyword_truss_work(const GraphStore& gs, KeywordTrussWork& w) {
  w.lid.assign(static_cast<size_t>(gs.n), -1);
}

namespace {

// The preparation of a keyword in stages, each a run of independent items
// (vertices of S or local edges) that may be split anywhere and done in any
// order, with a short step between two stages on one thread. Stage 0 is one
// item: S in first-occurrence order, which numbers everything after it.
struct Preparation {
  static constexpr int kStages = 6;
  const GraphStore& gs;
  const KeywordStore& ks;
  int32_t x;
  KeywordTrussWork& w;
  std::atomic<int32_t> smax{0};

  size_t items(int stage) const {
    if (stage == 0) return 1;
    if (stage == 5) return w.edge.size();
    return w.verts.size();
  }

  void run(int stage, size_t from, size_t to) {
    switch (stage) {
      case 0: return lay_out_vertices();
      case 1: return count(from, to);
      case 2: return fill(from, to);
      case 3: return link_back(from, to);
      case 4: return keep_listed(from, to);
      default: return count_supports(from, to);
    }
  }

  void after(int stage) {
    const size_t s = w.verts.size();
    if (stage == 1) {
      for (size_t i = 0; i < s; ++i) {
        w.loff[i + 1] += w.loff[i];
        w.upoff[i + 1] += w.upoff[i];
      }
      w.edge.resize(w.upoff[s]);
      w.nb.resize(w.loff[s]);
      w.len.resize(s);
      w.live.resize(s);
    } else if (stage == 4) {
      w.rec.resize(w.edge.size());
      w.del.assign(w.edge.size(), 0);
    } else if (stage == 5) {
      w.smax = smax.load(std::memory_order_relaxed);
    }
  }

  void lay_out_vertices() {
    const std::span<const int32_t> nodes = kwnode_of(ks, x);
    int32_t* lid = w.lid.data();
    w.verts.clear();
    w.entry_lid.clear();
    for (int32_t v : nodes) {
      if (lid[v] < 0) {
        lid[v] = static_cast<int32_t>(w.verts.size());
        w.verts.push_back(v);
      }
      w.entry_lid.push_back(lid[v]);
    }
    w.loff.assign(w.verts.size() + 1, 0);
    w.upoff.assign(w.verts.size() + 1, 0);
    smax.store(0, std::memory_order_relaxed);
  }

  // Filing order, which numbers the local edges: by first occurrence in
  // kwnode[x], then by the order of g. A vertex named again would file the
  // same edges behind their first entries, which are always reached first,
  // so repeats add nothing. Each vertex's entries are counted first, so that
  // vertices fill their own ranges, in any order.
  void count(size_t from, size_t to) {
    const int32_t* lid = w.lid.data();
    for (size_t i = from; i < to; ++i) {
      const int32_t u = w.verts[i];
      uint32_t all = 0, upward = 0;
      for (const endpoint& p : adj(gs, u)) {
        if (lid[p.u] < 0) continue;
        ++all;
        upward += u < p.u;
      }
      w.loff[i + 1] = all;
      w.upoff[i + 1] = upward;
    }
  }

  // Per vertex of S, its neighbours in S sorted by id, each with its
  // position in g: triangles are found by intersecting two lists and then
  // visited in the order of a scan of the scan side's list in g. An entry
  // towards a larger neighbour takes its local id in filing order; the entry
  // the other way finds it in the larger neighbour's sorted list. (No table
  // of the whole graph maps edges to local ids, so that keywords can be
  // decomposed side by side.)
  void fill(size_t from, size_t to) {
    const int32_t* lid = w.lid.data();
    Nb* nb = w.nb.data();
    for (size_t i = from; i < to; ++i) {
      const int32_t u = w.verts[i];
      Nb* q = nb + w.loff[i];
      int32_t le = static_cast<int32_t>(w.upoff[i]);
      for (uint32_t j = gs.off[u]; j < gs.off[u + 1]; ++j) {
        const endpoint p = gs.g[j];
        if (lid[p.u] < 0) continue;
        if (u < p.u) w.edge[le] = p.eid;
        *q++ = Nb{p.u, u < p.u ? le++ : -1, j};
      }
      std::sort(nb + w.loff[i], q, [](const Nb& a, const Nb& b) { return a.z < b.z; });
    }
  }

  void link_back(size_t from, size_t to) {
    const int32_t* lid = w.lid.data();
    Nb* nb = w.nb.data();
    for (size_t i = from; i < to; ++i) {
      const int32_t u = w.verts[i];
      for (uint32_t j = w.loff[i]; j < w.loff[i + 1]; ++j) {
        if (nb[j].z < u) continue;  // filled from the other side
        const int32_t l = lid[nb[j].z];
        Nb* back = std::lower_bound(nb + w.loff[l], nb + w.loff[l + 1], Nb{u, 0, 0},
                                    [](const Nb& a, const Nb& b) { return a.z < b.z; });
        if (back < nb + w.loff[l + 1] && back->z == u) back->le = nb[j].le;
      }
    }
  }

  // A structure index cut short lists some edges at one end only: an entry
  // that its smaller end does not list names no local edge and is left out.
  void keep_listed(size_t from, size_t to) {
    Nb* nb = w.nb.data();
    for (size_t i = from; i < to; ++i) {
      uint32_t kept = w.loff[i];
      for (uint32_t j = w.loff[i]; j < w.loff[i + 1]; ++j)
        if (nb[j].le >= 0) nb[kept++] = nb[j];
      w.len[i] = w.live[i] = kept - w.loff[i];
    }
  }

  // Supports: each edge intersects its endpoints' lists, independently of
  // the others.
  void count_supports(size_t from, size_t to) {
    const int32_t* lid = w.lid.data();
    const Nb* nb = w.nb.data();
    int32_t most = 0;
    for (size_t le = from; le < to; ++le) {
      const edge_pair ends = gs.eg[w.edge[le]];
      const int32_t la = lid[ends.first], lb = lid[ends.second];
      int32_t c = 0;
      intersect(nb + w.loff[la], nb + w.loff[la] + w.len[la], nb + w.loff[lb], nb + w.loff[lb] + w.len[lb],
                [&](const Nb&, const Nb&) { ++c; });
      w.rec[le].sup = c;
      most = std::max(most, c);
    }
    for (int32_t seen = smax.load(std::memory_order_relaxed);
         most > seen && !smax.compare_exchange_weak(seen, most, std::memory_order_relaxed);) {
    }
  }
};

// Lending a hand: a thread on a keyword of its own takes the pieces other
// peels offer every so many edges, so that a large peel is not left to
// find its triangles alone while the others are busy.
constexpr uint32_t kLendEvery = 32;

void lend_a_hand(PeelCrew* lend) {
  if (lend)
    while (lend->help()) {
    }
}

// Items per share: vertices, then edges, whose supports cost more each.
size_t share_of(int stage, uint32_t vertex_share, uint32_t edge_share) {
  return stage == 0 ? 1 : stage == 5 ? edge_share : vertex_share;
}

void prepare_in_stages(const GraphStore& gs, const KeywordStore& ks, int32_t x, KeywordTrussWork& w, int threads,
                       PeelCrew* lend) {
  Preparation p{gs, ks, x, w};
  for (int stage = 0; stage < Preparation::kStages; ++stage) {
    const size_t n = p.items(stage);
    if (lend) {
      const size_t share = share_of(stage, 64 * kLendEvery, 4 * kLendEvery);
      for (size_t from = 0; from < n; from += share) {
        p.run(stage, from, std::min(n, from + share));
        lend_a_hand(lend);
      }
    } else if (threads <= 1) {
      p.run(stage, 0, n);
    } else {
      const size_t share = share_of(stage, 256, 1024);
      const int64_t shares = static_cast<int64_t>((n + share - 1) / share);
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1)
      for (int64_t c = 0; c < shares; ++c)
        p.run(stage, static_cast<size_t>(c) * share, std::min(n, static_cast<size_t>(c + 1) * share));
    }
    p.after(stage);
  }
}

}  // namespace

void prepare_keyword_truss(const GraphStore& gs, const KeywordStore& ks, int32_t x, KeywordTrussWork& w,
                           int threads) {
  prepare_in_stages(gs, ks, x, w, threads, nullptr);
}

void prepare_keyword_truss_lending(const GraphStore& gs, const KeywordStore& ks, int32_t x, KeywordTrussWork& w,
                                   PeelCrew& crew) {
  prepare_in_stages(gs, ks, x, w, 1, &crew);
}

struct SharedPreparation::Stages : Preparation {};

SharedPreparation::SharedPreparation(const GraphStore& gs, const KeywordStore& ks, int32_t x, KeywordTrussWork& w,
                                     uint32_t vertex_share, uint32_t edge_share)
    : stages_(new Stages{{gs, ks, x, w}}),
      vertex_share_(std::max<uint32_t>(vertex_share, 1)),
      edge_share_(std::max<uint32_t>(edge_share, 1)) {
  shares_[0] = 1;
}

SharedPreparation::~SharedPreparation() = default;

bool SharedPreparation::finished() const { return (state_.load(std::memory_order_acquire) >> 32) >= kStages; }

SharedPreparation::Outcome SharedPreparation::help() {
  uint64_t v = state_.load(std::memory_order_acquire);
  int stage;
  uint32_t c;
  for (;;) {
    stage = static_cast<int>(v >> 32);
    c = static_cast<uint32_t>(v & 0xffffffffu);
    if (stage >= kStages || c >= shares_[stage]) return kNothing;
    // The stage and the share come in one word: a share taken is always one
    // of the stage current when it was taken.
    if (state_.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel, std::memory_order_acquire)) break;
  }
  const size_t n = stages_->items(stage), share = share_of(stage, vertex_share_, edge_share_);
  stages_->run(stage, size_t{c} * share, std::min(n, (size_t{c} + 1) * share));
  if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 < shares_[stage]) return kTook;
  // The stage's last share: the step before the next stage, and any stage
  // with nothing to share, here.
  done_.store(0, std::memory_order_relaxed);
  for (;;) {
    stages_->after(stage);
    if (++stage == kStages) break;
    const size_t items = stages_->items(stage), step = share_of(stage, vertex_share_, edge_share_);
    shares_[stage] = static_cast<uint32_t>((items + step - 1) / step);
    if (shares_[stage] > 0) break;
  }
  state_.store(static_cast<uint64_t>(stage) << 32, std::memory_order_release);
  return stage == kStages ? kFinished : kTook;
}

namespace {
// The edges wait in buckets by support, in edge order within a bucket (the
// order the peel must keep), and every vertex's upward list starts empty.
void lay_out_peel(KeywordTrussWork& w, Buckets& L) {
  w.head.assign(static_cast<size_t>(w.smax) + 1, -1);
  w.tail.assign(static_cast<size_t>(w.smax) + 1, -1);
  for (size_t le = 0; le < w.edge.size(); ++le) L.append(w.rec[le].sup, static_cast<int32_t>(le));
  w.up.resize(w.upoff[w.verts.size()]);
  w.upfill.assign(w.upoff.begin(), w.upoff.end() - 1);
}
}  // namespace

namespace {
void plain_peel(const GraphStore& gs, KeywordTrussWork& w, PeelCrew* lend) {
  int32_t* lid = w.lid.data();
  const int32_t smax = w.smax;
  Nb* nb = w.nb.data();
  auto list = [&](int32_t l) { return std::pair<const Nb*, const Nb*>(nb + w.loff[l], nb + w.loff[l] + w.len[l]); };
  Buckets L{w};
  lay_out_peel(w, L);
  uint8_t* del = w.del.data();
  Rec* rec = w.rec.data();
  for (int32_t k = 0; k <= smax; ++k) {
    // Edges lowered to k are appended behind the cursor and reached in this
    // same scan; nothing ahead of the cursor moves, since only supports above
    // k are lowered.
    uint32_t steps = 0;
    for (int32_t le = w.head[k]; le >= 0; le = rec[le].next) {
      if (lend && ++steps % kLendEvery == 0) lend_a_hand(lend);
      const int32_t t = k + 2;
      del[le] = 1;
      const int32_t a = gs.eg[w.edge[le]].first, b = gs.eg[w.edge[le]].second;
      w.up[w.upfill[lid[a]]++] = endpoint{b, t};
      --w.live[lid[a]];
      --w.live[lid[b]];
      // The scan side is the endpoint with the shorter list of the whole
      // graph, the larger id on a tie.
      int32_t x1 = b, y1 = a;
      if (degree(gs, a) < degree(gs, b)) x1 = a, y1 = b;
      const int32_t lx = lid[x1], ly = lid[y1];
      drop_peeled(w, lx);
      drop_peeled(w, ly);
      auto [p, pe] = list(lx);
      auto [q, qe] = list(ly);
      w.hits.clear();
      intersect(p, pe, q, qe, [&](const Nb& in_x, const Nb& in_y) {
        if (!del[in_x.le] && !del[in_y.le]) w.hits.push_back(Hit{in_x.le, in_y.le, in_x.gpos});
      });
      if (w.hits.size() > 1)
        std::sort(w.hits.begin(), w.hits.end(), [](const Hit& u, const Hit& v) { return u.gpos < v.gpos; });
      for (const Hit& h : w.hits) {
        // The edge at y1 before the edge at x1: this fixes the order within
        // the lower buckets and so the peel order.
        if (rec[h.e2].sup > k) L.lower(h.e2);
        if (rec[h.e1].sup > k) L.lower(h.e1);
      }
    }
  }

  for (int32_t v : w.verts) lid[v] = -1;
}
}  // namespace

void peel_keyword_truss(const GraphStore& gs, KeywordTrussWork& w) { plain_peel(gs, w, nullptr); }

void peel_keyword_truss_lending(const GraphStore& gs, KeywordTrussWork& w, PeelCrew& crew) {
  plain_peel(gs, w, &crew);
}

// The triangles of a stretch of edges: per piece of the stretch, the
// triangles of its edges one edge after another, each edge's in the order of
// g at the scan side, as the plain peel finds them, less those with an edge
// peeled already. The peel may mark edges meanwhile, so the marks are read
// as they come: a triangle left in with an edge marked since is left out by
// the peel at its turn, and marks are never taken back.
//
// The stretch's word holds its offer: (round, pieces, next piece, helpers
// at work). A helper takes a piece and counts itself in with one exchange,
// which fails once the round has changed, so a piece is always one of the
// round it was taken in; the peel lays the stretch out again only when no
// helper is at work on it. A piece's helper finds its triangles into its
// own lists; a piece whose helper is slow to come back (descheduled, on a
// busy machine) is found again by the peel into lists of its own, and the
// helper's are left unread.
struct PeelCrew::Stretch {
  // Helpers at work: at most the threads a program runs (4096) less the peel's own.
  static constexpr int kWorkBits = 12, kPieceBits = 14, kRoundShift = kWorkBits + 2 * kPieceBits;
  static constexpr uint64_t kWork = (uint64_t{1} << kWorkBits) - 1, kPieceMask = (uint64_t{1} << kPieceBits) - 1;
  static constexpr uint32_t kMaxPieces = static_cast<uint32_t>(kPieceMask);
  static uint32_t next_of(uint64_t v) { return static_cast<uint32_t>((v >> kWorkBits) & kPieceMask); }
  static uint32_t pieces_of(uint64_t v) { return static_cast<uint32_t>((v >> (kWorkBits + kPieceBits)) & kPieceMask); }
  static uint64_t round_of(uint64_t v) { return v >> kRoundShift; }

  enum : uint8_t { kFree, kHelping, kHelped, kTakenBack };
  struct Ends {
    int32_t la, lb;  // the edge's smaller and larger end in S
    int32_t b;       // the larger end's vertex id
    uint32_t end;    // where its triangles end in hits
  };
  struct Found {
    std::vector<Hit> hits;
    std::vector<Ends> edge;  // per edge of the piece
  };

  std::atomic<uint64_t> word{0};
  const GraphStore* gs = nullptr;
  const KeywordTrussWork* w = nullptr;
  std::vector<int32_t> edges;  // the stretch's edges in peel order
  uint32_t piece = 1, pieces = 0;
  std::unique_ptr<std::atomic<uint8_t>[]> state;  // per piece
  uint32_t room = 0;                              // entries of state
  std::vector<Found> theirs, mine;                // per piece: its helper's, and the peel's own
  std::vector<const Found*> ready;                // per piece, the lists the peel acts on

  void find(uint32_t c, Found& out) const {
    out.hits.clear();
    out.edge.clear();
    const uint8_t* del = w->del.data();
    const Nb* nb = w->nb.data();
    const int32_t* lid = w->lid.data();
    const size_t last = std::min<size_t>(edges.size(), size_t{c + 1} * piece);
    for (size_t i = size_t{c} * piece; i < last; ++i) {
      const int32_t a = gs->eg[w->edge[edges[i]]].first, b = gs->eg[w->edge[edges[i]]].second;
      // The scan side is the endpoint with the shorter list of the whole
      // graph, the larger id on a tie.
      const int32_t lx = degree(*gs, a) < degree(*gs, b) ? lid[a] : lid[b];
      const int32_t ly = lx == lid[a] ? lid[b] : lid[a];
      const size_t from = out.hits.size();
      const Nb *p = nb + w->loff[lx], *pe = p + w->len[lx], *q = nb + w->loff[ly], *qe = q + w->len[ly];
      intersect(p, pe, q, qe, [&](const Nb& in_x, const Nb& in_y) {
        if (!__atomic_load_n(&del[in_x.le], __ATOMIC_RELAXED) && !__atomic_load_n(&del[in_y.le], __ATOMIC_RELAXED))
          out.hits.push_back(Hit{in_x.le, in_y.le, in_x.gpos});
      });
      if (out.hits.size() - from > 1)
        std::sort(out.hits.begin() + static_cast<ptrdiff_t>(from), out.hits.end(),
                  [](const Hit& u, const Hit& v) { return u.gpos < v.gpos; });
      out.edge.push_back(Ends{lid[a], lid[b], b, static_cast<uint32_t>(out.hits.size())});
    }
  }

  bool idle() const { return (word.load(std::memory_order_acquire) & kWork) == 0; }

  // Sized for the edges gathered, with no helper at work on it.
  void lay_out(const GraphStore& g, const KeywordTrussWork& work, uint32_t piece_edges) {
    gs = &g;
    w = &work;
    piece = piece_edges;
    pieces = static_cast<uint32_t>((edges.size() + piece - 1) / piece);
    if (room < pieces) {
      state.reset(new std::atomic<uint8_t>[pieces]);
      room = pieces;
    }
    for (uint32_t c = 0; c < pieces; ++c) state[c].store(kFree, std::memory_order_relaxed);
    if (theirs.size() < pieces) {
      theirs.resize(pieces);
      mine.resize(pieces);
    }
    ready.assign(pieces, nullptr);
  }

  // A helper's turn: one piece, unless none is left in this round.
  bool help() {
    uint64_t v = word.load(std::memory_order_acquire);
    while (next_of(v) < pieces_of(v))
      if (word.compare_exchange_weak(v, v + (uint64_t{1} << kWorkBits) + 1, std::memory_order_acq_rel,
                                     std::memory_order_acquire)) {
        const uint32_t c = next_of(v);
        uint8_t free = kFree;
        if (state[c].compare_exchange_strong(free, kHelping, std::memory_order_acq_rel)) {
          find(c, theirs[c]);
          uint8_t helping = kHelping;
          state[c].compare_exchange_strong(helping, kHelped, std::memory_order_acq_rel);
        }
        word.fetch_sub(1, std::memory_order_release);
        return true;
      }
    return false;
  }
};

PeelCrew::PeelCrew(int desks, uint32_t stretch, uint32_t piece, uint32_t least, uint32_t patience)
    : stretch_edges(std::max<uint32_t>(stretch, 1)),
      // A stretch's pieces are counted in its word.
      piece_edges(std::max({piece, uint32_t{1}, (stretch_edges + Stretch::kMaxPieces - 1) / Stretch::kMaxPieces})),
      least_edges(std::max<uint32_t>(least, 1)),
      patience_us(patience) {
  for (int i = 0; i < std::max(desks, 1); ++i) desks_.push_back(std::make_unique<Desk>());
}

PeelCrew::~PeelCrew() = default;

bool PeelCrew::help() {
  for (const auto& d : desks_)
    if (Stretch* s = d->current.load(std::memory_order_acquire); s && s->help()) return true;
  return false;
}

bool PeelCrew::offered() const {
  for (const auto& d : desks_) {
    const Stretch* s = d->current.load(std::memory_order_acquire);
    if (!s) continue;
    const uint64_t v = s->word.load(std::memory_order_acquire);
    if (Stretch::next_of(v) < Stretch::pieces_of(v)) return true;
  }
  return false;
}

void PeelCrew::help_while_peels_run() {
  for (;;) {
    if (help()) continue;
    if (peels_.load() == 0) return;
    // While a peel runs, a stretch comes every millisecond or so: a short
    // spin catches most, and a sleeper is woken by the next offer.
    bool seen = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(500);
    for (int i = 0; !seen; ++i) {
      __builtin_ia32_pause();
      seen = offered() || peels_.load() == 0;
      if ((i & 255) == 255 && std::chrono::steady_clock::now() > until) break;
    }
    if (seen) continue;
    std::unique_lock<std::mutex> lock(mu_);
    sleepers_.fetch_add(1);
    cv_.wait_for(lock, std::chrono::milliseconds(2), [&] { return offered() || peels_.load() == 0; });
    sleepers_.fetch_sub(1);
  }
}

void PeelCrew::wake() {
  if (sleepers_.load() > 0) {
    std::lock_guard<std::mutex> lock(mu_);
    cv_.notify_all();
  }
}

PeelCrew::Desk* PeelCrew::open_desk() {
  for (const auto& d : desks_) {
    uint8_t free = 0;
    if (d->taken.compare_exchange_strong(free, 1)) {
      peels_.fetch_add(1);
      return d.get();
    }
  }
  return nullptr;
}

void PeelCrew::close_desk(Desk* d) {
  // The peel's tables go with it: it ends when no helper is still at work.
  d->current.store(nullptr, std::memory_order_release);
  for (const auto& s : d->pool)
    for (int spins = 0; !s->idle(); ++spins)
      if (spins > 64) std::this_thread::yield();
  d->taken.store(0);
  peels_.fetch_sub(1);
  wake();
}

PeelCrew::Stretch* PeelCrew::idle_stretch(Desk* d, const Stretch* busy) {
  for (const auto& s : d->pool)
    if (s.get() != busy && s->idle()) return s.get();
  d->pool.push_back(std::make_unique<Stretch>());
  return d->pool.back().get();
}

void PeelCrew::offer(Desk* d, Stretch* s) {
  const uint64_t round = Stretch::round_of(s->word.load(std::memory_order_relaxed)) + 1;
  s->word.store(round << Stretch::kRoundShift | uint64_t{s->pieces} << (Stretch::kWorkBits + Stretch::kPieceBits),
                std::memory_order_release);
  d->current.store(s, std::memory_order_release);
  wake();
}

void PeelCrew::finish(Stretch* s) {
  // The pieces left, one by one beside the helpers that still come.
  uint64_t v = s->word.load(std::memory_order_acquire);
  while (Stretch::next_of(v) < Stretch::pieces_of(v))
    if (s->word.compare_exchange_weak(v, v + (uint64_t{1} << Stretch::kWorkBits), std::memory_order_acq_rel,
                                      std::memory_order_acquire)) {
      const uint32_t c = Stretch::next_of(v);
      s->state[c].store(Stretch::kTakenBack, std::memory_order_relaxed);
      s->find(c, s->mine[c]);
      s->ready[c] = &s->mine[c];
      v = s->word.load(std::memory_order_acquire);
    }
  // The helpers' pieces are short: a piece not back after a while is found
  // again here rather than waited for.
  for (uint32_t c = 0; c < s->pieces; ++c) {
    if (s->ready[c]) continue;
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(patience_us);
    for (int i = 0; patience_us > 0 && s->state[c].load(std::memory_order_acquire) != Stretch::kHelped; ++i) {
      __builtin_ia32_pause();
      if ((i & 63) == 63 && std::chrono::steady_clock::now() > until) break;
    }
    uint8_t st = s->state[c].load(std::memory_order_acquire);
    while (st != Stretch::kHelped)
      if (s->state[c].compare_exchange_weak(st, Stretch::kTakenBack, std::memory_order_acq_rel)) break;
    if (st == Stretch::kHelped) {
      s->ready[c] = &s->theirs[c];
    } else {
      s->find(c, s->mine[c]);
      s->ready[c] = &s->mine[c];
    }
  }
}

void peel_keyword_truss(const GraphStore& gs, KeywordTrussWork& w, PeelCrew& crew) {
  PeelCrew::Desk* desk = crew.open_desk();
  if (!desk) {
    peel_keyword_truss(gs, w);
    return;
  }
  using Stretch = PeelCrew::Stretch;
  int32_t* lid = w.lid.data();
  const int32_t smax = w.smax;
  Nb* nb = w.nb.data();
  auto list = [&](int32_t l) { return std::pair<const Nb*, const Nb*>(nb + w.loff[l], nb + w.loff[l] + w.len[l]); };
  Buckets L{w};
  lay_out_peel(w, L);
  uint8_t* del = w.del.data();
  Rec* rec = w.rec.data();
  // No helper reads the lists while none is at work on any stretch.
  auto quiet = [&] {
    for (const auto& s : desk->pool)
      if (!s->idle()) return false;
    return true;
  };
  // The run of the bucket from `le`, up to a stretch of it.
  auto gather = [&](Stretch& st, int32_t le) {
    st.edges.clear();
    for (int32_t e = le; e >= 0 && st.edges.size() < crew.stretch_edges; e = rec[e].next) st.edges.push_back(e);
  };
  // Lists are compacted while no one reads them: those that passed half
  // peeled entries since. Compaction saves time only, so with a helper
  // still at work it waits for a later stretch.
  std::vector<int32_t> crowded;
  auto compact = [&] {
    if (crowded.empty() || !quiet()) return;
    for (const int32_t l : crowded) drop_peeled(w, l);
    crowded.clear();
  };
  Stretch* cur = nullptr;
  bool ahead = false;  // cur is offered already
  for (int32_t k = 0; k <= smax; ++k) {
    // Edges lowered to k are appended behind the cursor; the run from the
    // cursor to the bucket's tail holds still (only supports above k are
    // lowered), so stretches of it can be looked at before they are peeled.
    int32_t le = w.head[k];
    while (le >= 0) {
      if (!ahead) {
        cur = crew.idle_stretch(desk, nullptr);
        gather(*cur, le);
        if (cur->edges.size() < crew.least_edges) {
          // A short run: the plain steps, the lists compacted only when no
          // helper is at work.
          const bool still = quiet();
          for (const int32_t e : cur->edges) {
            __atomic_store_n(&del[e], uint8_t{1}, __ATOMIC_RELAXED);
            const int32_t a = gs.eg[w.edge[e]].first, b = gs.eg[w.edge[e]].second;
            w.up[w.upfill[lid[a]]++] = endpoint{b, k + 2};
            --w.live[lid[a]];
            --w.live[lid[b]];
            // The scan side is the endpoint with the shorter list of the
            // whole graph, the larger id on a tie.
            const int32_t lx = degree(gs, a) < degree(gs, b) ? lid[a] : lid[b];
            const int32_t ly = lx == lid[a] ? lid[b] : lid[a];
            if (still) {
              drop_peeled(w, lx);
              drop_peeled(w, ly);
            }
            auto [p, pe] = list(lx);
            auto [q, qe] = list(ly);
            w.hits.clear();
            intersect(p, pe, q, qe, [&](const Nb& in_x, const Nb& in_y) {
              if (!del[in_x.le] && !del[in_y.le]) w.hits.push_back(Hit{in_x.le, in_y.le, in_x.gpos});
            });
            if (w.hits.size() > 1)
              std::sort(w.hits.begin(), w.hits.end(), [](const Hit& u, const Hit& v) { return u.gpos < v.gpos; });
            for (const Hit& h : w.hits) {
              if (rec[h.e2].sup > k) L.lower(h.e2);
              if (rec[h.e1].sup > k) L.lower(h.e1);
            }
          }
          le = rec[cur->edges.back()].next;
          continue;
        }
        compact();
        cur->lay_out(gs, w, crew.piece_edges);
        crew.offer(desk, cur);
      }
      crew.finish(cur);
      // When the run goes on past this stretch, the next one is found while
      // this one is peeled, its finders reading the peeled marks as this
      // peel sets them.
      const int32_t after = rec[cur->edges.back()].next;
      Stretch* next = nullptr;
      if (after >= 0 && cur->edges.size() == crew.stretch_edges) {
        next = crew.idle_stretch(desk, cur);
        gather(*next, after);
        if (next->edges.size() >= crew.least_edges) {
          compact();
          next->lay_out(gs, w, crew.piece_edges);
          crew.offer(desk, next);
        } else {
          next = nullptr;
        }
      }
      for (uint32_t c = 0; c < cur->pieces; ++c) {
        const Stretch::Found& f = *cur->ready[c];
        const Hit* h = f.hits.data();
        const uint32_t nh = static_cast<uint32_t>(f.hits.size());
        const size_t first = size_t{c} * cur->piece, stop = std::min(cur->edges.size(), first + cur->piece);
        uint32_t j = 0;
        for (size_t i = first; i < stop; ++i) {
          const Stretch::Ends& e = f.edge[i - first];
          __atomic_store_n(&del[cur->edges[i]], uint8_t{1}, __ATOMIC_RELAXED);
          w.up[w.upfill[e.la]++] = endpoint{e.b, k + 2};
          for (const int32_t l : {e.la, e.lb}) {
            const uint32_t dead = w.len[l] - --w.live[l];
            if (2 * dead > w.len[l] && 2 * (dead - 1) <= w.len[l]) crowded.push_back(l);
          }
          // Triangles with an edge peeled since they were found are gone;
          // the order of the rest is the plain peel's.
          for (const uint32_t end = e.end; j < end; ++j) {
            if (j + 16 < nh) {
              __builtin_prefetch(&rec[h[j + 16].e1]);
              __builtin_prefetch(&rec[h[j + 16].e2]);
            }
            if (del[h[j].e1] || del[h[j].e2]) continue;
            if (rec[h[j].e2].sup > k) L.lower(h[j].e2);
            if (rec[h[j].e1].sup > k) L.lower(h[j].e1);
          }
        }
      }
      // Without a stretch ahead, the run may have grown behind this one.
      ahead = next != nullptr;
      le = ahead ? after : rec[cur->edges.back()].next;
      if (ahead) cur = next;
    }
  }
  crew.close_desk(desk);
  for (int32_t v : w.verts) lid[v] = -1;
}

void keyword_truss_decompostion(const GraphStore& gs, const KeywordStore& ks, int32_t x, KeywordTrussWork& w) {
  prepare_keyword_truss(gs, ks, x, w, 1);
  peel_keyword_truss(gs, w);
}

}  // namespace tk

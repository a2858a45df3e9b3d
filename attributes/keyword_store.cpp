#include "attributes/keyword_store.hpp"

#include <algorithm>
#include <climits>

#include "graph/image_file.hpp"
#include "graph/large_pages.hpp"

namespace tk {

namespace {
constexpr const char* kRecordRule = ": a record \"v c k1 .. kc\" is one line";

// The writer's layout: "R" alone on the first line, then R lines
// "v c k1 .. kc" with single spaces, to the last byte; false at the first
// byte that is not so (or at anything the plain way refuses), and the plain
// way then reads the file.
bool records_fast(std::string_view text, const GraphStore& gs, int32_t limit, std::vector<endpoint>& rec,
                  int32_t& kwn) {
  LayoutScan sc(text, 0);
  int32_t R;
  if (!sc.uint_then('\n', R)) return false;
  for (int32_t r = 0; r < R; ++r) {
    int32_t v, c, x;
    char sep;
    if (!sc.uint_then(' ', v) || v >= gs.n || !sc.uint_sep(c, sep)) return false;
    if (c == 0 ? sep != '\n' : sep != ' ') return false;
    for (int32_t j = 0; j < c; ++j) {
      if (!sc.uint_then(j + 1 == c ? '\n' : ' ', x) || x > limit) return false;
      rec.push_back(endpoint{v, x});
      if (x > kwn) kwn = x;
    }
  }
  return sc.done() && rec.size() <= UINT32_MAX;
}

// The writer's layout as the generators and the converters write it, each
// vertex's record once and the vertices ascending: every record's keywords
// go into kw where they belong, counted per keyword, and kwnode is then
// dealt out from kw in file order; false where the text is otherwise, and
// the general way then reads it. The lists of kw are sorted last.
bool keywords_in_order(std::string_view text, const GraphStore& gs, int32_t limit, KeywordStore& ks) {
  LayoutScan sc(text, 0);
  int32_t R;
  if (!sc.uint_then('\n', R)) return false;
  const size_t nv = static_cast<size_t>(gs.n) + 1;
  assign_large(ks.kw_off, nv + 1, 0u);
  ks.kw.clear();
  reserve_large(ks.kw, text.size() / 2);  // an id and its separator take two bytes at least
  std::vector<uint32_t> count;     // per keyword id, grown as ids appear
  int32_t kwn = 0;
  int64_t last = -1;
  for (int32_t r = 0; r < R; ++r) {
    int32_t v, c, x;
    char sep;
    if (!sc.uint_then(' ', v) || v <= last || v >= gs.n || !sc.uint_sep(c, sep)) return false;
    if (c == 0 ? sep != '\n' : sep != ' ') return false;
    for (int64_t w = last + 1; w <= v; ++w) ks.kw_off[w] = static_cast<uint32_t>(ks.kw.size());
    last = v;
    for (int32_t j = 0; j < c; ++j) {
      if (!sc.uint_then(j + 1 == c ? '\n' : ' ', x) || x > limit) return false;
      ks.kw.push_back(x);
      if (static_cast<size_t>(x) >= count.size()) count.resize(std::max<size_t>(static_cast<size_t>(x) + 1, 2 * count.size()));
      ++count[x];
      if (x > kwn) kwn = x;
    }
    if (ks.kw.size() > UINT32_MAX) return false;
  }
  if (!sc.done()) return false;
  for (size_t w = static_cast<size_t>(last + 1); w <= nv; ++w) ks.kw_off[w] = static_cast<uint32_t>(ks.kw.size());
  ks.kwn = kwn;
  const size_t lists = static_cast<size_t>(kwn) + 1;
  count.resize(lists);
  assign_large(ks.kwnode_off, lists + 1, 0u);
  for (size_t x = 0; x < lists; ++x) ks.kwnode_off[x + 1] = ks.kwnode_off[x] + count[x];
  resize_large(ks.kwnode, ks.kw.size());
  std::vector<uint32_t>& pos = count;
  std::copy(ks.kwnode_off.begin(), ks.kwnode_off.end() - 1, pos.begin());
  // The vertices land all over kwnode: each one's place is fetched a few
  // entries ahead, so that the misses overlap.
  constexpr size_t kAhead = 16;
  const size_t K = ks.kw.size();
  for (size_t v = 0; v + 1 < nv; ++v)
    for (uint32_t i = ks.kw_off[v]; i < ks.kw_off[v + 1]; ++i) {
      if (i + kAhead < K) __builtin_prefetch(&ks.kwnode[pos[ks.kw[i + kAhead]]], 1);
      ks.kwnode[pos[ks.kw[i]]++] = static_cast<int32_t>(v);
    }
  // The writers list each vertex's keywords ascending already.
  for (size_t v = 0; v + 1 < nv; ++v) {
    auto first = ks.kw.begin() + ks.kw_off[v], last = ks.kw.begin() + ks.kw_off[v + 1];
    if (!std::is_sorted(first, last)) std::sort(first, last);
  }
  return true;
}

}  // namespace

Status Readin_keyword(const std::string& path, const GraphStore& gs, int32_t limit, KeywordStore& ks,
                      KeywordsFound& found) {
  found = KeywordsFound{};
  FileBytes text;
  Status st = load_text(path, "a keyword file", text);
  if (!st.ok()) return st;
  return Readin_keyword_text(text.view(), path, gs, limit, ks, found);
}

Status Readin_keyword(const std::string& path, const GraphStore& gs, int32_t limit, KeywordStore& ks) {
  KeywordsFound found;
  return Readin_keyword(path, gs, limit, ks, found);
}

Status Readin_keyword_text(std::string_view text, const std::string& name, const GraphStore& gs, int32_t limit,
                           KeywordStore& ks) {
  KeywordsFound found;
  return Readin_keyword_text(text, name, gs, limit, ks, found);
}

Status Readin_keyword_text(std::string_view text, const std::string& name, const GraphStore& gs, int32_t limit,
                           KeywordStore& ks, KeywordsFound& found) {
  found = KeywordsFound{};
  found.read = true;
  ks = KeywordStore{};

  if (keywords_in_order(text, gs, limit, ks)) return {};
  ks = KeywordStore{};

  // The records as (vertex, keyword) in file order; both tables are then
  // built from them by counting sort, so no list ever grows in place.
  std::vector<endpoint> rec;
  rec.reserve(text.size() / 4);
  if (!records_fast(text, gs, limit, rec, ks.kwn)) {
    rec.clear();
    ks.kwn = KeywordStore{}.kwn;
    IntReader rd(text, name);
    rd.set_comments(true);
    Status st;
    int64_t R, v, c, x;
    if (rd.next_in(R, 0, INT32_MAX, "record count", st, false) != IntReader::kInt) return st;
    if (const size_t more = rd.fields_left_on_line(); more > 0)
      return Status::fail(rd.where() + std::to_string(1 + more) + " fields: the first line holds the record count R alone");
    const std::string of_r = " of R = " + std::to_string(R) + " records";
    for (int64_t r = 0; r < R; ++r) {
      const IntReader::Result first = rd.next_in(v, 0, static_cast<int64_t>(gs.n) - 1, "vertex id", st, true);
      if (first == IntReader::kBad) return st;
      if (first == IntReader::kEnd)
        return Status::fail(name + ":" + std::to_string(rd.line()) + ": file ends where vertex id was expected, after " +
                            std::to_string(r) + of_r);
      // The rest of the record is on the vertex's line: a count that
      // disagrees with its ids would otherwise shift every later record.
      if (rd.next_on_line_in(c, 0, INT32_MAX, "keyword count", st, false) != IntReader::kInt) return st;
      for (int64_t j = 0; j < c; ++j) {
        const IntReader::Result got = rd.next_on_line(x);
        if (got == IntReader::kBad)
          return Status::fail(rd.where() + "keyword id expected, found '" + rd.bad_token() + "'");
        if (got == IntReader::kEnd)
          return Status::fail(rd.name() + ":" + std::to_string(rd.line()) +
                              (rd.at_end() ? ": file ends where keyword id " : ": line ends where keyword id ") +
                              std::to_string(j + 1) + " of " + std::to_string(c) + " was expected" + kRecordRule);
        if (x < 0 || x > limit) {
          found.out_of_bound = true;
          return Status::fail(rd.where() + "keyword id " + std::to_string(x) + " is out of range 0.." +
                              std::to_string(limit));
        }
        if (rec.size() == UINT32_MAX) return Status::fail(rd.where() + "too many keyword entries");
        rec.push_back(endpoint{static_cast<int32_t>(v), static_cast<int32_t>(x)});
        if (x > ks.kwn) ks.kwn = static_cast<int32_t>(x);
      }
      if (const size_t more = rd.fields_left_on_line(); more > 0)
        return Status::fail(rd.name() + ":" + std::to_string(rd.line()) + ": " + std::to_string(c + more) +
                            " keyword ids on the line, but its count c is " + std::to_string(c) + kRecordRule);
    }
    if (rd.more()) return Status::fail(name + ":" + std::to_string(rd.line()) + ": more records than R = " +
                                       std::to_string(R));
  }

  // kwnode: stable by keyword, so each list keeps file order.
  const size_t lists = static_cast<size_t>(ks.kwn) + 1;
  ks.kwnode_off.assign(lists + 1, 0);
  for (const endpoint& p : rec) ++ks.kwnode_off[p.eid + 1];
  for (size_t x = 0; x < lists; ++x) ks.kwnode_off[x + 1] += ks.kwnode_off[x];
  ks.kwnode.resize(rec.size());
  {
    std::vector<uint32_t> pos(ks.kwnode_off.begin(), ks.kwnode_off.end() - 1);
    for (const endpoint& p : rec) ks.kwnode[pos[p.eid]++] = p.u;
  }
  std::vector<endpoint>().swap(rec);

  // kw: walking the keywords in increasing order leaves every vertex's list
  // sorted ascending without a sort.
  const size_t nv = static_cast<size_t>(gs.n) + 1;
  ks.kw_off.assign(nv + 1, 0);
  for (int32_t v : ks.kwnode) ++ks.kw_off[v + 1];
  for (size_t v = 0; v < nv; ++v) ks.kw_off[v + 1] += ks.kw_off[v];
  ks.kw.resize(ks.kwnode.size());
  {
    std::vector<uint32_t> pos(ks.kw_off.begin(), ks.kw_off.end() - 1);
    for (size_t x = 0; x < lists; ++x)
      for (uint32_t i = ks.kwnode_off[x]; i < ks.kwnode_off[x + 1]; ++i)
        ks.kw[pos[ks.kwnode[i]]++] = static_cast<int32_t>(x);
  }
  return {};
}

}  // namespace tk

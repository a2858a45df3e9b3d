#include "attributes/keyword_store.hpp"

#include <climits>

namespace tk {

Status Readin_keyword(const std::string& path, const GraphStore& gs, int32_t limit, KeywordStore& ks,
                      KeywordsFound& found) {
  found = KeywordsFound{};
  std::string text;
  Status st = read_file(path, text);
  if (!st.ok()) return st;
  return Readin_keyword_text(text, path, gs, limit, ks, found);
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

  // The records as (vertex, keyword) in file order; both tables are then
  // built from them by counting sort, so no list ever grows in place.
  std::vector<endpoint> rec;
  rec.reserve(text.size() / 4);
  {
    IntReader rd(text, name);
    Status st;
    int64_t R, v, c, x;
    if (rd.next_in(R, 0, INT32_MAX, "record count", st, false) != IntReader::kInt) return st;
    for (int64_t r = 0; r < R; ++r) {
      if (rd.next_in(v, 0, static_cast<int64_t>(gs.n) - 1, "vertex id", st, false) != IntReader::kInt) return st;
      if (rd.next_in(c, 0, INT32_MAX, "keyword count", st, false) != IntReader::kInt) return st;
      for (int64_t j = 0; j < c; ++j) {
        if (rd.next_in(x, INT64_MIN, INT64_MAX, "keyword id", st, false) != IntReader::kInt) return st;
        if (x < 0 || x > limit) {
          found.out_of_bound = true;
          return Status::fail(rd.where() + "keyword id " + std::to_string(x) + " is out of range 0.." +
                              std::to_string(limit));
        }
        if (rec.size() == UINT32_MAX) return Status::fail(rd.where() + "too many keyword entries");
        rec.push_back(endpoint{static_cast<int32_t>(v), static_cast<int32_t>(x)});
        if (x > ks.kwn) ks.kwn = static_cast<int32_t>(x);
      }
    }
  }

  // kwnode: stable by keyword, so each list keeps file order.
  const size_t lists = static_cast<size_t>(limit) + 1;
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

#include "query/query_file.hpp"

#include <algorithm>
#include <climits>

#include "graph/image_file.hpp"

namespace tk {

namespace {

// Ids are kept as 32-bit ints; a value beyond that range is saturated, which
// keeps it outside every id range so the query is still answered as a failed
// seed rather than refused.
int32_t saturate(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

enum class Got { kQuery, kNoMore, kRefused };

// Reads query number i: "qn kwn", then qn vertex ids and kwn keyword ids.
Got read_one(IntReader& rd, int64_t i, std::vector<int32_t>& vertices, std::vector<int32_t>& keywords, Status& st) {
  // Built only for a message: a query costs no string otherwise.
  auto query = [i] { return "query " + std::to_string(i) + ": "; };
  auto ends = [&](const std::string& what) {
    st = Status::fail(rd.name() + ":" + std::to_string(rd.line()) + ": " + query() + "file ends where " + what +
                      " was expected");
    return Got::kRefused;
  };
  auto bad = [&](const std::string& what) {
    st = Status::fail(rd.where() + query() + what + " expected, found '" + rd.bad_token() + "'");
    return Got::kRefused;
  };
  static const char* kCountName[2] = {"number of query vertices", "number of query keywords"};
  static const char* kIdName[2] = {"vertex id", "keyword id"};
  int64_t count[2];
  for (int c = 0; c < 2; ++c) {
    IntReader::Result r = rd.next(count[c]);
    if (r == IntReader::kEnd && c == 0) return Got::kNoMore;
    if (r == IntReader::kEnd) return ends(kCountName[c]);
    if (r == IntReader::kBad) return bad(kCountName[c]);
    if (count[c] < 0) {
      st = Status::fail(rd.where() + query() + kCountName[c] + " " + std::to_string(count[c]) + " is negative");
      return Got::kRefused;
    }
  }
  std::vector<int32_t>* out[2] = {&vertices, &keywords};
  for (int c = 0; c < 2; ++c) {
    // Each id takes two bytes at least: a count beyond what is left of the
    // file is not reserved for.
    out[c]->reserve(static_cast<size_t>(std::min<int64_t>(count[c], static_cast<int64_t>(rd.left() / 2 + 1))));
    for (int64_t j = 0; j < count[c]; ++j) {
      int64_t v;
      IntReader::Result r = rd.next(v);
      if (r != IntReader::kInt) {
        const std::string what =
            std::string(kIdName[c]) + " " + std::to_string(j + 1) + " of " + std::to_string(count[c]);
        return r == IntReader::kEnd ? ends(what) : bad(what);
      }
      out[c]->push_back(saturate(v));
    }
  }
  return Got::kQuery;
}

// The layout gen_queries writes: N alone on the first line, then per query
// "qn kwn" on a line, its vertex ids on the next and its keyword ids on the
// one after (an empty line for none), single spaces, to the last byte; false
// at the first byte that is not so, and the plain way then reads the file.
// The queries go straight onto Q and W, which are cut back to their sizes
// before on false.
bool queries_fast(std::string_view text, QueryLists& Q, QueryLists& W) {
  const size_t q0 = Q.size(), w0 = W.size();
  auto undo = [&] {
    Q.cut(q0);
    W.cut(w0);
    return false;
  };
  LayoutScan sc(text, 0);
  int32_t N;
  if (!sc.uint_then('\n', N)) return false;
  const size_t expected = std::min<size_t>(static_cast<size_t>(N), text.size() / 8 + 1);
  // In this layout every number is followed by a break, so the breaks bound
  // the ids of either kind: room for them is taken once, where a table grown
  // by doubling would copy its ids into fresh pages as it goes. Room that is
  // never written is, for a large table, never given pages.
  const size_t ids = static_cast<size_t>(std::count(text.begin(), text.end(), ' ')) +
                     static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  for (QueryLists* t : {&Q, &W}) {
    t->offsets.reserve(t->offsets.size() + expected);
    t->items.reserve(t->items.size() + ids);
  }
  for (int32_t i = 0; i < N; ++i) {
    int32_t count[2];
    if (!sc.uint_then(' ', count[0]) || !sc.uint_then('\n', count[1])) return undo();
    for (int c = 0; c < 2; ++c) {
      // Each id takes two bytes: a count beyond what is left is not this
      // layout, and nothing is allocated for it.
      if (static_cast<size_t>(count[c]) > sc.left() / 2 + 1) return undo();
      QueryLists& t = c == 0 ? Q : W;
      if (count[c] == 0 && !sc.literal("\n")) return undo();
      for (int32_t j = 0; j < count[c]; ++j) {
        int32_t id;
        if (!sc.uint_then(j + 1 == count[c] ? '\n' : ' ', id)) return undo();
        t.items.push_back(id);
      }
      t.offsets.push_back(t.items.size());
    }
  }
  return sc.done() || undo();
}

void append(QueryLists& to, const QueryLists& read) {
  const size_t base = to.items.size();
  to.items.insert(to.items.end(), read.items.begin(), read.items.end());
  to.offsets.reserve(to.offsets.size() + read.size());
  for (size_t i = 1; i < read.offsets.size(); ++i) to.offsets.push_back(base + read.offsets[i]);
}

}  // namespace

Status Readin_query_text(std::string_view text, const std::string& name, QueryLists& Q, QueryLists& W) {
  // Text in the generator's own layout takes the fast way; anything else (or
  // anything wrong) the plain one, which accepts every layout and tells what
  // is wrong.
  if (queries_fast(text, Q, W)) return {};
  return Readin_query_text_plain(text, name, Q, W);
}

Status Readin_query_text_plain(std::string_view text, const std::string& name, QueryLists& Q, QueryLists& W) {
  IntReader rd(text, name);
  rd.set_comments(true);
  int64_t N = 0;
  switch (rd.next(N)) {
    case IntReader::kEnd:
      return Status::fail(name + ":" + std::to_string(rd.line()) +
                          ": file ends where the number of queries was expected");
    case IntReader::kBad:
      return Status::fail(rd.where() + "number of queries expected, found '" + rd.bad_token() + "'");
    case IntReader::kInt:
      break;
  }
  // Everything is read before anything is appended: a refused file leaves Q
  // and W as they were.
  QueryLists q_read, w_read;
  // Each query takes eight bytes at least ("1 1" and two ids, with breaks).
  const size_t expected = static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(N, 0), text.size() / 8 + 1));
  q_read.offsets.reserve(expected + 1);
  w_read.offsets.reserve(expected + 1);
  for (int64_t i = 1; i <= N; ++i) {
    std::vector<int32_t> vertices, keywords;
    Status st;
    Got got = read_one(rd, i, vertices, keywords, st);
    if (got == Got::kRefused) return st;
    // A count that disagrees with the queries held would answer another
    // set of queries than the file's author meant.
    if (got == Got::kNoMore)
      return Status::fail(name + ":" + std::to_string(rd.line()) + ": query " + std::to_string(i) +
                          ": file ends where number of query vertices was expected, after " + std::to_string(i - 1) +
                          " of N = " + std::to_string(N) + " queries");
    q_read.push_back(vertices);
    w_read.push_back(keywords);
  }
  if (rd.more())
    return Status::fail(name + ":" + std::to_string(rd.line()) + ": more queries than N = " + std::to_string(N));
  append(Q, q_read);
  append(W, w_read);
  return {};
}

Status Readin_query(const std::string& path, QueryLists& Q, QueryLists& W) {
  FileBytes text;
  Status st = load_text(path, "a query file", text);
  if (!st.ok()) return st;
  return Readin_query_text(text.view(), path, Q, W);
}

}  // namespace tk

// renumber: gives the vertices of an edge list dense ids 0..N-1, writes the
// map from new to old ids, and renumbers a keyword file the same way, so
// that a graph whose ids are large or sparse (tables are sized by the
// largest id) can be indexed and queried.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graph/cli.hpp"
#include "graph/same_file.hpp"
#include "graph/textio.hpp"

namespace {

// Gives the vertices of an edge list, and of a keyword file if there is one, consecutive ids and
// writes the files again with them. Everything is read into memory first, because an id depends on
// the full set of old ids. number() then builds old_of, a list of old ids whose positions are the
// new ids, and write_all() looks every vertex up in it. That list is two sorted runs, not one, so
// each lookup needs the length of the first run. The outputs are opened before reading and
// committed together at the end.
const tk::ProgramInfo kInfo{
    "renumber", "EDGELIST NEW_EDGELIST MAP [KEYWORDS NEW_KEYWORDS]",
    "Numbers the vertices of an edge list densely and writes the map back to the old ids.\n"
    "\n"
    "  EDGELIST      one pair of vertex ids per line (any non-negative integers); lines\n"
    "                starting with # or % are comments\n"
    "  NEW_EDGELIST  output: the same lines in the same order, with the new ids\n"
    "  MAP           output: a header line \"# vertex_id<TAB>original id\", then one line\n"
    "                \"new<TAB>old\" per vertex, new ids ascending\n"
    "  KEYWORDS      keyword file (R, then R records \"v c k1 .. kc\") over the old ids\n"
    "  NEW_KEYWORDS  output: the keyword file over the new ids\n"
    "\n"
    "The vertices of the edge list get 0..N-1 in the order of their old ids, so the map is\n"
    "increasing and an edge list that is already dense keeps its ids. A vertex that only the\n"
    "keyword file names gets an id after those, again in the order of its old id (a vertex\n"
    "without edges). Self-loops and repeated pairs are kept as they were; comment lines are\n"
    "dropped. The outputs are written together: when one fails, none replaces an older file.\n",
    3,
    {},
    5};

// The keyword file as read: records in order, keywords of record i at
// kw[off[i]..off[i+1]).
struct Keywords {
  std::vector<int64_t> vertex;
  // Starts with 0 so that off always has one entry more than vertex, and record i can read off[i +
  // 1] even when it is the last.
  std::vector<size_t> off{0};
  std::vector<int64_t> kw;
};

// The pairs of an edge list, flat (a, b, a, b, ...), with the rules of the
// toolkit's edge list but for the size of the ids.
tk::Status read_edges(const std::string& path, std::vector<int64_t>& ends) {
  std::string text;
  if (tk::Status st = tk::read_file(path, text); !st.ok()) return st;
  tk::IntReader rd(text, path);
  rd.set_comments(true);
  tk::Status st;
  for (;;) {
    int64_t a, b;
    auto r = rd.next_in(a, 0, INT64_MAX, "vertex id", st, true);
    // The end of the input is accepted only here, before the first id of a line; after it, the end
    // means a missing second id.
    if (r == tk::IntReader::kEnd) return {};
    if (r == tk::IntReader::kBad) return st;
    r = rd.next_on_line_in(b, 0, INT64_MAX, "vertex id", st, true);
    if (r == tk::IntReader::kBad) return st;
    if (r == tk::IntReader::kEnd || rd.fields_left_on_line() > 0) {
      // The count is for the message: "4" gives 1 field, and "4 9 17" gives 2 read plus 1 left, so
      // 3 and the hint about extra columns.
      const size_t fields = r == tk::IntReader::kEnd ? 1 : 2 + rd.fields_left_on_line();
      return tk::Status::fail(rd.where() + std::to_string(fields) + (fields == 1 ? " field" : " fields") +
                              ": an edge list holds two vertex ids per line" +
                              (fields > 2 ? " (cut weights or timestamps off first)" : ""));
    }
    ends.push_back(a);
    ends.push_back(b);
  }
}

tk::Status read_keywords(const std::string& path, Keywords& k) {
  std::string text;
  if (tk::Status st = tk::read_file(path, text); !st.ok()) return st;
  tk::IntReader rd(text, path);
  rd.set_comments(true);
  tk::Status st;
  int64_t R, v, c, x;
  if (rd.next_in(R, 0, INT32_MAX, "record count R", st, false) != tk::IntReader::kInt) return st;
  if (rd.fields_left_on_line() > 0) return tk::Status::fail(rd.where() + "the first line holds the record count R alone");
  for (int64_t i = 0; i < R; ++i) {
    if (rd.next_in(v, 0, INT64_MAX, "vertex id", st, false) != tk::IntReader::kInt) return st;
    if (rd.next_on_line_in(c, 0, INT32_MAX, "keyword count", st, false) != tk::IntReader::kInt) return st;
    // Keywords must stand on the record's own line. A count of 0 is allowed and leaves an empty
    // record.
    for (int64_t j = 0; j < c; ++j) {
      if (rd.next_on_line_in(x, 0, INT64_MAX, "keyword id", st, false) != tk::IntReader::kInt) return st;
      k.kw.push_back(x);
    }
    if (rd.fields_left_on_line() > 0)
      return tk::Status::fail(rd.where() + "more keywords than the record's count " + std::to_string(c));
    k.vertex.push_back(v);
    // Pushed after the record's keywords, so the new entry is the end of this record and the start
    // of the next.
    k.off.push_back(k.kw.size());
  }
  if (rd.more())
    return tk::Status::fail(path + ":" + std::to_string(rd.line()) + ": more records than R (" + std::to_string(R) + ")");
  return {};
}

// Old ids by new id: the edge list's vertices ascending, then those only the
// keyword file names, ascending.
tk::Status number(const std::vector<int64_t>& ends, const Keywords& k, std::vector<int64_t>& old_of) {
  // Works on a copy, since ends must keep the input order for writing. With pairs (10, 5) and (5,
  // 900) and keyword vertices 7, 10, 7, the result is 5, 10, 900, 7: vertex 900 becomes 2 and
  // vertex 7 becomes 3.
  old_of = ends;
  std::sort(old_of.begin(), old_of.end());
  old_of.erase(std::unique(old_of.begin(), old_of.end()), old_of.end());
  std::vector<int64_t> extra;
  // The search needs old_of sorted, so the extra vertices are collected apart and appended only
  // after the last search.
  for (int64_t v : k.vertex)
    if (!std::binary_search(old_of.begin(), old_of.end(), v)) extra.push_back(v);
  std::sort(extra.begin(), extra.end());
  extra.erase(std::unique(extra.begin(), extra.end()), extra.end());
  old_of.insert(old_of.end(), extra.begin(), extra.end());
  if (old_of.size() > static_cast<size_t>(INT32_MAX))
    return tk::Status::fail("more than " + std::to_string(INT32_MAX) + " vertices: the toolkit's ids cannot hold them");
  return {};
}

// The new id of an old one: a search in the edge list's part, then in the
// keyword file's.
int64_t new_id(const std::vector<int64_t>& old_of, size_t edge_part, int64_t v) {
  auto first = old_of.begin(), mid = old_of.begin() + static_cast<std::ptrdiff_t>(edge_part);
  auto it = std::lower_bound(first, mid, v);
  // The test against mid comes first because mid may be the end of the list and must not be read
  // then. The second result is not checked: v has to be one of the ids that number() collected.
  if (it == mid || *it != v) it = std::lower_bound(mid, old_of.end(), v);
  return it - first;
}

// Takes its argument by value because it sorts it; the caller's list keeps its order.
size_t distinct(std::vector<int64_t> ids) {
  std::sort(ids.begin(), ids.end());
  return static_cast<size_t>(std::unique(ids.begin(), ids.end()) - ids.begin());
}

void write_all(tk::OutFile& edges, tk::OutFile& map, tk::OutFile* keywords, const std::vector<int64_t>& ends,
               const Keywords& k, const std::vector<int64_t>& old_of) {
  // Equals the length of the first sorted run of old_of, as number() built that run from the same
  // ends.
  const size_t edge_part = distinct(ends);
  // Steps by pairs; read_edges() adds two ids per line, so the length is even.
  for (size_t i = 0; i < ends.size(); i += 2) {
    edges.put_int(new_id(old_of, edge_part, ends[i]));
    edges.put(' ');
    edges.put_int(new_id(old_of, edge_part, ends[i + 1]));
    edges.put('\n');
  }
  map.put("# vertex_id\toriginal id\n");
  for (size_t i = 0; i < old_of.size(); ++i) {
    map.put_int(static_cast<int64_t>(i));
    map.put('\t');
    map.put_int(old_of[i]);
    map.put('\n');
  }
  if (!keywords) return;
  keywords->put_int(static_cast<int64_t>(k.vertex.size()));
  keywords->put('\n');
  for (size_t i = 0; i < k.vertex.size(); ++i) {
    keywords->put_int(new_id(old_of, edge_part, k.vertex[i]));
    keywords->put(' ');
    keywords->put_int(static_cast<int64_t>(k.off[i + 1] - k.off[i]));
    for (size_t j = k.off[i]; j < k.off[i + 1]; ++j) {
      keywords->put(' ');
      // Keyword ids are written unchanged; only vertices are renumbered.
      keywords->put_int(k.kw[j]);
    }
    keywords->put('\n');
  }
}

}  // namespace

int main(int argc, char** argv) {
  const tk::Args args = tk::parse_command_line(kInfo, argc, argv);
  // The argument limits of 3 and 5 let 4 through, so that case is refused here.
  if (args.size() == 4) tk::usage_error(kInfo, "KEYWORDS needs NEW_KEYWORDS");
  const bool with_keywords = args.size() == 5;
  // Compares the paths before any output is opened, so that no output can take the place of an
  // input still to be read.
  if (with_keywords)
    tk::refuse_same_files(kInfo, {{"EDGELIST", args[0]}, {"KEYWORDS", args[3]}},
                          {{"NEW_EDGELIST", args[1]}, {"MAP", args[2]}, {"NEW_KEYWORDS", args[4]}});
  else
    tk::refuse_same_files(kInfo, {{"EDGELIST", args[0]}}, {{"NEW_EDGELIST", args[1]}, {"MAP", args[2]}});
  tk::OutFile edges, map, keywords;  // opened first: an unwritable output fails before the work
  tk::check(kInfo, edges.open(args[1]));
  tk::check(kInfo, map.open(args[2]));
  if (with_keywords) tk::check(kInfo, keywords.open(args[4]));
  std::vector<int64_t> ends, old_of;
  Keywords k;
  tk::check(kInfo, read_edges(args[0], ends));
  if (with_keywords) tk::check(kInfo, read_keywords(args[3], k));
  // Needs both inputs read. Without a keyword file k is empty and adds no vertices.
  tk::check(kInfo, number(ends, k, old_of));
  write_all(edges, map, with_keywords ? &keywords : nullptr, ends, k, old_of);
  // The commit list must match the outputs opened above: the keyword output takes part only when
  // it was opened.
  tk::check(kInfo, with_keywords ? tk::commit_together({&edges, &map, &keywords}) : tk::commit_together({&edges, &map}));
  std::printf("renumbered %zu vertices (%zu from the edge list), %zu edge lines, %zu keyword records\n", old_of.size(),
              distinct(ends), ends.size() / 2, k.vertex.size());
  return 0;
}

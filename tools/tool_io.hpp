// What the tools read besides the pipeline's own inputs: the planted truth,
// the community file and the statistics file of attr_query, all through the
// toolkit's one integer reader.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "graph/textio.hpp"

namespace tk::tools {

// Calls f(value, line) for every integer of the file, each in [lo, hi].
template <class F>
Status for_each_int(const std::string& path, int64_t lo, int64_t hi, const char* what, F&& f) {
  std::string text;
  if (Status st = read_file(path, text); !st.ok()) return st;
  IntReader rd(text, path);
  Status st;
  int64_t v;
  for (;;) {
    IntReader::Result r = rd.next_in(v, lo, hi, what, st, true);
    if (r == IntReader::kEnd) return {};
    if (r == IntReader::kBad) return st;
    f(static_cast<int32_t>(v), rd.line());
  }
}

// Planted communities, one per line: line i+1 is community i (an empty line
// is an empty community).
inline Status read_planted(const std::string& path, std::vector<std::vector<int32_t>>& out) {
  out.clear();
  return for_each_int(path, 0, INT32_MAX - 1, "vertex id", [&](int32_t v, size_t line) {
    if (out.size() < line) out.resize(line);
    out[line - 1].push_back(v);
  });
}

// Integers of a file in order (the query truth: one community per query).
inline Status read_ints(const std::string& path, int64_t lo, int64_t hi, const char* what, std::vector<int32_t>& out) {
  out.clear();
  return for_each_int(path, lo, hi, what, [&](int32_t v, size_t) { out.push_back(v); });
}

// The integer after the '#' of a block or line header such as "#12".
inline bool hash_number(std::string_view token, int64_t& v) {
  if (token.size() < 2 || token[0] != '#') return false;
  IntReader rd(token.substr(1), "");
  int64_t rest;
  return rd.next(v) == IntReader::kInt && rd.next(rest) == IntReader::kEnd;
}

// The community file: the number of queries, then per query "#i size" and
// the vertex ids. out[i-1] is the community of query i.
inline Status read_communities(const std::string& path, std::vector<std::vector<int32_t>>& out) {
  std::string text;
  if (Status st = read_file(path, text); !st.ok()) return st;
  out.clear();
  IntReader rd(text, path);
  Status st;
  int64_t count, number, size, v;
  if (rd.next_in(count, 0, INT32_MAX, "number of queries", st, false) != IntReader::kInt) return st;
  out.resize(static_cast<size_t>(count));
  for (int64_t i = 1; i <= count; ++i) {
    IntReader::Result r = rd.next(number);
    if (r == IntReader::kEnd)
      return Status::fail(path + ":" + std::to_string(rd.line()) + ": file ends before the block of query " +
                          std::to_string(i));
    if (r != IntReader::kBad || !hash_number(rd.bad_token(), number) || number != i)
      return Status::fail(rd.where() + "block header \"#" + std::to_string(i) + " size\" expected");
    if (rd.next_in(size, 0, INT32_MAX, "community size", st, false) != IntReader::kInt) return st;
    auto& c = out[static_cast<size_t>(i - 1)];
    for (int64_t j = 0; j < size; ++j) {
      if (rd.next_in(v, 0, INT32_MAX - 1, "vertex id", st, false) != IntReader::kInt) return st;
      c.push_back(static_cast<int32_t>(v));
    }
  }
  return {};
}

// The statistics file: per answered query a line "#i ... kmax" of ten
// fields. kmax[i-1] is the truss level of query i, -1 where the query has no
// line (its seed failed).
inline Status read_truss_levels(const std::string& path, size_t queries, std::vector<int32_t>& kmax) {
  std::string text;
  if (Status st = read_file(path, text); !st.ok()) return st;
  kmax.assign(queries, -1);
  size_t line = 0;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view ln(text.data() + pos, end - pos);
    pos = end + 1;
    ++line;
    IntReader rd(ln, path);
    int64_t v = 0, number = 0, last = -1;
    int fields = 0;
    for (IntReader::Result r; (r = rd.next(v)) != IntReader::kEnd; ++fields) {
      if (fields == 0 && !(r == IntReader::kBad && hash_number(rd.bad_token(), number))) break;
      last = r == IntReader::kInt ? v : -1;  // field 4, the seconds, is the one that is not an integer
    }
    if (fields == 0 && ln.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    if (fields != 10 || last < 0 || number < 1 || static_cast<size_t>(number) > queries)
      return Status::fail(path + ":" + std::to_string(line) + ": statistics line \"#i ... kmax\" of ten fields for one of " +
                          std::to_string(queries) + " queries expected");
    kmax[static_cast<size_t>(number - 1)] = static_cast<int32_t>(last);
  }
  return {};
}

}  // namespace tk::tools

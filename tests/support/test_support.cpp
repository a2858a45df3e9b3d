/*
 * Backs the tests with text edits, scratch folders, child processes, random graphs and an optional
 * second source of trussness. run_program ties several of these together: it quotes the arguments
 * into a shell command, sends both output streams into a TempDir of its own and reads them back
 * before that folder goes. random_graph yields vertex pairs that edge_text turns into the text
 * form and igraph_truss takes directly. Nothing is shared between calls, so the helpers can be
 * used in any order.
 */
#include "test_support.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <zlib.h>

#include "tools/gen_common.hpp"

#ifdef TK_HAVE_IGRAPH
#include <igraph.h>
#endif

namespace tk::test {

namespace {
template <class C>
std::string raw(const C& v) {
  // Needs contiguous storage, since the elements are copied as one block of memory; an empty
  // container gives an empty string.
  return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(*v.data()));
}
}  // namespace

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = 0; at < text.size();) {
    const size_t nl = text.find('\n', at);
    // The end lies past the line break, so "a\nb" gives "a\n" and "b", and joining the pieces
    // restores the text exactly.
    const size_t end = nl == std::string::npos ? text.size() : nl + 1;
    out.push_back(text.substr(at, end - at));
    at = end;
  }
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l;
  return s;
}

std::string replaced(std::string s, const std::string& from, const std::string& to, bool all) {
  // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
  // again. With `all` set, `from` must not be empty, or the loop would never end.
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) {
    s.replace(at, from.size(), to);
    if (!all) break;
  }
  return s;
}

std::string store_bytes(const GraphStore& gs) {
  return std::to_string(gs.n) + " " + std::to_string(gs.m) + " " + std::to_string(gs.dmax) + " " +
         std::to_string(gs.maxsup) + " " + std::to_string(gs.maxtruss) + " " + std::to_string(gs.g_sorted) + " " +
         std::to_string(gs.eset.mask) + "|" + raw(gs.off) + "|" + raw(gs.g) + "|" + raw(gs.eset.slot) + "|" +
         raw(gs.eg) + "|" + raw(gs.sup) + "|" + raw(gs.truss) + "|" + raw(gs.inde);
}

TempDir::TempDir() {
  std::string tmpl = std::string(TK_BIN_DIR) + "/testtmp-XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  char* p = ::mkdtemp(buf.data());
  path = p ? p : "";
}
TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor; an empty
  // path means that no folder was made.
  std::error_code ec;
  if (!path.empty()) std::filesystem::remove_all(path, ec);
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

std::string gzip_bytes(const std::string& text) {
  z_stream zs{};
  // Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own.
  deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // Sized for the worst case, so that one deflate call with Z_FINISH can take the whole text.
  std::string out(deflateBound(&zs, text.size()) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

std::string read_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args) {
  TempDir tmp;
  std::string cmd = std::string(TK_BIN_DIR) + "/" + program;
  for (const auto& a : args) {
    cmd += " '";
    for (char c : a) {
      // A single quote cannot stand inside single quotes: the string is closed, an escaped quote
      // added and the string reopened, so a'b becomes 'a'\''b'.
      if (c == '\'') cmd += "'\\''";
      else cmd += c;
    }
    cmd += "'";
  }
  cmd += " >" + tmp.file("out") + " 2>" + tmp.file("err");
  int rc = std::system(cmd.c_str());
  RunResult r;
  // -1 marks a command that did not exit normally, which no real exit status can equal.
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = read_text(tmp.file("out"));
  r.err = read_text(tmp.file("err"));
  return r;
}

std::string shared_data_dir() {
  std::string d = std::string(TK_SOURCE_DIR) + "/../shared/data";
  return std::filesystem::is_directory(d) ? d : "";
}

std::vector<std::pair<int, int>> random_graph(int n, double p, unsigned seed) {
  gen::Rng r = gen::stream(seed, 1);
  const uint64_t chance = gen::threshold53(p);
  std::vector<std::pair<int, int>> e;
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b)
      if (r.bits53() < chance) e.emplace_back(a, b);
  // Fisher-Yates from the back: with 3 edges i is 2, then 1; with none or one the loop does not
  // run.
  for (size_t i = e.size(); i-- > 1;) std::swap(e[i], e[r.below(i + 1)]);
  for (auto& x : e)
    if (r.below(2)) std::swap(x.first, x.second);
  return e;
}

std::vector<std::string> warnings_by_query(const std::string& err, size_t queries) {
  std::vector<std::string> out(queries);
  std::istringstream in(err);
  const std::string lead = "warning: query ";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(lead, 0) != 0) continue;
    const size_t colon = line.find(": ", lead.size());
    if (colon == std::string::npos) continue;
    const size_t number = std::stoul(line.substr(lead.size(), colon - lead.size()));
    // Queries count from 1, so 0 is dropped before it could wrap the index below.
    if (number < 1 || number > queries) continue;
    std::string& w = out[number - 1];
    w += (w.empty() ? "" : "; ") + line.substr(colon + 2);
  }
  return out;
}

std::string edge_text(const std::vector<std::pair<int, int>>& edges) {
  std::string s;
  for (auto [a, b] : edges) s += std::to_string(a) + " " + std::to_string(b) + "\n";
  return s;
}

#ifdef TK_HAVE_IGRAPH
std::vector<int> igraph_truss(int n, const std::vector<std::pair<int, int>>& edges) {
  igraph_vector_int_t ev;
  // Both ends of edge i sit at 2i and 2i + 1, so igraph numbers the edges in input order and
  // result i belongs to edges[i].
  igraph_vector_int_init(&ev, 2 * static_cast<igraph_integer_t>(edges.size()));
  for (size_t i = 0; i < edges.size(); ++i) {
    VECTOR(ev)[2 * i] = edges[i].first;
    VECTOR(ev)[2 * i + 1] = edges[i].second;
  }
  igraph_t g;
  igraph_create(&g, &ev, n, IGRAPH_UNDIRECTED);
  igraph_vector_int_t tr;
  igraph_vector_int_init(&tr, 0);
  igraph_trussness(&g, &tr);
  std::vector<int> out(edges.size());
  for (size_t i = 0; i < edges.size(); ++i) out[i] = static_cast<int>(VECTOR(tr)[i]);
  igraph_vector_int_destroy(&tr);
  igraph_destroy(&g);
  igraph_vector_int_destroy(&ev);
  return out;
}
#endif

}  // namespace tk::test

// Benchmark companion: small summaries of the toolkit's files. Not part of
// the toolkit; it reads the documented formats directly.
//
//   summarize hist INDEX OUT
//       trussness histogram of a structure index ("trussness count" lines,
//       each edge counted once), to compare with igraph_truss's.
//   summarize queries QUERIES KEYWORDS STATISTICS COMMUNITIES
//       one line "answered median_s p95_s blocks avg_size nonempty avg_score":
//       per-query processor time (4th field of the statistics lines), median
//       and 95th percentile (nearest rank); community sizes averaged over every
//       block of the community file; keyword score sum_w c(w)^2 / |V| (c(w):
//       community vertices carrying query keyword w, repeats counted) averaged
//       over the non-empty communities.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

std::string slurp(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::perror(path);
    std::exit(1);
  }
  std::string s;
  char buf[1 << 16];
  size_t k;
  while ((k = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, k);
  std::fclose(f);
  return s;
}

// Whitespace-separated integers; other tokens ('#3', '0.12345') are read by
// the callers that expect them.
struct Cursor {
  const std::string& s;
  size_t i = 0;
  explicit Cursor(const std::string& text) : s(text) {}
  bool skip() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    return i < s.size();
  }
  bool integer(long& v) {
    if (!skip()) return false;
    char* end = nullptr;
    v = std::strtol(s.c_str() + i, &end, 10);
    if (end == s.c_str() + i) return false;
    i = static_cast<size_t>(end - s.c_str());
    return true;
  }
  std::string token() {
    skip();
    size_t b = i;
    while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(b, i - b);
  }
};

int hist(const char* index, const char* outp) {
  std::string text = slurp(index);
  Cursor c(text);
  long h[5];
  for (long& x : h)
    if (!c.integer(x)) return 1;
  std::map<long, long> count;
  long v;
  while (c.integer(v)) {
    long u, t;
    while (c.integer(u) && u != -1) {
      if (!c.integer(t)) return 1;
      if (v < u) ++count[t];
    }
  }
  FILE* f = std::fopen(outp, "w");
  if (!f) return 1;
  for (auto [t, k] : count) std::fprintf(f, "%ld %ld\n", t, k);
  std::fclose(f);
  return 0;
}

int queries(const char* qpath, const char* kwpath, const char* spath, const char* cpath) {
  std::vector<std::vector<long>> W;
  {
    std::string text = slurp(qpath);
    Cursor c(text);
    long N = 0;
    c.integer(N);
    for (long i = 0; i < N; ++i) {
      long qn, kn, x;
      if (!c.integer(qn) || !c.integer(kn)) break;
      for (long j = 0; j < qn; ++j) c.integer(x);
      W.emplace_back();
      for (long j = 0; j < kn; ++j)
        if (c.integer(x)) W.back().push_back(x);
    }
  }

  std::vector<double> times;
  {
    std::string text = slurp(spath);
    size_t b = 0;
    while (b < text.size()) {
      size_t e = text.find('\n', b);
      if (e == std::string::npos) e = text.size();
      std::string line = text.substr(b, e - b);
      b = e + 1;
      if (line.empty() || line[0] != '#') continue;
      double f[4];
      if (std::sscanf(line.c_str(), "#%lf %lf %lf %lf", &f[0], &f[1], &f[2], &f[3]) == 4) times.push_back(f[3]);
    }
  }

  // Communities first, so that only the keywords of their vertices are kept.
  std::vector<std::pair<long, std::vector<long>>> blocks;  // query number, vertices
  {
    std::string text = slurp(cpath);
    Cursor c(text);
    long count = 0;
    c.integer(count);
    for (;;) {
      std::string head = c.token();
      if (head.empty()) break;
      if (head[0] != '#') return 1;
      long number = std::atol(head.c_str() + 1), size = 0, x;
      if (!c.integer(size)) return 1;
      blocks.emplace_back(number, std::vector<long>());
      for (long j = 0; j < size && c.integer(x); ++j) blocks.back().second.push_back(x);
    }
  }
  std::map<long, std::vector<long>> kw;  // only community vertices
  for (auto& b : blocks)
    for (long v : b.second) kw[v];
  {
    std::string text = slurp(kwpath);
    Cursor c(text);
    long R = 0, v, k, x;
    c.integer(R);
    for (long r = 0; r < R; ++r) {
      if (!c.integer(v) || !c.integer(k)) break;
      auto it = kw.find(v);
      for (long j = 0; j < k; ++j) {
        c.integer(x);
        if (it != kw.end()) it->second.push_back(x);
      }
    }
  }

  double size_sum = 0, score_sum = 0;
  long nonempty = 0;
  for (auto& [number, vs] : blocks) {
    size_sum += static_cast<double>(vs.size());
    if (vs.empty() || number < 1 || number > static_cast<long>(W.size())) continue;
    const std::vector<long>& w = W[number - 1];
    std::map<long, long> cnt;
    for (long x : w) cnt[x] = 0;
    for (long v : vs)
      for (long x : kw[v]) {
        auto it = cnt.find(x);
        if (it != cnt.end()) ++it->second;
      }
    double s = 0;
    for (long x : w) s += static_cast<double>(cnt[x]) * static_cast<double>(cnt[x]);
    score_sum += s / static_cast<double>(vs.size());
    ++nonempty;
  }

  std::sort(times.begin(), times.end());
  double med = NAN, p95 = NAN;
  if (!times.empty()) {
    const size_t n = times.size();
    med = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    p95 = times[static_cast<size_t>(std::ceil(0.95 * static_cast<double>(n))) - 1];
  }
  std::printf("%zu %.5f %.5f %zu %.1f %ld %.3f\n", times.size(), med, p95, blocks.size(),
              blocks.empty() ? 0.0 : size_sum / static_cast<double>(blocks.size()), nonempty,
              nonempty ? score_sum / static_cast<double>(nonempty) : NAN);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "hist") == 0) return hist(argv[2], argv[3]);
  if (argc == 6 && std::strcmp(argv[1], "queries") == 0) return queries(argv[2], argv[3], argv[4], argv[5]);
  std::fprintf(stderr,
               "usage: summarize hist INDEX OUT\n"
               "       summarize queries QUERIES KEYWORDS STATISTICS COMMUNITIES\n");
  return 2;
}

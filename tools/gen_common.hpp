// What the three generators share: a random stream that gives the same
// numbers on every machine, "--name value" options, and output to a file or
// to standard output.
//
// The standard library's distributions are not used anywhere: their output
// may change between library versions, and a generated data set must be the
// same bytes wherever it is made from the same seed and parameters.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "graph/cli.hpp"
#include "graph/textio.hpp"

namespace tk::gen {

// splitmix64: one 64-bit word of state, every output a bijective mix of it.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed) {}
  uint64_t next() {
    uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n), n > 0; rejection keeps it exactly uniform.
  uint64_t below(uint64_t n) {
    const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    uint64_t x;
    do x = next();
    while (x >= limit);
    return x % n;
  }
  // Uniform in [lo, hi].
  int64_t between(int64_t lo, int64_t hi) { return lo + static_cast<int64_t>(below(static_cast<uint64_t>(hi - lo) + 1)); }
  // 53 random bits: compared against thresholds scaled by 2^53, which are
  // exact in double arithmetic, so no rounding can differ between machines.
  uint64_t bits53() { return next() >> 11; }
};

// A probability p in [0, 1] as a threshold for bits53(): true with chance p.
inline uint64_t threshold53(double p) { return static_cast<uint64_t>(p * 9007199254740992.0); }

// Derives independent streams from one seed (one per purpose), so that adding
// draws to one stage never shifts the numbers of another.
inline Rng stream(uint64_t seed, uint64_t purpose) {
  Rng r(seed ^ (purpose * 0xd1b54a32d192ed03ULL));
  r.next();
  return r;
}

// Options after the positional arguments, as "--name value" or "--flag".
struct Options {
  const ProgramInfo* info = nullptr;
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> named;  // value "" for flags
  std::vector<bool> used;
};

[[noreturn]] inline void usage_error(const ProgramInfo& info, const std::string& what) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n(%s --help explains the options)\n", info.name, what.c_str(), info.name);
  std::exit(2);
}

// `flags` names the options that take no value.
inline Options parse_options(const ProgramInfo& info, int argc, char** argv, const std::vector<std::string>& flags) {
  Options o;
  o.info = &info;
  std::vector<std::string> args = parse_command_line(info, argc, argv);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 2 && a[0] == '-' && a[1] == '-') {
      std::string name = a.substr(2);
      bool is_flag = false;
      for (const std::string& f : flags) is_flag = is_flag || f == name;
      if (is_flag) {
        o.named.emplace_back(name, "");
      } else {
        if (i + 1 >= args.size()) usage_error(info, "option " + a + " needs a value");
        o.named.emplace_back(name, args[++i]);
      }
    } else {
      o.positional.push_back(a);
    }
  }
  o.used.assign(o.named.size(), false);
  return o;
}

inline const std::string* find_option(Options& o, const std::string& name) {
  const std::string* found = nullptr;
  for (size_t i = 0; i < o.named.size(); ++i)
    if (o.named[i].first == name) {
      found = &o.named[i].second;  // the last one given wins
      o.used[i] = true;
    }
  return found;
}

inline bool flag(Options& o, const std::string& name) { return find_option(o, name) != nullptr; }

inline std::string text_option(Options& o, const std::string& name, const std::string& def) {
  const std::string* v = find_option(o, name);
  return v ? *v : def;
}

inline int64_t int_option(Options& o, const std::string& name, int64_t def, int64_t lo, int64_t hi) {
  const std::string* v = find_option(o, name);
  if (!v) return def;
  int64_t x = 0;
  auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), x);
  if (ec != std::errc() || end != v->data() + v->size())
    usage_error(*o.info, "--" + name + " expects an integer, found '" + *v + "'");
  if (x < lo || x > hi)
    usage_error(*o.info, "--" + name + " " + *v + " is out of range " + std::to_string(lo) + ".." + std::to_string(hi));
  return x;
}

inline double real_option(Options& o, const std::string& name, double def, double lo, double hi) {
  const std::string* v = find_option(o, name);
  if (!v) return def;
  char* end = nullptr;
  double x = std::strtod(v->c_str(), &end);
  if (v->empty() || *end != '\0') usage_error(*o.info, "--" + name + " expects a number, found '" + *v + "'");
  if (!(x >= lo && x <= hi))
    usage_error(*o.info, "--" + name + " " + *v + " is out of range " + format_fixed(lo, 2) + ".." + format_fixed(hi, 2));
  return x;
}

// Call after every option has been looked up: refuses names nobody asked for.
inline void finish_options(const Options& o, size_t min_positional, size_t max_positional) {
  for (size_t i = 0; i < o.named.size(); ++i)
    if (!o.used[i]) usage_error(*o.info, "unknown option --" + o.named[i].first);
  if (o.positional.size() < min_positional) usage_error(*o.info, "missing argument");
  if (o.positional.size() > max_positional) usage_error(*o.info, "unexpected argument '" + o.positional.back() + "'");
}

// Output to a file (written under a temporary name, complete or absent) or,
// for "-", to standard output.
struct Sink {
  OutFile file;
  bool to_stdout = false;
  std::string buf;

  Status open(const std::string& path) {
    if (path == "-") {
      to_stdout = true;
      buf.reserve(1 << 16);
      return {};
    }
    return file.open(path);
  }
  void put_int(int64_t v) {
    if (!to_stdout) return file.put_int(v);
    char tmp[24];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    buf.append(tmp, r.ptr);
    if (buf.size() >= (1 << 16)) flush_stdout();
  }
  void put(char c) {
    if (!to_stdout) return file.put(c);
    buf.push_back(c);
  }
  void put(std::string_view s) {
    if (!to_stdout) return file.put(s);
    buf.append(s);
    if (buf.size() >= (1 << 16)) flush_stdout();
  }
  void flush_stdout() {
    if (!buf.empty()) std::fwrite(buf.data(), 1, buf.size(), stdout);
    buf.clear();
  }
  Status commit() {
    if (!to_stdout) return file.commit();
    flush_stdout();
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return Status::fail("standard output: write failed");
    return {};
  }
};

}  // namespace tk::gen

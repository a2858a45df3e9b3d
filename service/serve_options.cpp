#include "service/serve_options.hpp"

#include <charconv>
#include <cmath>

namespace tk {

namespace {

bool whole(const std::string& s, int64_t lo, int64_t hi, int& out) {
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

bool seconds(const std::string& s, double& out) {
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v) || v < 0 || v > 1e6) return false;
  out = v;
  return true;
}

}  // namespace

Status parse_serve_options(const std::vector<std::string>& args, ServeOptions& opt) {
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0) {
      files.push_back(a);
      continue;
    }
    std::string name = a, value;
    const size_t eq = a.find('=');
    if (eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return Status::fail("option " + a + " needs a value");
    }
    bool ok = true;
    if (name == "--host") ok = !(opt.host = value).empty();
    else if (name == "--port") ok = whole(value, 0, 65535, opt.port);
    else if (name == "--threads") ok = whole(value, 1, 1024, opt.threads);
    else if (name == "--queue") ok = whole(value, 0, 100000, opt.queue);
    else if (name == "--deadline") ok = seconds(value, opt.deadline);
    else if (name == "--vertex-names") opt.vertex_names = value;
    else if (name == "--keyword-names") opt.keyword_names = value;
    else return Status::fail("unknown option '" + name + "'");
    if (!ok) return Status::fail("bad value '" + value + "' for " + name);
  }
  if (files.size() != 3)
    return Status::fail("INDEX KEYWORDS ATTR_INDEX expected, " + std::to_string(files.size()) + " files given");
  opt.index = files[0];
  opt.keywords = files[1];
  opt.attr_index = files[2];
  return {};
}

}  // namespace tk

#include <cstdio>
#include <cstdlib>

#include "graph/cli.hpp"

namespace tk {

void usage_check(const ProgramInfo& info, const Status& st) {
  if (st.ok()) return;
  std::fprintf(stderr, "usage: %s %s\n%s: %s\n(%s --help explains the options)\n", info.name, info.args, info.name,
               st.error.c_str(), info.name);
  std::exit(2);
}

}  // namespace tk

// evaluate: judges attr_query's answers against planted communities —
// precision, recall and F1 of each answer, and its keyword score.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "attributes/keyword_store.hpp"
#include "graph/cli.hpp"
#include "graph/textio.hpp"
#include "query/query_file.hpp"
#include "tools/tool_io.hpp"

namespace {

const tk::ProgramInfo kInfo{
    "evaluate", "[--summary|--tsv] [--members] PLANTED QUERIES QUERY_TRUTH KEYWORDS RUN...",
    "Compares the communities found for each query with the planted community it was drawn from.\n"
    "\n"
    "  PLANTED      planted communities, one per line (line i+1 is community i)\n"
    "  QUERIES      the query file the communities answer (its keywords give the score)\n"
    "  QUERY_TRUTH  per query, the planted community it was drawn from\n"
    "  KEYWORDS     the keyword file\n"
    "  RUN          LABEL=COMMUNITY[,STATISTICS]: a community file of attr_query and a label;\n"
    "               with the statistics file the truss level of each answer is shown too\n"
    "\n"
    "Per query and run: size, truss level, precision, recall, F1 and keyword score\n"
    "(sum over the query keywords of count^2, divided by the size; count = vertices of the answer\n"
    "carrying the keyword). Empty answers count as precision, recall, F1 and score 0. Several\n"
    "runs are shown side by side, then one line of averages per run.\n"
    "\n"
    "  --summary  only the averages\n"
    "  --tsv      one tab-separated line per query and run, full precision, no averages\n"
    "  --members  under each query, the vertices of each answer (shortened when long)\n",
    5};

struct Run {
  std::string label, communities, statistics;
  std::vector<std::vector<int32_t>> answer;
  std::vector<int32_t> kmax;  // empty without statistics
};

struct Figures {
  double precision = 0, recall = 0, f1 = 0, score = 0;
  size_t size = 0;
  int32_t kmax = -1;
  double kmean = -1;  // averages only: the mean truss level of the answers that have one
};

tk::Status parse_run(const std::string& arg, Run& run) {
  size_t eq = arg.find('=');
  std::string files = eq == std::string::npos ? arg : arg.substr(eq + 1);
  size_t comma = files.find(',');
  run.communities = files.substr(0, comma);
  if (comma != std::string::npos) run.statistics = files.substr(comma + 1);
  run.label = eq == std::string::npos ? run.communities : arg.substr(0, eq);
  if (run.communities.empty()) return tk::Status::fail("'" + arg + "': LABEL=COMMUNITY[,STATISTICS] expected");
  return {};
}

// (sum over the query keywords, repeats included, of count^2) / size, with
// every occurrence of a keyword in a vertex's list counted.
double keyword_score(const tk::KeywordStore& ks, const std::vector<int32_t>& community,
                     const std::vector<int32_t>& keywords) {
  if (community.empty()) return 0;
  std::map<int32_t, int64_t> count;
  for (int32_t w : keywords) count[w] = 0;
  for (int32_t v : community)
    for (int32_t k : tk::kw_of(ks, v))
      if (auto it = count.find(k); it != count.end()) ++it->second;
  double sum = 0;
  for (int32_t w : keywords) sum += static_cast<double>(count[w]) * static_cast<double>(count[w]);
  return sum / static_cast<double>(community.size());
}

Figures judge(const std::vector<int32_t>& answer, const std::vector<int32_t>& planted, const tk::KeywordStore& ks,
              const std::vector<int32_t>& keywords) {
  Figures f;
  f.size = answer.size();
  std::vector<int32_t> a = answer, p = planted;
  std::sort(a.begin(), a.end());
  a.erase(std::unique(a.begin(), a.end()), a.end());
  std::sort(p.begin(), p.end());
  size_t common = 0;
  for (size_t i = 0, j = 0; i < a.size() && j < p.size();) {
    if (a[i] < p[j]) ++i;
    else if (p[j] < a[i]) ++j;
    else ++common, ++i, ++j;
  }
  if (common > 0) {
    f.precision = static_cast<double>(common) / static_cast<double>(a.size());
    f.recall = static_cast<double>(common) / static_cast<double>(p.size());
    f.f1 = 2 * f.precision * f.recall / (f.precision + f.recall);
  }
  f.score = keyword_score(ks, a, keywords);
  return f;
}

std::string fixed(double v, int precision) { return tk::format_fixed(v, precision); }

std::string pad(const std::string& s, size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string members_text(const std::vector<int32_t>& c) {
  std::string s;
  const size_t shown = c.size() > 16 ? 12 : c.size();
  for (size_t i = 0; i < shown; ++i) {
    if (i) s += ' ';
    s += std::to_string(c[i]);
  }
  if (shown < c.size()) s += " ... " + std::to_string(c.back()) + " (" + std::to_string(c.size()) + " vertices)";
  return s.empty() ? "(empty)" : s;
}

std::string kmax_text(int32_t k) { return k < 0 ? "-" : std::to_string(k); }

}  // namespace

int main(int argc, char** argv) {
  auto raw = tk::parse_command_line(kInfo, argc, argv);
  bool summary = false, tsv = false, members = false;
  std::vector<std::string> args;
  for (const auto& a : raw) {
    if (a == "--summary") summary = true;
    else if (a == "--tsv") tsv = true;
    else if (a == "--members") members = true;
    else if (a.rfind("--", 0) == 0) tk::fail(kInfo, tk::Status::fail("unknown option '" + a + "'"));
    else args.push_back(a);
  }
  if (args.size() < 5) tk::fail(kInfo, tk::Status::fail("PLANTED QUERIES QUERY_TRUTH KEYWORDS and a RUN expected"));

  std::vector<std::vector<int32_t>> planted, Q, W;
  tk::check(kInfo, tk::tools::read_planted(args[0], planted));
  tk::check(kInfo, tk::Readin_query(args[1], Q, W));
  std::vector<int32_t> truth;
  if (planted.empty()) tk::fail(kInfo, tk::Status::fail(args[0] + ": no planted community"));
  tk::check(kInfo, tk::tools::read_ints(args[2], 0, static_cast<int64_t>(planted.size()) - 1, "planted community",
                                        truth));
  if (truth.size() != Q.size())
    tk::fail(kInfo, tk::Status::fail(args[2] + ": " + std::to_string(truth.size()) + " entries for " +
                                     std::to_string(Q.size()) + " queries"));

  std::vector<Run> runs(args.size() - 4);
  int32_t max_id = 0;
  for (const auto& c : planted)
    for (int32_t v : c) max_id = std::max(max_id, v);
  for (const auto& q : Q)
    for (int32_t v : q) max_id = std::max(max_id, v);
  for (size_t r = 0; r < runs.size(); ++r) {
    Run& run = runs[r];
    tk::check(kInfo, parse_run(args[4 + r], run));
    tk::check(kInfo, tk::tools::read_communities(run.communities, run.answer));
    if (run.answer.size() != Q.size())
      tk::fail(kInfo, tk::Status::fail(run.communities + ": " + std::to_string(run.answer.size()) +
                                       " communities for " + std::to_string(Q.size()) + " queries"));
    if (!run.statistics.empty()) tk::check(kInfo, tk::tools::read_truss_levels(run.statistics, Q.size(), run.kmax));
    for (const auto& c : run.answer)
      for (int32_t v : c) max_id = std::max(max_id, v);
  }

  // The keyword reader needs the vertex range; every vertex that is judged
  // is named above.
  tk::GraphStore range;
  range.n = max_id + 1;
  tk::KeywordStore ks;
  tk::check(kInfo, tk::Readin_keyword(args[3], range, tk::kQueryKeywordLimit, ks));

  std::vector<std::vector<Figures>> fig(runs.size(), std::vector<Figures>(Q.size()));
  for (size_t r = 0; r < runs.size(); ++r)
    for (size_t i = 0; i < Q.size(); ++i) {
      fig[r][i] = judge(runs[r].answer[i], planted[truth[i]], ks, W[i]);
      if (!runs[r].kmax.empty()) fig[r][i].kmax = runs[r].kmax[i];
    }

  if (tsv) {
    std::printf("query\tplanted\tlabel\tsize\tkmax\tprecision\trecall\tf1\tscore\n");
    for (size_t i = 0; i < Q.size(); ++i)
      for (size_t r = 0; r < runs.size(); ++r) {
        const Figures& f = fig[r][i];
        std::printf("%zu\t%d\t%s\t%zu\t%s\t%s\t%s\t%s\t%s\n", i + 1, truth[i], runs[r].label.c_str(), f.size,
                    kmax_text(f.kmax).c_str(), fixed(f.precision, 6).c_str(), fixed(f.recall, 6).c_str(),
                    fixed(f.f1, 6).c_str(), fixed(f.score, 6).c_str());
      }
    return 0;
  }

  const char* kCols = "   size    k   prec    rec     F1    score";
  const size_t kWidth = std::string(kCols).size();
  auto cells = [&](const Figures& f) {
    std::string k = f.kmean >= 0 ? fixed(f.kmean, 1) : kmax_text(f.kmax);
    return pad(std::to_string(f.size), 7) + pad(k, 5) + pad(fixed(f.precision, 3), 7) +
           pad(fixed(f.recall, 3), 7) + pad(fixed(f.f1, 3), 7) + pad(fixed(f.score, 2), 9);
  };
  std::vector<Figures> mean(runs.size());
  for (size_t r = 0; r < runs.size(); ++r) {
    double k_sum = 0, size_sum = 0;
    size_t k_count = 0;
    for (const Figures& f : fig[r]) {
      mean[r].precision += f.precision;
      mean[r].recall += f.recall;
      mean[r].f1 += f.f1;
      mean[r].score += f.score;
      size_sum += static_cast<double>(f.size);
      if (f.kmax >= 0) k_sum += f.kmax, ++k_count;
    }
    double q = Q.empty() ? 1 : static_cast<double>(Q.size());
    mean[r].precision /= q;
    mean[r].recall /= q;
    mean[r].f1 /= q;
    mean[r].score /= q;
    mean[r].size = static_cast<size_t>(size_sum / q + 0.5);
    if (k_count) mean[r].kmean = k_sum / static_cast<double>(k_count);
  }

  if (!summary) {
    std::string head1 = std::string(20, ' '), head2 = "query planted   size";
    for (const Run& run : runs) {
      std::string label = " " + run.label;
      head1 += " |" + label + std::string(kWidth > label.size() ? kWidth - label.size() : 0, ' ');
      head2 += " |" + std::string(kCols);
    }
    head1.erase(head1.find_last_not_of(' ') + 1);
    std::printf("%s\n%s\n", head1.c_str(), head2.c_str());
    for (size_t i = 0; i < Q.size(); ++i) {
      std::string row = pad(std::to_string(i + 1), 5) + pad(std::to_string(truth[i]), 8) +
                        pad(std::to_string(planted[truth[i]].size()), 7);
      for (size_t r = 0; r < runs.size(); ++r) row += " |" + cells(fig[r][i]);
      std::printf("%s\n", row.c_str());
      if (members)
        for (const Run& run : runs)
          std::printf("      %s: %s\n", run.label.c_str(), members_text(run.answer[i]).c_str());
    }
    std::string row = "mean                ";
    for (size_t r = 0; r < runs.size(); ++r) row += " |" + cells(mean[r]);
    std::printf("%s\n\n", row.c_str());
  }

  size_t label_width = 6;
  for (const Run& run : runs) label_width = std::max(label_width, run.label.size());
  std::printf("%-*s  queries  empty   size     k   prec    rec     F1    score\n", static_cast<int>(label_width),
              "method");
  for (size_t r = 0; r < runs.size(); ++r) {
    size_t empty = 0;
    for (const Figures& f : fig[r]) empty += f.size == 0;
    const Figures& m = mean[r];
    std::printf("%-*s %8zu %6zu%7zu%6s%7s%7s%7s%9s\n", static_cast<int>(label_width), runs[r].label.c_str(), Q.size(),
                empty, m.size, m.kmean >= 0 ? fixed(m.kmean, 1).c_str() : "-", fixed(m.precision, 3).c_str(), fixed(m.recall, 3).c_str(),
                fixed(m.f1, 3).c_str(), fixed(m.score, 2).c_str());
  }
  return 0;
}

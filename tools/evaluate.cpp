// evaluate: judges attr_query's answers against planted communities —
// precision, recall and F1 of each answer, and its keyword score.
#include <algorithm>
#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "attributes/keyword_store.hpp"
#include "graph/cli.hpp"
#include "graph/textio.hpp"
#include "query/query_file.hpp"
#include "graph/same_file.hpp"
#include "tools/svg_chart.hpp"
#include "tools/tool_io.hpp"

namespace {

// Scores the answers of one or more runs against planted communities. read_inputs loads the truth,
// read_runs the answers, and read_keywords the keyword lists of every vertex these name, so it has
// to come after both. judge_all then fills a Sheet of Figures, indexed by run and then by query,
// which the chart and the printed reports share. The readers check that truth and answers have one
// entry per query, and the later code indexes by query number without checking again.
const tk::Option kOptions[] = {
    {.kind = tk::Option::kFlag, .name = "summary", .help = "only the averages"},
    {.kind = tk::Option::kFlag, .name = "tsv", .help = "one tab-separated line per query and run, full precision, no averages"},
    {.kind = tk::Option::kFlag, .name = "members", .help = "under each query, the vertices of each answer (shortened when long)"},
    {.kind = tk::Option::kText,
     .name = "chart",
     .value = "FILE",
     .help = "also write an SVG chart of F1 and size per query, a bar per run"},
};

// The positional order is used by index: args[0] to args[3] are the four input files and every
// argument from args[4] on is a run. read_runs computes args.size() - 4, so fewer than four
// arguments would wrap around.
const tk::ProgramInfo kInfo{
    "evaluate", "[--summary|--tsv] [--members] [--chart FILE] PLANTED QUERIES QUERY_TRUTH KEYWORDS RUN...",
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
    "runs are shown side by side, then one line of averages per run. The chart (--chart) shows\n"
    "per query a bar per run for F1 and for the answer's size, with the planted community's\n"
    "size marked, and each run's mean F1 in the legend; the same figures give the same bytes.\n",
    5,
    kOptions,
    tk::kAnyCount};

// The queries and the planted truth they are judged against.
struct Inputs {
  // Indexed from 0 by the values in truth, so a truth value of 0 means the first planted
  // community.
  std::vector<std::vector<int32_t>> planted;
  tk::QueryLists Q, W;
  std::vector<int32_t> truth;  // per query, its planted community
};

// One answer file under judgement: parse_run fills the strings from the command line, and
// read_runs loads the lists from the files they name.
struct Run {
  std::string label, communities, statistics;
  std::vector<std::vector<int32_t>> answer;
  std::vector<int32_t> kmax;  // empty without statistics
};

// One row of results, used both for a single answer and for a run's averages. The value -1 marks a
// truss level as unknown; kmax is set for single answers and kmean for averages, and cells shows
// whichever applies.
struct Figures {
  double precision = 0, recall = 0, f1 = 0, score = 0;
  size_t size = 0;
  int32_t kmax = -1;
  double kmean = -1;  // averages only: the mean truss level of the answers that have one
};

// Splits at the first '=' and then at the first comma after it. "A=c.txt,s.txt" gives label A,
// communities c.txt and statistics s.txt; a bare "c.txt" serves as its own label. A path that
// contains '=' needs a label in front: "x=a=b" gives label x and file a=b.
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
                     std::span<const int32_t> keywords) {
  // Avoids dividing by a size of zero below.
  if (community.empty()) return 0;
  std::map<int32_t, int64_t> count;
  // Seeding the map with the query keywords makes it the filter as well: a keyword not found in it
  // is ignored by the loop below.
  for (int32_t w : keywords) count[w] = 0;
  for (int32_t v : community)
    for (int32_t k : tk::kw_of(ks, v))
      if (auto it = count.find(k); it != count.end()) ++it->second;
  double sum = 0;
  // Runs over the keyword list and not the map, so a repeated keyword adds its square each time.
  // Keywords {7, 7} with a count of 3 in an answer of 4 vertices give (9 + 9) / 4 = 4.5.
  for (int32_t w : keywords) sum += static_cast<double>(count[w]) * static_cast<double>(count[w]);
  return sum / static_cast<double>(community.size());
}

// Compares sorted copies of the two communities. Answer {1, 2, 3, 4} against planted {2, 3, 4, 5,
// 6, 7} has 3 in common: precision 3/4, recall 3/6, F1 = 2 * 0.75 * 0.5 / 1.25 = 0.6.
Figures judge(const std::vector<int32_t>& answer, const std::vector<int32_t>& planted, const tk::KeywordStore& ks,
              std::span<const int32_t> keywords) {
  Figures f;
  f.size = answer.size();
  std::vector<int32_t> a = answer, p = planted;
  std::sort(a.begin(), a.end());
  a.erase(std::unique(a.begin(), a.end()), a.end());
  std::sort(p.begin(), p.end());
  size_t common = 0;
  // Walks both sorted lists together, always advancing past the smaller value; without the sorting
  // above, matches would be missed.
  for (size_t i = 0, j = 0; i < a.size() && j < p.size();) {
    if (a[i] < p[j]) ++i;
    else if (p[j] < a[i]) ++j;
    else ++common, ++i, ++j;
  }
  // With nothing in common the zeros from Figures stand. This also covers an empty list on either
  // side, and it keeps the F1 denominator above zero.
  if (common > 0) {
    f.precision = static_cast<double>(common) / static_cast<double>(a.size());
    f.recall = static_cast<double>(common) / static_cast<double>(p.size());
    f.f1 = 2 * f.precision * f.recall / (f.precision + f.recall);
  }
  f.score = keyword_score(ks, a, keywords);
  return f;
}

std::string fixed(double v, int precision) { return tk::format_fixed(v, precision); }

// Right-aligns by adding blanks on the left. Text that is already too wide is kept whole, so a
// large number shifts its row but loses no digits.
std::string pad(const std::string& s, size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string members_text(const std::vector<int32_t>& c) {
  std::string s;
  // Up to 16 vertices are listed in full. A list of 17 shows the first 12, then the last one and
  // the total, so a shortened list always leaves out several vertices.
  const size_t shown = c.size() > 16 ? 12 : c.size();
  for (size_t i = 0; i < shown; ++i) {
    if (i) s += ' ';
    s += std::to_string(c[i]);
  }
  if (shown < c.size()) s += " ... " + std::to_string(c.back()) + " (" + std::to_string(c.size()) + " vertices)";
  return s.empty() ? "(empty)" : s;
}

std::string kmax_text(int32_t k) { return k < 0 ? "-" : std::to_string(k); }

tk::Status read_inputs(const tk::Args& args, Inputs& in) {
  if (tk::Status st = tk::tools::read_planted(args[0], in.planted); !st.ok()) return st;
  if (tk::Status st = tk::Readin_query(args[1], in.Q, in.W); !st.ok()) return st;
  // Has to come before the range is computed: with no planted community, last would be -1 and the
  // range for the truth values would be empty.
  if (in.planted.empty()) return tk::Status::fail(args[0] + ": no planted community");
  const int64_t last = static_cast<int64_t>(in.planted.size()) - 1;
  if (tk::Status st = tk::tools::read_ints(args[2], 0, last, "planted community", in.truth); !st.ok()) return st;
  // judge_all and the printing functions read truth[i] for every query i, so the counts must match
  // exactly.
  if (in.truth.size() != in.Q.size())
    return tk::Status::fail(args[2] + ": " + std::to_string(in.truth.size()) + " entries for " +
                            std::to_string(in.Q.size()) + " queries");
  return {};
}

// The runs named after the four input files, each with one answer per query.
tk::Status read_runs(const tk::Args& args, const Inputs& in, std::vector<Run>& runs) {
  runs.resize(args.size() - 4);
  for (size_t r = 0; r < runs.size(); ++r) {
    Run& run = runs[r];
    if (tk::Status st = parse_run(args[4 + r], run); !st.ok()) return st;
    if (tk::Status st = tk::tools::read_communities(run.communities, run.answer); !st.ok()) return st;
    // Answers are matched to queries by position alone, so a file of a different length cannot be
    // judged.
    if (run.answer.size() != in.Q.size())
      return tk::Status::fail(run.communities + ": " + std::to_string(run.answer.size()) + " communities for " +
                              std::to_string(in.Q.size()) + " queries");
    // Without a statistics file kmax stays empty; judge_all tests for that before indexing it.
    if (!run.statistics.empty())
      if (tk::Status st = tk::tools::read_truss_levels(run.statistics, in.Q.size(), run.kmax); !st.ok()) return st;
  }
  return {};
}

// The keywords of every vertex that is judged: the keyword reader needs the
// vertex range, and the planted communities, the queries and the answers
// name every such vertex.
tk::Status read_keywords(const std::string& path, const Inputs& in, const std::vector<Run>& runs, tk::KeywordStore& ks) {
  int32_t max_id = 0;
  auto cover = [&](const std::vector<std::vector<int32_t>>& lists) {
    for (const auto& c : lists)
      for (int32_t v : c) max_id = std::max(max_id, v);
  };
  cover(in.planted);
  for (int32_t v : in.Q.items) max_id = std::max(max_id, v);
  for (const Run& run : runs) cover(run.answer);
  // A graph without edges, in which only the vertex count is set, to give the keyword reader its
  // range. If the highest vertex named anywhere is 41, n becomes 42, so that vertex is still
  // inside.
  tk::GraphStore range;
  range.n = max_id + 1;
  return tk::Readin_keyword(path, range, tk::kQueryKeywordLimit, ks);
}

using Sheet = std::vector<std::vector<Figures>>;  // per run, per query

// The sheet is sized in full beforehand, so fig[r][i] exists for every run and query, and runs
// keep their command line order.
Sheet judge_all(const Inputs& in, const std::vector<Run>& runs, const tk::KeywordStore& ks) {
  Sheet fig(runs.size(), std::vector<Figures>(in.Q.size()));
  for (size_t r = 0; r < runs.size(); ++r)
    for (size_t i = 0; i < in.Q.size(); ++i) {
      fig[r][i] = judge(runs[r].answer[i], in.planted[in.truth[i]], ks, in.W[i]);
      if (!runs[r].kmax.empty()) fig[r][i].kmax = runs[r].kmax[i];
    }
  return fig;
}

// Queries form the outer loop, so the lines of all runs for one query stand together. Query
// numbers start at 1, while the planted column shows the community index, which starts at 0.
void print_tsv(const Inputs& in, const std::vector<Run>& runs, const Sheet& fig) {
  std::printf("query\tplanted\tlabel\tsize\tkmax\tprecision\trecall\tf1\tscore\n");
  for (size_t i = 0; i < in.Q.size(); ++i)
    for (size_t r = 0; r < runs.size(); ++r) {
      const Figures& f = fig[r][i];
      std::printf("%zu\t%d\t%s\t%zu\t%s\t%s\t%s\t%s\t%s\n", i + 1, in.truth[i], runs[r].label.c_str(), f.size,
                  kmax_text(f.kmax).c_str(), fixed(f.precision, 6).c_str(), fixed(f.recall, 6).c_str(),
                  fixed(f.f1, 6).c_str(), fixed(f.score, 6).c_str());
    }
}

// The averages of one run over all queries.
Figures mean_of(const std::vector<Figures>& figs, size_t queries) {
  Figures m;
  double k_sum = 0, size_sum = 0;
  size_t k_count = 0;
  for (const Figures& f : figs) {
    m.precision += f.precision;
    m.recall += f.recall;
    m.f1 += f.f1;
    m.score += f.score;
    size_sum += static_cast<double>(f.size);
    // Answers without a truss level are left out of both the sum and the count. Levels 4, unknown
    // and 6 average to 5.0, whereas the other figures are divided by the number of queries and so
    // are pulled down by empty answers.
    if (f.kmax >= 0) k_sum += f.kmax, ++k_count;
  }
  // With no queries every sum is zero, and dividing by 1 keeps the averages at zero.
  const double q = queries == 0 ? 1 : static_cast<double>(queries);
  m.precision /= q;
  m.recall /= q;
  m.f1 /= q;
  m.score /= q;
  // Rounds to the nearest whole vertex: sizes 3 and 4 average 3.5 and are shown as 4.
  m.size = static_cast<size_t>(size_sum / q + 0.5);
  if (k_count) m.kmean = k_sum / static_cast<double>(k_count);
  return m;
}

// The headings are 7, 5, 7, 7, 7 and 9 characters wide, the widths that cells pads to. Change both
// together, or the columns no longer line up.
const char* const kCols = "   size    k   prec    rec     F1    score";

std::string cells(const Figures& f) {
  std::string k = f.kmean >= 0 ? fixed(f.kmean, 1) : kmax_text(f.kmax);
  return pad(std::to_string(f.size), 7) + pad(k, 5) + pad(fixed(f.precision, 3), 7) + pad(fixed(f.recall, 3), 7) +
         pad(fixed(f.f1, 3), 7) + pad(fixed(f.score, 2), 9);
}

// The runs side by side, one row per query, then the row of averages.
void print_table(const Inputs& in, const std::vector<Run>& runs, const Sheet& fig, const std::vector<Figures>& mean,
                 bool members) {
  const size_t width = std::string(kCols).size();
  // The 20 blanks cover the left columns of 5, 8 and 7 characters; the "mean" text below is padded
  // to the same width.
  std::string head1 = std::string(20, ' '), head2 = "query planted   size";
  for (const Run& run : runs) {
    std::string label = " " + run.label;
    // The test keeps the unsigned subtraction from wrapping when a label is longer than its
    // column.
    head1 += " |" + label + std::string(width > label.size() ? width - label.size() : 0, ' ');
    head2 += " |" + std::string(kCols);
  }
  // The padding after the last label would leave trailing blanks on the line.
  head1.erase(head1.find_last_not_of(' ') + 1);
  std::printf("%s\n%s\n", head1.c_str(), head2.c_str());
  for (size_t i = 0; i < in.Q.size(); ++i) {
    std::string row = pad(std::to_string(i + 1), 5) + pad(std::to_string(in.truth[i]), 8) +
                      pad(std::to_string(in.planted[in.truth[i]].size()), 7);
    for (size_t r = 0; r < runs.size(); ++r) row += " |" + cells(fig[r][i]);
    std::printf("%s\n", row.c_str());
    if (members)
      for (const Run& run : runs) std::printf("      %s: %s\n", run.label.c_str(), members_text(run.answer[i]).c_str());
  }
  std::string row = "mean                ";
  for (size_t r = 0; r < runs.size(); ++r) row += " |" + cells(mean[r]);
  std::printf("%s\n\n", row.c_str());
}

void print_summary(const Inputs& in, const std::vector<Run>& runs, const Sheet& fig, const std::vector<Figures>& mean) {
  // Starts at 6, the length of the heading "method", and grows to fit the longest label.
  size_t label_width = 6;
  for (const Run& run : runs) label_width = std::max(label_width, run.label.size());
  std::printf("%-*s  queries  empty   size     k   prec    rec     F1    score\n", static_cast<int>(label_width),
              "method");
  for (size_t r = 0; r < runs.size(); ++r) {
    size_t empty = 0;
    for (const Figures& f : fig[r]) empty += f.size == 0;
    const Figures& m = mean[r];
    // The strings from fixed are temporaries that live until the printf call is complete. Storing
    // one of these c_str() pointers in a variable beforehand would leave it dangling.
    std::printf("%-*s %8zu %6zu%7zu%6s%7s%7s%7s%9s\n", static_cast<int>(label_width), runs[r].label.c_str(),
                in.Q.size(), empty, m.size, m.kmean >= 0 ? fixed(m.kmean, 1).c_str() : "-",
                fixed(m.precision, 3).c_str(), fixed(m.recall, 3).c_str(), fixed(m.f1, 3).c_str(),
                fixed(m.score, 2).c_str());
  }
}

// The tab-separated form returns before any averages are made and takes precedence over --summary.
// With --summary the table is skipped, and with it the member lists, which only print_table
// writes.
void print_report(const tk::Args& args, const Inputs& in, const std::vector<Run>& runs, const Sheet& fig) {
  if (args.flag("tsv")) return print_tsv(in, runs, fig);
  std::vector<Figures> mean;
  for (const std::vector<Figures>& f : fig) mean.push_back(mean_of(f, in.Q.size()));
  if (!args.flag("summary")) print_table(in, runs, fig, mean, args.flag("members"));
  print_summary(in, runs, fig, mean);
}

// The chart must not replace any file the run reads.
void refuse_chart_over_inputs(const tk::Args& args) {
  const std::string& chart = args.text("chart");
  for (size_t i = 0; i < args.size(); ++i) {
    Run run;
    std::string names[2] = {args[i], ""};
    // A run argument stands for up to two files, so it is split before comparing. If it does not
    // parse, the whole argument is compared as a name, and read_runs returns the parse error
    // later.
    if (i >= 4 && parse_run(args[i], run).ok()) names[0] = run.communities, names[1] = run.statistics;
    for (const std::string& name : names) {
      // A run without statistics, and the unused second slot of the first four arguments, have no
      // file to compare.
      if (name.empty()) continue;
      const std::string conflict = tk::same_file_conflict({{"input", name}}, {{"--chart", chart}});
      if (!conflict.empty()) tk::usage_error(kInfo, conflict);
    }
  }
}

// Fills the chart data by query position: planted_size and each run's f1 and size all have one
// entry per query, in the same order.
tk::Status write_chart(const std::string& path, const Inputs& in, const std::vector<Run>& runs, const Sheet& fig) {
  tk::tools::ChartData d;
  d.title = "F1 and size per query";
  for (size_t i = 0; i < in.Q.size(); ++i)
    d.planted_size.push_back(static_cast<int64_t>(in.planted[in.truth[i]].size()));
  for (size_t r = 0; r < runs.size(); ++r) {
    tk::tools::ChartRun run{runs[r].label, {}, {}};
    for (const Figures& f : fig[r]) {
      run.f1.push_back(f.f1);
      run.size.push_back(static_cast<int64_t>(f.size));
    }
    d.runs.push_back(std::move(run));
  }
  tk::OutFile out;
  if (tk::Status st = out.open(path); !st.ok()) return st;
  out.put(tk::tools::chart_svg(d));
  return out.commit();
}

}  // namespace

int main(int argc, char** argv) {
  const tk::Args args = tk::parse_command_line(kInfo, argc, argv);
  // Checked before any input is read, since it needs only the names on the command line.
  if (args.given("chart")) refuse_chart_over_inputs(args);
  Inputs in;
  tk::check(kInfo, read_inputs(args, in));
  std::vector<Run> runs;
  tk::check(kInfo, read_runs(args, in, runs));
  tk::KeywordStore ks;
  tk::check(kInfo, read_keywords(args[3], in, runs, ks));
  const Sheet fig = judge_all(in, runs, ks);
  // The chart and the report use the same sheet, so their F1 values and sizes cannot differ.
  if (args.given("chart")) tk::check(kInfo, write_chart(args.text("chart"), in, runs, fig));
  print_report(args, in, runs, fig);
  return 0;
}

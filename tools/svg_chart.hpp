// The chart of evaluate --chart: per query, one bar per run for F1 (0 to 1)
// and one for the answer's size next to the planted community's size. Plain
// SVG text built from integers and fixed-point numbers only, so the same
// figures give the same bytes everywhere.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "graph/textio.hpp"

namespace tk::tools {

struct ChartRun {
  std::string label;
  std::vector<double> f1;     // per query, 0..1
  std::vector<int64_t> size;  // per query, vertices of the answer
};

struct ChartData {
  std::string title;
  std::vector<int64_t> planted_size;  // per query
  std::vector<ChartRun> runs;
};

// Text with the five characters that XML gives a meaning escaped.
inline std::string xml_text(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// The smallest of 1, 2, 5 times a power of ten that is at least v (v >= 1):
// the size axis ends there, so its ticks are round numbers.
inline int64_t round_ceiling(int64_t v) {
  int64_t p = 1;
  for (;;) {
    for (int64_t m : {1, 2, 5})
      if (m * p >= v) return m * p;
    p *= 10;
  }
}

// Colours of the runs, in order, repeated past the sixth.
inline const char* run_colour(size_t r) {
  static const char* const kColours[] = {"#1b9e77", "#d95f02", "#7570b3", "#e7298a", "#66a61e", "#e6ab02"};
  return kColours[r % 6];
}

inline std::string chart_svg(const ChartData& d) {
  const int64_t queries = static_cast<int64_t>(d.planted_size.size());
  const int64_t runs = static_cast<int64_t>(d.runs.size());
  // Geometry in whole pixels: a bar per run per query, a gap between queries.
  const int64_t bar = 10, gap = 14, group = std::max<int64_t>(runs, 1) * bar + gap;
  const int64_t left = 56, right = 16, panel = 150, between = 54, bottom = 40;
  const int64_t plot_w = std::max<int64_t>(queries, 1) * group;
  const int64_t width = std::max<int64_t>(left + plot_w + right, 420);

  // Legend entries: a swatch per run with its mean F1, then the planted size
  // mark; rows wrap at the chart's width (text about 6 pixels a character).
  struct Entry {
    std::string text;
    const char* colour;  // nullptr: the planted size mark
    int64_t x = 0, y = 0;
  };
  std::vector<Entry> legend;
  for (int64_t r = 0; r < runs; ++r) {
    const ChartRun& run = d.runs[static_cast<size_t>(r)];
    double mean = 0;
    for (double f : run.f1) mean += f;
    if (!run.f1.empty()) mean /= static_cast<double>(run.f1.size());
    legend.push_back({run.label + " (mean F1 " + format_fixed(mean, 3) + ")", run_colour(static_cast<size_t>(r))});
  }
  legend.push_back({"planted community size", nullptr});
  int64_t lx = left, ly = 28;
  for (Entry& e : legend) {
    const int64_t w = 14 + static_cast<int64_t>(e.text.size()) * 6 + 16;
    if (lx > left && lx + w > width - right) lx = left, ly += 16;
    e.x = lx, e.y = ly;
    lx += w;
  }
  const int64_t top = ly + 36;
  const int64_t f1_top = top, size_top = top + panel + between;
  const int64_t height = size_top + panel + bottom;

  int64_t largest = 1;
  for (int64_t s : d.planted_size) largest = std::max(largest, s);
  for (const ChartRun& run : d.runs)
    for (int64_t s : run.size) largest = std::max(largest, s);
  const int64_t size_max = round_ceiling(largest);

  std::string s;
  auto num = [&](int64_t v) { s += std::to_string(v); };
  auto fixed = [&](double v, int digits) { s += format_fixed(v, digits); };
  // y of a value in a panel whose top is `panel_top`, as a fixed-point text.
  auto y_of = [&](int64_t panel_top, double fraction) { fixed(static_cast<double>(panel_top) + panel * (1 - fraction), 1); };

  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  num(width);
  s += "\" height=\"";
  num(height);
  s += "\" viewBox=\"0 0 ";
  num(width);
  s += ' ';
  num(height);
  s += "\" font-family=\"Helvetica, Arial, sans-serif\" font-size=\"11\">\n";
  s += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  s += "<text x=\"";
  num(left);
  s += "\" y=\"18\" font-size=\"13\" font-weight=\"bold\">" + xml_text(d.title) + "</text>\n";
  for (const Entry& e : legend) {
    if (e.colour) {
      s += "<rect x=\"";
      num(e.x);
      s += "\" y=\"";
      num(e.y);
      s += "\" width=\"10\" height=\"10\" fill=\"";
      s += e.colour;
      s += "\"/>";
    } else {
      s += "<line x1=\"";
      num(e.x - 1);
      s += "\" y1=\"";
      num(e.y + 5);
      s += "\" x2=\"";
      num(e.x + 11);
      s += "\" y2=\"";
      num(e.y + 5);
      s += "\" stroke=\"#000000\" stroke-width=\"2\"/>";
    }
    s += "<text x=\"";
    num(e.x + 14);
    s += "\" y=\"";
    num(e.y + 9);
    s += "\">" + xml_text(e.text) + "</text>\n";
  }

  // Axes, gridlines and tick labels of both panels.
  auto panel_frame = [&](int64_t panel_top, const std::string& name, const std::vector<std::string>& ticks) {
    s += "<text x=\"";
    num(left);
    s += "\" y=\"";
    num(panel_top - 8);
    s += "\" font-weight=\"bold\">" + xml_text(name) + "</text>\n";
    const size_t n = ticks.size() - 1;
    for (size_t i = 0; i <= n; ++i) {
      const double fraction = static_cast<double>(i) / static_cast<double>(n);
      s += "<line x1=\"";
      num(left);
      s += "\" x2=\"";
      num(left + plot_w);
      s += "\" y1=\"";
      y_of(panel_top, fraction);
      s += "\" y2=\"";
      y_of(panel_top, fraction);
      s += i == 0 ? "\" stroke=\"#000000\"/>" : "\" stroke=\"#dddddd\"/>";
      s += "<text x=\"";
      num(left - 6);
      s += "\" y=\"";
      fixed(static_cast<double>(panel_top) + panel * (1 - fraction) + 4, 1);
      s += "\" text-anchor=\"end\">" + ticks[i] + "</text>\n";
    }
  };
  panel_frame(f1_top, "F1 against the planted community", {"0", "0.25", "0.5", "0.75", "1"});
  std::vector<std::string> size_ticks;
  for (int64_t i = 0; i <= 4; ++i) size_ticks.push_back(format_fixed(static_cast<double>(size_max * i) / 4, size_max % 4 ? 1 : 0));
  panel_frame(size_top, "size of the answer (vertices)", size_ticks);

  // A bar from the panel's base up to `fraction` of its height.
  auto bar_rect = [&](int64_t x, int64_t panel_top, double fraction, const char* colour, const std::string& tip) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    s += "<rect x=\"";
    num(x);
    s += "\" y=\"";
    y_of(panel_top, fraction);
    s += "\" width=\"";
    num(bar - 1);
    s += "\" height=\"";
    fixed(panel * fraction, 1);
    s += "\" fill=\"";
    s += colour;
    s += "\"><title>" + xml_text(tip) + "</title></rect>\n";
  };
  for (int64_t q = 0; q < queries; ++q) {
    const int64_t x0 = left + q * group + gap / 2;
    for (int64_t r = 0; r < runs; ++r) {
      const ChartRun& run = d.runs[static_cast<size_t>(r)];
      const size_t i = static_cast<size_t>(q);
      const double f1 = i < run.f1.size() ? run.f1[i] : 0;
      const int64_t size = i < run.size.size() ? run.size[i] : 0;
      const std::string who = "query " + std::to_string(q + 1) + ", " + run.label;
      bar_rect(x0 + r * bar, f1_top, f1, run_colour(static_cast<size_t>(r)), who + ": F1 " + format_fixed(f1, 3));
      bar_rect(x0 + r * bar, size_top, static_cast<double>(size) / static_cast<double>(size_max),
               run_colour(static_cast<size_t>(r)), who + ": " + std::to_string(size) + " vertices");
    }
    // The planted community's size across the query's bars.
    const double planted = static_cast<double>(d.planted_size[static_cast<size_t>(q)]) / static_cast<double>(size_max);
    s += "<line x1=\"";
    num(x0 - 2);
    s += "\" x2=\"";
    num(x0 + std::max<int64_t>(runs, 1) * bar + 1);
    s += "\" y1=\"";
    y_of(size_top, planted);
    s += "\" y2=\"";
    y_of(size_top, planted);
    s += "\" stroke=\"#000000\" stroke-width=\"2\"><title>query ";
    num(q + 1);
    s += ": planted community of ";
    num(d.planted_size[static_cast<size_t>(q)]);
    s += " vertices</title></line>\n";
    // Query numbers under both panels.
    for (int64_t panel_top : {f1_top, size_top}) {
      s += "<text x=\"";
      num(x0 + std::max<int64_t>(runs, 1) * bar / 2);
      s += "\" y=\"";
      num(panel_top + panel + 14);
      s += "\" text-anchor=\"middle\">";
      num(q + 1);
      s += "</text>\n";
    }
  }
  s += "<text x=\"";
  num(left + plot_w / 2);
  s += "\" y=\"";
  num(height - 8);
  s += "\" text-anchor=\"middle\">query</text>\n";
  s += "</svg>\n";
  return s;
}

}  // namespace tk::tools

/*
 * Turns a command line into typed values by looking each option up in the program's table, and
 * writes the help and usage texts from the same table. parse_options first fills in the defaults,
 * then looks for a request for help or version, and then reads the arguments from left to right,
 * passing option values through convert, which checks type and range. The values lie in a vector
 * parallel to the table, so that the index from find_option serves both. The accessors of Args
 * look the name up again and abort when the table has no such option of the right kind.
 */
#include "graph/options.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace tk {
namespace {

// The table entry named `name` (never a heading), or -1.
int find_option(const ProgramInfo& info, std::string_view name) {
  for (size_t i = 0; i < info.options.size(); ++i)
    if (info.options[i].kind != Option::kHeading && name == info.options[i].name) return static_cast<int>(i);
  return -1;
}

// Shortest text that reads back as v: range bounds in messages look as they
// were written in the table.
std::string number_text(double v) {
  char buf[64];
  // to_chars writes no terminating zero, so the length comes from the end it returns.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Converts the text of option `o` into `v`; false with a message when the
// text is not a value the option accepts.
bool convert(const Option& o, const std::string& text, Args::Value& v, std::string& message) {
  const std::string opt = std::string("--") + o.name;
  v.text = text;
  switch (o.kind) {
    case Option::kInt: {
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v.i);
      // The whole text must be consumed, so "12x" is refused, as are a leading space or "+", which
      // from_chars does not accept. A number too large for 64 bits also ends here, not in the
      // range message.
      if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        message = opt + " expects an integer, found '" + text + "'";
        return false;
      }
      if (v.i < o.lo || v.i > o.hi) {
        message = opt + " " + text + " is out of range " + std::to_string(o.lo) + ".." + std::to_string(o.hi);
        return false;
      }
      return true;
    }
    case Option::kReal: {
      char* end = nullptr;
      v.r = std::strtod(text.c_str(), &end);
      // strtod skips leading white space and leaves `end` at the start of an empty text, where it
      // finds the terminator. Both cases therefore need their own test.
      if (text.empty() || *end != '\0' || std::isspace(static_cast<unsigned char>(text[0]))) {
        message = opt + " expects a number, found '" + text + "'";
        return false;
      }
      // Written as a negation so that "nan", which strtod accepts and which fails every
      // comparison, is refused too.
      if (!(v.r >= o.min && v.r <= o.max)) {
        message = opt + " " + text + " is out of range " + number_text(o.min) + ".." + number_text(o.max);
        return false;
      }
      return true;
    }
    case Option::kChoice: {
      // The words are compared whole, and v.i counts those passed: with choices "a|b|c", the text
      // "c" leaves v.i at 2. At the last word `bar` is npos, and substr then takes all that
      // remains.
      std::string_view words(o.choices);
      v.i = 0;
      for (;;) {
        const size_t bar = words.find('|');
        if (words.substr(0, bar) == text) return true;
        if (bar == std::string_view::npos) break;
        words.remove_prefix(bar + 1);
        ++v.i;
      }
      std::string list(o.choices);
      for (char& c : list)
        if (c == '|') c = ' ';
      message = opt + " expects one of " + list + ", found '" + text + "'";
      return false;
    }
    default:
      return true;
  }
}

// A default that its own option refuses is a mistake in the program's table.
[[noreturn]] void bad_table(const ProgramInfo& info, const std::string& what) {
  std::fprintf(stderr, "%s: option table: %s\n", info.name, what.c_str());
  std::abort();
}

}  // namespace

const Args::Value& Args::at(std::string_view name, int kind) const {
  // Without an `info`, as in an Args that was never parsed, every name counts as unknown and ends
  // in the abort.
  const int i = info ? find_option(*info, name) : -1;
  if (i < 0 || (kind >= 0 && info->options[i].kind != kind))
    bad_table(info ? *info : ProgramInfo{"?", "", "", 0}, "no option --" + std::string(name) + " of that kind");
  return values[static_cast<size_t>(i)];
}

bool Args::given(std::string_view name) const { return at(name, -1).given; }
bool Args::has(std::string_view name) const { return info && find_option(*info, name) >= 0; }
int64_t Args::integer(std::string_view name) const { return at(name, Option::kInt).i; }
double Args::real(std::string_view name) const { return at(name, Option::kReal).r; }
const std::string& Args::text(std::string_view name) const {
  // A choice keeps its word in `text` as well, so the kind asked of at() follows the table. An
  // unknown name is asked for as kText and aborts there.
  const int i = info ? find_option(*info, name) : -1;
  return at(name, i >= 0 && info->options[i].kind == Option::kChoice ? Option::kChoice : Option::kText).text;
}
size_t Args::choice(std::string_view name) const { return static_cast<size_t>(at(name, Option::kChoice).i); }

int thread_count(const Args& args) {
  // given() aborts on a table without a "threads" entry, so only programs that declare one may
  // call this.
  if (args.given("threads")) return static_cast<int>(args.integer("threads"));
  // hardware_concurrency may return 0 when the number is not known.
  const unsigned hw = std::thread::hardware_concurrency();
  return hw == 0 ? 1 : static_cast<int>(hw);
}

ParseOutcome parse_options(const ProgramInfo& info, int argc, const char* const* argv, Args& out) {
  out = Args{};
  // Only the pointer is kept, so `info` must outlive `out`.
  out.info = &info;
  // Headings get an unused slot too, which keeps the indexes of values and options equal.
  out.values.resize(info.options.size());
  for (size_t i = 0; i < info.options.size(); ++i) {
    const Option& o = info.options[i];
    if (o.kind == Option::kHeading || !o.def) continue;
    std::string message;
    if (!convert(o, o.def, out.values[i], message)) bad_table(info, "default: " + message);
    // `given` stays false, which is how a caller tells a default from a typed value.
    out.values[i].set = true;
  }

  // --help and --version win over anything else on the line, so that they
  // work whatever else was typed.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    // This scan does not know which arguments are values: "--seed --help" asks for help, while
    // "--seed=--help" does not match here.
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return {ParseOutcome::kHelp, ""};
    if (std::strcmp(argv[i], "--version") == 0) return {ParseOutcome::kVersion, ""};
  }

  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A lone "-" is positional, and so is an empty argument. A bare "-5" is taken for an option
    // and refused unless "--" came before it.
    if (options_end || a == "-" || a.empty() || a[0] != '-') {
      out.positional.push_back(a);
      continue;
    }
    if (a == "--") {
      options_end = true;
      continue;
    }
    const size_t eq = a.find('=');
    // Cut at the first '=' only, so "--out=a=b" has the name "--out" and the value "a=b". Without
    // an '=' the name is the whole argument.
    const std::string name = a.substr(0, eq);
    // A single dash finds nothing in the table: "-x" is always an unknown option.
    const int k = a.rfind("--", 0) == 0 ? find_option(info, std::string_view(name).substr(2)) : -1;
    if (k < 0) return {ParseOutcome::kUsage, "unknown option '" + name + "'"};
    const Option& o = info.options[static_cast<size_t>(k)];
    Args::Value& v = out.values[static_cast<size_t>(k)];
    if (o.kind == Option::kFlag) {
      if (eq != std::string::npos) return {ParseOutcome::kUsage, "option " + name + " takes no value"};
      v.i = 1;
    } else {
      std::string text;
      if (eq != std::string::npos) {
        text = a.substr(eq + 1);
      } else {
        if (i + 1 >= argc) return {ParseOutcome::kUsage, "option " + name + " needs a value"};
        // The next argument is taken whatever it looks like, so "--seed -5" passes -5 on to
        // convert.
        text = argv[++i];
      }
      std::string message;
      if (!convert(o, text, v, message)) return {ParseOutcome::kUsage, message};
    }
    v.given = v.set = true;  // the last one given wins
  }

  const size_t least = static_cast<size_t>(info.nargs);
  // With nargs 2 and max_args -1 both bounds are 2.
  const size_t most = info.max_args < info.nargs ? least : static_cast<size_t>(info.max_args);
  // The empty message makes usage_text show the usage line without a complaint.
  if (out.positional.size() < least) return {ParseOutcome::kUsage, ""};
  if (out.positional.size() > most)
    return {ParseOutcome::kUsage, "unexpected argument '" + out.positional[most] + "'"};
  return {};
}

std::string help_text(const ProgramInfo& info) {
  std::string s = std::string("usage: ") + info.name + " " + info.args + "\n\n" + info.help;
  if (info.options.empty()) return s;

  // The descriptions start in one column, past the widest "--name VALUE"
  // up to a limit; a longer one pushes only its own first line.
  auto left = [](const Option& o) {
    std::string l = std::string("  --") + o.name;
    // A choice without a `value` of its own shows its words, such as "a|b".
    const char* value = o.kind == Option::kChoice && !*o.value ? o.choices : o.value;
    if (o.kind != Option::kFlag && *value) l += std::string(" ") + value;
    return l;
  };
  size_t column = 0;
  for (const Option& o : info.options)
    if (o.kind != Option::kHeading) column = std::max(column, left(o).size());
  // The column is at most 24. With that column, a left part of 10 characters is padded by 14
  // spaces, and one of 30 gets just two.
  column = std::min<size_t>(column, 22) + 2;

  if (info.options[0].kind != Option::kHeading) s += "\nOptions:\n";
  for (const Option& o : info.options) {
    if (o.kind == Option::kHeading) {
      s += std::string("\n") + o.help + "\n";
      continue;
    }
    std::string text = o.help;
    // The default goes after the last line of the description, before the text is split into
    // lines.
    if (o.def) text += std::string(text.empty() ? "" : " ") + "(default " + o.def + ")";
    std::string l = left(o);
    l += std::string(l.size() + 2 <= column ? column - l.size() : 2, ' ');
    size_t start = 0;
    for (;;) {
      const size_t nl = text.find('\n', start);
      s += l + text.substr(start, nl == std::string::npos ? std::string::npos : nl - start) + "\n";
      if (nl == std::string::npos) break;
      start = nl + 1;
      // Later lines of a description start with blanks in place of the option's name.
      l.assign(column, ' ');
    }
  }
  return s;
}

std::string usage_text(const ProgramInfo& info, const std::string& what) {
  std::string s = std::string("usage: ") + info.name + " " + info.args + "\n";
  if (!what.empty()) s += std::string(info.name) + ": " + what + "\n";
  return s + "(" + info.name + " --help explains the arguments)\n";
}

}  // namespace tk

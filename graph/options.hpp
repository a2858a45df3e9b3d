// The one command-line dialect of the programs and the tools: a declared
// table of options, "--name VALUE" or "--name=VALUE" anywhere among the
// positional arguments, an exact count of positional arguments, and --help
// generated from the table.
#pragma once

#include <climits>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tk {

// One entry of a program's option table. Written with designated
// initialisers, e.g.
//   {.kind = Option::kInt, .name = "seed", .value = "S", .help = "random seed", .def = "1", .lo = 0}
struct Option {
  enum Kind {
    kFlag,     // --name, no value
    kInt,      // --name N, an integer in [lo, hi]
    kReal,     // --name X, a number in [min, max]
    kText,     // --name TEXT, any text (a file name, say)
    kChoice,   // --name WORD, one of `choices`
    kHeading,  // no option: `help` is a heading line of the --help text
  };
  Kind kind = kFlag;
  const char* name = "";   // without the leading "--"
  const char* value = "";  // what --help shows after the name: "FILE", "N"
  const char* help = "";   // lines after the first ("\n") are indented under it
  // The value when the option is not given, written as on the command line
  // and shown by --help; nullptr when the program works it out itself.
  const char* def = nullptr;
  int64_t lo = INT64_MIN, hi = INT64_MAX;
  double min = -1e308, max = 1e308;
  const char* choices = "";  // kChoice: the words, separated by '|'
};

// Placed where max_args asks for any number of positional arguments.
constexpr int kAnyCount = INT_MAX;

struct ProgramInfo {
  const char* name;
  const char* args;   // e.g. "EDGELIST INDEX"
  const char* help;   // the rest of --help: arguments and file formats
  int nargs;          // positional arguments required
  std::span<const Option> options = {};  // in the order --help lists them
  int max_args = -1;  // positional arguments allowed; below nargs: exactly nargs
};

// The worker threads of a parallel program: one table entry, read back with
// thread_count().
inline constexpr Option kThreadsOption{.kind = Option::kInt,
                                       .name = "threads",
                                       .value = "N",
                                       .help = "worker threads (default: every hardware thread)",
                                       .lo = 1,
                                       .hi = 4096};
// The same entry in a program's own words for --help.
constexpr Option threads_option(const char* help) {
  Option o = kThreadsOption;
  o.help = help;
  return o;
}

// A parsed command line: the positional arguments in order and the value of
// every option of the table, given or default.
struct Args {
  struct Value {
    bool given = false;
    bool set = false;  // given, or a default exists
    int64_t i = 0;     // kInt; kChoice: index among the choices; kFlag: 1 when given
    double r = 0;
    std::string text;  // as written
  };
  const ProgramInfo* info = nullptr;
  std::vector<std::string> positional;
  std::vector<Value> values;  // one per entry of info->options

  size_t size() const { return positional.size(); }
  const std::string& operator[](size_t i) const { return positional[i]; }

  // Each names an option of the table (asking for another is a programming
  // error and aborts). Without a default, integer() and real() of an option
  // that was not given are 0 and text() is "": ask given() first.
  bool given(std::string_view name) const;
  // Whether the table has an option of that name, for code shared by
  // programs whose tables differ.
  bool has(std::string_view name) const;
  bool flag(std::string_view name) const { return given(name); }
  int64_t integer(std::string_view name) const;
  double real(std::string_view name) const;
  const std::string& text(std::string_view name) const;
  size_t choice(std::string_view name) const;  // index in `choices`

 private:
  const Value& at(std::string_view name, int kind) const;  // kind -1: any
};

// --threads when given, else every hardware thread (at least one).
int thread_count(const Args& args);

// What a command line asks for. kUsage carries the message of what is wrong.
struct ParseOutcome {
  enum Kind { kRun, kHelp, kVersion, kUsage } kind = kRun;
  std::string message;
};

// Reads the command line against info's table without printing or exiting,
// so that the same rules can be checked in process.
ParseOutcome parse_options(const ProgramInfo& info, int argc, const char* const* argv, Args& out);

// The text of --help: the usage line, the program's text, then the options.
std::string help_text(const ProgramInfo& info);
// The text of a usage error on standard error; `what` may be empty.
std::string usage_text(const ProgramInfo& info, const std::string& what);
// The exit status of an outcome that ends the program: 0 help and version, 2 usage.
inline int exit_status(ParseOutcome::Kind k) { return k == ParseOutcome::kUsage ? 2 : 0; }

}  // namespace tk

// The command-line dialect of every program and tool, checked in process on
// a table that has each kind of option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/options.hpp"

namespace tk {
namespace {

// The order here is the order of the help text, which a test below compares in full, so a changed
// entry changes that text too. A choice is reported by its position in the list: bulk is 0, basic
// 1 and local 2.
const Option kOptions[] = {
    {.kind = Option::kFlag, .name = "raw", .help = "keep repeats"},
    {.kind = Option::kInt, .name = "seed", .value = "S", .help = "random seed", .def = "1", .lo = 0, .hi = 100},
    {.kind = Option::kReal, .name = "p", .value = "P", .help = "edge chance", .def = "0.5", .min = 0, .max = 1},
    {.kind = Option::kHeading, .help = "Output:"},
    {.kind = Option::kText, .name = "out", .value = "FILE", .help = "output file,\n\"-\" for standard output"},
    {.kind = Option::kChoice, .name = "method", .help = "how", .def = "bulk", .choices = "bulk|basic|local"},
    kThreadsOption,
};
// Two positional arguments are required and no maximum is given, which here means exactly two: the
// case "a b c" is refused.
const ProgramInfo kInfo{"prog", "A B [options]", "Does things.\n", 2, kOptions};

struct Parsed {
  ParseOutcome outcome;
  Args args;
};

// Puts the program name in front as argv[0], as main would receive it. The pointers borrow from
// words, so the list must be complete before they are taken. Unlike main's argv, this one has no
// null pointer at its end; the parser has to go by the count.
Parsed parse(const ProgramInfo& info, std::vector<std::string> words) {
  words.insert(words.begin(), info.name);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  Parsed p;
  p.outcome = parse_options(info, static_cast<int>(argv.size()), argv.data(), p.args);
  return p;
}

// Turns a word list into one string, so that positional arguments can be written in the table as
// "a b".
std::string joined(const std::vector<std::string>& xs) {
  std::string s;
  for (const std::string& x : xs) s += (s.empty() ? "" : " ") + x;
  return s;
}

TEST(Options, CommandLines) {
  // The defaults repeat those of kOptions, so a row names only what it changes: "--seed=7
  // --p=0.25" lists 7 and 0.25 and leaves raw false and method 0. A default changed in one place
  // must be changed in the other. Too few arguments is a usage error with an empty message.
  struct Case {
    std::vector<std::string> words;
    ParseOutcome::Kind kind;
    std::string message = "";     // usage errors: the message
    std::string positional = "";  // runs: the positional arguments, then the values below
    int64_t seed = 1;
    double p = 0.5;
    bool raw = false;
    size_t method = 0;
  } cases[] = {
      {{"a", "b"}, ParseOutcome::kRun, "", "a b"},
      {{"--seed", "7", "a", "b"}, ParseOutcome::kRun, "", "a b", 7},
      {{"a", "b", "--seed=7", "--p=0.25"}, ParseOutcome::kRun, "", "a b", 7, 0.25},
      {{"a", "--raw", "b", "--method", "local"}, ParseOutcome::kRun, "", "a b", 1, 0.5, true, 2},
      {{"a", "b", "--seed", "3", "--seed", "9"}, ParseOutcome::kRun, "", "a b", 9},  // the last one wins
      {{"-", "b", "--p", "-0"}, ParseOutcome::kRun, "", "- b", 1, 0.0},             // "-" is an argument
      {{"--", "--raw", "-x"}, ParseOutcome::kRun, "", "--raw -x"},                  // "--" ends the options
      {{"a", "b", "--seed", "100", "--p", "1"}, ParseOutcome::kRun, "", "a b", 100, 1.0},
      {{"a"}, ParseOutcome::kUsage, ""},
      {{}, ParseOutcome::kUsage, ""},
      {{"a", "b", "c"}, ParseOutcome::kUsage, "unexpected argument 'c'"},
      {{"a", "b", "--bogus"}, ParseOutcome::kUsage, "unknown option '--bogus'"},
      {{"--bogus=1", "a", "b"}, ParseOutcome::kUsage, "unknown option '--bogus'"},
      {{"a", "b", "-x"}, ParseOutcome::kUsage, "unknown option '-x'"},
      {{"a", "b", "--seed"}, ParseOutcome::kUsage, "option --seed needs a value"},
      {{"a", "b", "--raw=yes"}, ParseOutcome::kUsage, "option --raw takes no value"},
      {{"a", "b", "--seed", "x"}, ParseOutcome::kUsage, "--seed expects an integer, found 'x'"},
      {{"a", "b", "--seed", "7x"}, ParseOutcome::kUsage, "--seed expects an integer, found '7x'"},
      {{"a", "b", "--seed="}, ParseOutcome::kUsage, "--seed expects an integer, found ''"},
      {{"a", "b", "--seed", "101"}, ParseOutcome::kUsage, "--seed 101 is out of range 0..100"},
      {{"a", "b", "--seed", "-1"}, ParseOutcome::kUsage, "--seed -1 is out of range 0..100"},
      {{"a", "b", "--p", "1.5"}, ParseOutcome::kUsage, "--p 1.5 is out of range 0..1"},
      {{"a", "b", "--p", "nan"}, ParseOutcome::kUsage, "--p nan is out of range 0..1"},
      {{"a", "b", "--p", "half"}, ParseOutcome::kUsage, "--p expects a number, found 'half'"},
      {{"a", "b", "--method", "fast"}, ParseOutcome::kUsage, "--method expects one of bulk basic local, found 'fast'"},
      {{"a", "b", "--threads", "0"}, ParseOutcome::kUsage, "--threads 0 is out of range 1..4096"},
      {{"--help"}, ParseOutcome::kHelp, ""},
      {{"a", "--bogus", "b", "c", "-h"}, ParseOutcome::kHelp, ""},  // help whatever else is wrong
      {{"--version", "--help"}, ParseOutcome::kVersion, ""},        // the first one decides
      {{"--", "--help", "b"}, ParseOutcome::kRun, "", "--help b"},
  };
  for (const Case& c : cases) {
    const std::string what = "prog " + joined(c.words);
    const Parsed r = parse(kInfo, c.words);
    // Stops the test on a wrong kind, since the checks after it read results that have meaning
    // only for the expected one.
    ASSERT_EQ(r.outcome.kind, c.kind) << what << ": " << r.outcome.message;
    // A usage error exits with 2; help and version exit with 0, as a normal run does.
    EXPECT_EQ(exit_status(c.kind), c.kind == ParseOutcome::kUsage ? 2 : 0);
    if (c.kind == ParseOutcome::kUsage) {
      EXPECT_EQ(r.outcome.message, c.message) << what;
    }
    // Help, version and usage outcomes have no parsed values to compare.
    if (c.kind != ParseOutcome::kRun) continue;
    EXPECT_EQ(joined(r.args.positional), c.positional) << what;
    EXPECT_EQ(r.args.integer("seed"), c.seed) << what;
    // Exact comparison works because 0.25, 0.5 and 1 have exact binary forms, and the -0 given in
    // one row compares equal to 0.0.
    EXPECT_EQ(r.args.real("p"), c.p) << what;
    EXPECT_EQ(r.args.flag("raw"), c.raw) << what;
    EXPECT_EQ(r.args.choice("method"), c.method) << what;
    // Covers the two methods that the rows use, 0 and 2; a row choosing basic would need its own
    // name here.
    EXPECT_EQ(r.args.text("method"), std::string(c.method == 2 ? "local" : "bulk")) << what;
  }
}

TEST(Options, GivenTextAndThreads) {
  Parsed r = parse(kInfo, {"a", "b", "--out", "x.txt", "--threads", "3"});
  ASSERT_EQ(r.outcome.kind, ParseOutcome::kRun);
  EXPECT_TRUE(r.args.given("out"));
  EXPECT_EQ(r.args.text("out"), "x.txt");
  EXPECT_FALSE(r.args.given("seed"));  // a default is not "given"
  EXPECT_EQ(thread_count(r.args), 3);
  r = parse(kInfo, {"a", "b"});
  EXPECT_FALSE(r.args.given("out"));
  // The option has no default, so its text is empty when it is not given.
  EXPECT_EQ(r.args.text("out"), "");
  // Without --threads the count depends on the machine, so only its lower bound can be checked.
  EXPECT_GE(thread_count(r.args), 1);
}

TEST(Options, PositionalCounts) {
  // At least one, at most three; and any number from two on.
  const ProgramInfo some{"some", "A [B [C]]", "", 1, {}, 3};
  // The last field is the maximum, and kAnyCount lifts it: one argument is still too few, while 40
  // are accepted.
  const ProgramInfo many{"many", "A B...", "", 2, {}, kAnyCount};
  EXPECT_EQ(parse(some, {}).outcome.kind, ParseOutcome::kUsage);
  EXPECT_EQ(parse(some, {"a", "b", "c"}).outcome.kind, ParseOutcome::kRun);
  EXPECT_EQ(parse(some, {"a", "b", "c", "d"}).outcome.message, "unexpected argument 'd'");
  EXPECT_EQ(parse(many, {"a"}).outcome.kind, ParseOutcome::kUsage);
  EXPECT_EQ(parse(many, std::vector<std::string>(40, "x")).args.size(), 40u);
  // No table: every word starting with '-' but "-" is an unknown option.
  EXPECT_EQ(parse(some, {"a", "--threads", "2"}).outcome.message, "unknown option '--threads'");
}

TEST(Options, HelpAndUsageTexts) {
  // Descriptions line up past the widest "--name VALUE" up to a limit; a
  // longer one pushes only its own line.
  EXPECT_EQ(help_text(kInfo),
            "usage: prog A B [options]\n"
            "\n"
            "Does things.\n"
            "\n"
            "Options:\n"
            "  --raw                 keep repeats\n"
            "  --seed S              random seed (default 1)\n"
            "  --p P                 edge chance (default 0.5)\n"
            "\n"
            "Output:\n"
            "  --out FILE            output file,\n"
            "                        \"-\" for standard output\n"
            "  --method bulk|basic|local  how (default bulk)\n"
            "  --threads N           worker threads (default: every hardware thread)\n");
  // Without options the text is the program's own, as it always was.
  const ProgramInfo plain{"plain", "X", "Text.\n", 1};
  // An empty option table leaves out the "Options:" section altogether.
  EXPECT_EQ(help_text(plain), "usage: plain X\n\nText.\n");
  // With an empty message the line starting "plain: " is left out, not printed blank; this is the
  // form used when arguments are missing.
  EXPECT_EQ(usage_text(plain, ""), "usage: plain X\n(plain --help explains the arguments)\n");
  EXPECT_EQ(usage_text(plain, "unknown option '--x'"),
            "usage: plain X\nplain: unknown option '--x'\n(plain --help explains the arguments)\n");
}

}  // namespace
}  // namespace tk

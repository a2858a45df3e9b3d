/*
 * Describes the command line as a table and copies the parsed arguments into ServeOptions. The two
 * halves meet only through the option names, so an option renamed in the table must be renamed in
 * serve_options as well.
 */
#include "service/serve_options.hpp"

#include "graph/cli.hpp"

namespace tk {

namespace {

// Defaults are written here as text and again as member initializers in ServeOptions; a change to
// one has to be made in both. The upper bounds of port and queue, 65535 and 100000, fit the int
// they are cast to.
const Option kServeOptions[] = {
    {.kind = Option::kText, .name = "host", .value = "HOST", .help = "address to listen on", .def = "127.0.0.1"},
    {.kind = Option::kInt,
     .name = "port",
     .value = "PORT",
     .help = "port to listen on; 0 picks a free one (the ready line names it)",
     .def = "8080",
     .lo = 0,
     .hi = 65535},
    threads_option("queries answered at once (default: every hardware thread)"),
    {.kind = Option::kInt,
     .name = "queue",
     .value = "N",
     .help = "requests that may wait for a worker; more are answered 503",
     .def = "64",
     .lo = 0,
     .hi = 100000},
    {.kind = Option::kReal,
     .name = "deadline",
     .value = "SECONDS",
     .help = "longest answer, waiting included; later ones are answered 503",
     .def = "60",
     .min = 0,
     .max = 1e6},
    {.kind = Option::kText,
     .name = "vertex-names",
     .value = "FILE",
     .help = "\"id<TAB>name\" lines naming vertices (the last field is the name; # comments)"},
    {.kind = Option::kText, .name = "keyword-names", .value = "FILE", .help = "the same for keywords"},
    kQuietOption,
};

}  // namespace

// The span refers to the static array, so it stays valid after the call.
std::span<const Option> serve_option_table() { return kServeOptions; }

ServeOptions serve_options(const Args& args) {
  ServeOptions opt;
  // The positional files are told apart by order alone: index, keywords, attribute index.
  opt.index = args[0];
  opt.keywords = args[1];
  opt.attr_index = args[2];
  opt.host = args.text("host");
  opt.port = static_cast<int>(args.integer("port"));
  opt.threads = thread_count(args);
  opt.queue = static_cast<int>(args.integer("queue"));
  opt.deadline = args.real("deadline");
  opt.vertex_names = args.text("vertex-names");
  opt.keyword_names = args.text("keyword-names");
  return opt;
}

}  // namespace tk

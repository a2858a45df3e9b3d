// attr_serve INDEX KEYWORDS ATTR_INDEX [options]: loads the indexes once and
// answers queries over HTTP, with a page to ask them from a browser.
#include <cstdio>

#include "graph/cli.hpp"
#include "service/http_service.hpp"
#include "service/serve_loading.hpp"
#include "service/serve_options.hpp"

// Loads the indexes once and then serves queries from memory until the server returns, its result
// becoming the exit status. Command line, options, data and server follow one another in a
// straight line, and loading has to finish before serving starts because the server works on the
// loaded data.
static const tk::ProgramInfo kInfo{
    "attr_serve", "INDEX KEYWORDS ATTR_INDEX [options]",
    "Loads the structure index, the keyword file and the attribute index once and answers\n"
    "queries over HTTP until SIGINT or SIGTERM (answers under way finish; exit status 0).\n"
    "Prints \"listening on http://HOST:PORT\" on standard output when it is ready.\n"
    "\n"
    "  GET  /                the page: a query form and the answers drawn as graphs\n"
    "  GET  /api/health      {\"status\":\"ok\",\"vertices\":n,\"edges\":m,\"keywords\":k,\"maxtruss\":t,...}\n"
    "  POST /api/query       {\"vertices\":[ids or names],\"keywords\":[ids or names],\"method\":\"bulk\"}\n"
    "                        -> the community attr_query finds: {\"vertices\":[..],\"edges\":[[u,v,truss],..],\n"
    "                        \"k\":..,\"score\":..,\"querydist\":..,\"seconds\":..}; 400 with {\"error\":..} for a\n"
    "                        bad request, 413 for a body over 1 MiB, 503 when busy or past the deadline\n"
    "  GET  /api/names?kind=vertex|keyword&part=TEXT   names containing TEXT, for completion\n"
    "\n"
    "Exit status 1 on unreadable or malformed input or an address that cannot be bound, 2 on a\n"
    "wrong command line.\n",
    3, tk::serve_option_table()};

int main(int argc, char** argv) {
  const tk::Args args = tk::parse_command_line(kInfo, argc, argv);
  const tk::ServeOptions opt = tk::serve_options(args);
  // Both the data and the options are locals of main, so they outlive the call to tk::serve that
  // uses them.
  tk::ServeData data;
  tk::step(args, "loading", [&] { return tk::load_serve_data(opt, data); });
  return tk::serve(data, opt, kInfo, [](const std::string& address) {
    std::printf("listening on %s\n", address.c_str());
    // Standard output is usually fully buffered when it goes to a pipe or file. Without the flush,
    // a script waiting for this line could wait for as long as the server runs.
    std::fflush(stdout);
  });
}

// The command line of attr_serve.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graph/textio.hpp"

namespace tk {

struct ServeOptions {
  std::string index, keywords, attr_index;
  std::string host = "127.0.0.1";
  int port = 8080;              // 0: any free port
  int threads = 0;              // query workers; 0: one per core
  int queue = 64;               // requests that may wait for a worker
  double deadline = 60;         // seconds a query may take, waiting included
  std::string vertex_names, keyword_names;
};

// Reads the options and the three positional files from `args` (the command
// line without --help and --version). A message on failure, for a usage error.
Status parse_serve_options(const std::vector<std::string>& args, ServeOptions& opt);

}  // namespace tk

namespace tk {
struct ProgramInfo;
// Ends the program with the usage, the message and status 2 when `st` failed.
void usage_check(const ProgramInfo& info, const Status& st);
}  // namespace tk

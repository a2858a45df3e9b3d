// The command line of attr_serve.
#pragma once

#include <span>
#include <string>

#include "graph/options.hpp"

namespace tk {

struct ServeOptions {
  std::string index, keywords, attr_index;
  std::string host = "127.0.0.1";
  int port = 8080;              // 0: any free port
  int threads = 1;              // query workers
  int queue = 64;               // requests that may wait for a worker
  double deadline = 60;         // seconds a query may take, waiting included
  std::string vertex_names, keyword_names;
};

// The option table of attr_serve, for its ProgramInfo.
std::span<const Option> serve_option_table();

// The options and the three positional files of a parsed command line.
ServeOptions serve_options(const Args& args);

}  // namespace tk

// Loading what the service answers from: the three index files and the
// optional name files.
#pragma once

#include "graph/textio.hpp"
#include "service/serve_data.hpp"
#include "service/serve_options.hpp"

namespace tk {

Status load_serve_data(const ServeOptions& opt, ServeData& data);

}  // namespace tk

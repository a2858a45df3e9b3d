// The HTTP front of the resident query service: the API and the page.
#pragma once

#include <functional>
#include <string>

#include "graph/cli.hpp"
#include "service/serve_data.hpp"
#include "service/serve_options.hpp"

namespace tk {

// Largest request body accepted (larger ones are answered 413).
constexpr size_t kMaxBody = 1 << 20;

// Binds the address, tells `ready` the address it listens on
// ("http://HOST:PORT") and answers until SIGINT or SIGTERM: then no new
// answer starts, the answers under way finish, and the function returns 0.
// Returns 1 (after a message on standard error) when the address cannot be
// bound.
int serve(ServeData& data, const ServeOptions& opt, const ProgramInfo& info,
          const std::function<void(const std::string& address)>& ready);

}  // namespace tk

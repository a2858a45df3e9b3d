#include "service/http_service.hpp"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "query/answer_json.hpp"
#include "query/community_answer.hpp"
#include "service/deadline_watch.hpp"
#include "service/query_request.hpp"
#include "service/state_pool.hpp"
#include "service/web_assets.hpp"

namespace tk {

namespace {

using json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

void send_json(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(json_text(body), "application/json");
}

void send_error(httplib::Response& res, int status, const std::string& what) {
  send_json(res, status, json{{"error", what}});
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Names containing `part` (any case) for the page's completion: those that
// start with it first, then the rest, each group by id, at most `limit`.
json name_matches(const NameTable& names, const std::string& part, size_t limit) {
  const std::string want = lower(part);
  std::vector<int32_t> starts, inside;
  for (size_t v = 0; v < names.name.size() && starts.size() < limit; ++v) {
    if (names.name[v].empty()) continue;
    const size_t at = lower(names.name[v]).find(want);
    if (at == 0) starts.push_back(static_cast<int32_t>(v));
    else if (at != std::string::npos && inside.size() < limit) inside.push_back(static_cast<int32_t>(v));
  }
  json out = json::array();
  for (const auto* list : {&starts, &inside})
    for (int32_t v : *list)
      if (out.size() < limit) out.push_back(json::array({v, names.name[v]}));
  return out;
}

std::string address_text(const std::string& host, int port) {
  const bool v6 = host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

struct Service {
  ServeData& data;
  const ServeOptions& opt;
  StatePool pool;
  DeadlineWatch deadlines;
  json health_fixed;

  Service(ServeData& d, const ServeOptions& o, size_t workers)
      : data(d), opt(o), pool(d, workers, static_cast<size_t>(o.queue)) {
    health_fixed = json{{"status", "ok"},
                        {"vertices", data.gs.n},
                        {"edges", data.gs.edges()},
                        {"keywords", data.keyword_count},
                        {"maxtruss", data.gs.maxtruss},
                        {"vertex_names", data.has_vertex_names},
                        {"keyword_names", data.has_keyword_names},
                        {"workers", workers}};
  }

  void health(httplib::Response& res) {
    json h = health_fixed;
    h["busy"] = pool.busy();
    h["waiting"] = pool.waiting();
    send_json(res, 200, h);
  }

  void names(const httplib::Request& req, httplib::Response& res) {
    const std::string kind = req.get_param_value("kind");
    const NameTable* table = kind == "vertex" && data.has_vertex_names     ? &data.vertex_names
                             : kind == "keyword" && data.has_keyword_names ? &data.keyword_names
                                                                            : nullptr;
    if (kind != "vertex" && kind != "keyword") return send_error(res, 400, "kind must be vertex or keyword");
    json out{{"names", table ? name_matches(*table, req.get_param_value("part"), 20) : json::array()}};
    send_json(res, 200, out);
  }

  void query(const std::string& body, httplib::Response& res) {
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(opt.deadline));
    QueryRequest q;
    if (Status st = parse_query_request(body, data, q); !st.ok()) return send_error(res, 400, st.error);
    QueryState* qs = nullptr;
    switch (pool.acquire(deadline, qs)) {
      case StatePool::Admit::kGranted: break;
      case StatePool::Admit::kQueueFull:
        return send_error(res, 503, "busy: all " + std::to_string(pool.workers()) + " workers answer and " +
                                        std::to_string(opt.queue) + " requests wait; try again later");
      case StatePool::Admit::kDeadline: return deadline_passed(res);
      case StatePool::Admit::kStopping: return send_error(res, 503, "the server is stopping");
    }
    StateLease lease{pool, qs};
    std::atomic<bool> cancel{false};
    const uint64_t ticket = deadlines.arm(deadline, &cancel);
    // The batch program's time budget is over a whole run; here every
    // request is a run of its own, whatever the state answered before.
    qs->check_sum = 0;
    qs->cancel = &cancel;
    CommunityAnswer a = answer_community(*qs, q.Q, q.W, q.method, 1);
    qs->cancel = nullptr;
    deadlines.disarm(ticket);
    // An answer that ended past the deadline is late even when the watch
    // had not yet raised the flag.
    if (cancel.load() || Clock::now() >= deadline) return deadline_passed(res);
    const AnswerNames names{data.has_vertex_names ? &data.vertex_names : nullptr,
                            data.has_keyword_names ? &data.keyword_names : nullptr};
    send_json(res, 200, answer_json(a, q.Q, q.W, q.method, names));
  }

  void deadline_passed(httplib::Response& res) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", opt.deadline);
    send_error(res, 503, std::string("the query passed the deadline of ") + text + " s (--deadline)");
  }
};

void routes(httplib::Server& svr, Service& s) {
  for (const WebAsset& a : web_assets()) {
    auto page = [&a](const httplib::Request&, httplib::Response& res) {
      res.set_content(a.body.data(), a.body.size(), a.type);
    };
    svr.Get(a.path, page);
    if (std::string_view(a.path) == "/index.html") svr.Get("/", page);
  }
  svr.Get("/api/health", [&](const httplib::Request&, httplib::Response& res) { s.health(res); });
  svr.Get("/api/names", [&](const httplib::Request& req, httplib::Response& res) { s.names(req, res); });
  svr.Post("/api/query", [&](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& read) {
    // Read by hand: a chunked body announces no length, so only counting
    // what arrives keeps it within the bound.
    std::string body;
    bool too_large = false;
    const bool whole = read([&](const char* data, size_t n) {
      if (body.size() + n > kMaxBody) return !(too_large = true);
      body.append(data, n);
      return true;
    });
    if (too_large || res.status == 413) return send_error(res, 413, "the request body is over 1 MiB");
    if (!whole) return send_error(res, 400, "the request body could not be read");
    s.query(body, res);
  });
  svr.Get("/api/query", [](const httplib::Request&, httplib::Response& res) {
    send_error(res, 405, "use POST with a JSON body");
  });
  // Every other error answer (an unknown page, an oversized body refused
  // before any handler ran) gets a JSON body too.
  svr.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    const char* what = res.status == 404 ? "no such page" : res.status == 413 ? "the request body is over 1 MiB"
                                                                            : "bad request";
    send_error(res, res.status, what);
  });
  svr.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    send_error(res, 500, "internal error");
  });
}

}  // namespace

int serve(ServeData& data, const ServeOptions& opt, const ProgramInfo& info,
          const std::function<void(const std::string& address)>& ready) {
  // The signals are taken by one thread that waits for them, so every other
  // thread, made after this, runs undisturbed and no handler touches state.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  const size_t workers = opt.threads > 0 ? static_cast<size_t>(opt.threads)
                                         : std::max<size_t>(1, std::thread::hardware_concurrency());
  Service service(data, opt, workers);
  httplib::Server svr;
  // Connection threads beyond the workers carry the waiting requests and
  // the page, so that a full queue is answered 503 and not left unread.
  const size_t connections = workers + static_cast<size_t>(opt.queue) + 4;
  svr.new_task_queue = [connections] { return new httplib::ThreadPool(connections); };
  // The library's default socket options share the port with any other
  // server of the same user (SO_REUSEPORT); a second instance must be told
  // the port is taken instead.
  svr.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  svr.set_payload_max_length(kMaxBody);
  svr.set_keep_alive_timeout(2);
  // A client asking query after query stays on its connection, and so on
  // one thread whose core has the tables warm: the library's default of
  // five requests a connection cost a fifth of the rate on large graphs.
  svr.set_keep_alive_max_count(1000);
  // Headers and body go out as separate writes; none waits for an ACK.
  svr.set_tcp_nodelay(true);
  routes(svr, service);

  int port = opt.port;
  if (port == 0) port = svr.bind_to_any_port(opt.host.c_str());
  else if (!svr.bind_to_port(opt.host.c_str(), port)) port = -1;
  if (port < 0) fail(info, Status::fail("cannot listen on " + address_text(opt.host, opt.port)));

  std::atomic<bool> finished{false}, signalled{false};
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    signalled.store(true);
    if (finished.load()) return;
    service.pool.stop();
    // stop() acts only once the server runs; a signal that comes first waits for that.
    while (!svr.is_running() && !finished.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!finished.load()) svr.stop();
  });
  ready(address_text(opt.host, port));
  const bool clean = svr.listen_after_bind();
  finished.store(true);
  // Wakes the waiting thread when the server ended without a signal.
  if (!signalled.load()) pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  if (!clean && !signalled.load()) fail(info, Status::fail("the server stopped accepting connections"));
  return 0;
}

}  // namespace tk

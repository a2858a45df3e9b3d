// serve_load HOST PORT QUERIES METHOD CONNECTIONS COMMUNITY: sends every query
// of the query file to a running attr_serve over CONNECTIONS keep-alive
// connections at once, writes the answers as a community file (to compare
// with attr_query's) and prints the rate and the latencies.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "graph/cli.hpp"
#include "query/query_file.hpp"

static const tk::ProgramInfo kInfo{
    "serve_load", "HOST PORT QUERIES METHOD CONNECTIONS COMMUNITY",
    "Prints: requests, connections, wall seconds, requests per second, median and 95th\n"
    "percentile latency in milliseconds; COMMUNITY gets the answers in attr_query's format.\n",
    6};

int main(int argc, char** argv) {
  auto args = tk::parse_command_line(kInfo, argc, argv);
  tk::QueryLists Q, W;
  std::fflush(stdout);
  tk::check(kInfo, tk::Readin_query(args[2], Q, W));
  const int port = std::stoi(args[1]);
  const size_t connections = static_cast<size_t>(std::max(1, std::stoi(args[4])));
  // One slot per query, sized before the threads start. A thread writes only the slots of the
  // indices it claimed, so neither vector needs a lock.
  std::vector<double> latency(Q.size());
  std::vector<std::vector<int32_t>> answers(Q.size());
  std::atomic<size_t> next{0}, failures{0};
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<std::thread> clients;
  for (size_t c = 0; c < connections; ++c)
    clients.emplace_back([&] {
      // Each thread owns its client, so CONNECTIONS threads hold as many connections, each with
      // one request in flight.
      httplib::Client cli(args[0], port);
      cli.set_keep_alive(true);
      // Small requests leave at once instead of waiting to be merged, a delay that would count as
      // latency.
      cli.set_tcp_nodelay(true);
      cli.set_read_timeout(600, 0);
      // The atomic increment hands each index to one thread. With 5 queries and 2 connections the
      // counter ends at 7, as each thread overshoots once before it stops.
      for (size_t i; (i = next++) < Q.size();) {
        const std::vector<int32_t> vertices(Q[i].begin(), Q[i].end()), keywords(W[i].begin(), W[i].end());
        const nlohmann::json body{{"vertices", vertices}, {"keywords", keywords}, {"method", args[3]}};
        // The clock starts after the body's values are built and stops before the answer is
        // parsed.
        const auto s = std::chrono::steady_clock::now();
        auto res = cli.Post("/api/query", body.dump(), "application/json");
        latency[i] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s).count();
        // A null result means that no response arrived. Either failure leaves an empty answer,
        // while its latency stays among the samples.
        if (!res || res->status != 200) {
          ++failures;
          std::fprintf(stderr, "query %zu: %s\n", i + 1, res ? res->body.c_str() : httplib::to_string(res.error()).c_str());
          continue;
        }
        answers[i] = nlohmann::json::parse(res->body)["vertices"].get<std::vector<int32_t>>();
      }
    });
  // Joining makes the threads' writes visible here, so the vectors are read below without locks.
  for (auto& t : clients) t.join();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  tk::OutFile out;
  tk::check(kInfo, out.open(args[5]));
  out.put_int(static_cast<int64_t>(Q.size()));
  out.put('\n');
  // Blocks follow query order, whichever thread finished first. Query 1 answered by 4 and 9 gives
  // "#1 2", then "4 9 ".
  for (size_t i = 0; i < Q.size(); ++i) {
    out.put('#');
    out.put_int(static_cast<int64_t>(i + 1));
    out.put(' ');
    out.put_int(static_cast<int64_t>(answers[i].size()));
    out.put('\n');
    for (int32_t v : answers[i]) {
      out.put_int(v);
      out.put(' ');
    }
    out.put('\n');
  }
  tk::check(kInfo, out.commit());
  std::vector<double> sorted = latency;
  std::sort(sorted.begin(), sorted.end());
  // With 10 samples, 0.5 picks index 5 and 0.95 index 9, the largest.
  auto at = [&](double p) { return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * sorted.size()))]; };
  std::printf("requests %zu connections %zu wall %.3f rate %.2f median_ms %.2f p95_ms %.2f failures %zu\n", Q.size(),
              connections, wall, static_cast<double>(Q.size()) / wall, at(0.5), at(0.95), failures.load());
  return failures.load() ? 1 : 0;
}

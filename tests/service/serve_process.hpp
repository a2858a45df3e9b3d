// attr_serve as a child process on a port it picks, and the example data
// answered by the batch program, for the service's tests.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "test_support.hpp"

namespace tk::test {

class Served {
 public:
  // Starts attr_serve with the arguments (and --port 0) and waits for its
  // "listening on" line.
  explicit Served(std::vector<std::string> args) {
    args.insert(args.begin(), std::string(TK_BIN_DIR) + "/attr_serve");
    args.push_back("--port");
    args.push_back("0");
    int out[2];
    if (::pipe(out) != 0) return;
    err_path_ = dir_.file("stderr");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      FILE* err = std::fopen(err_path_.c_str(), "w");
      if (err) ::dup2(::fileno(err), 2);
      ::close(out[0]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    out_fd_ = out[0];
    // Bounded, so that a server that never gets ready fails the test.
    for (int waited = 0; waited < 600 && stdout_.find('\n') == std::string::npos; ++waited) {
      pollfd p{out_fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(out_fd_, buf, sizeof buf);
      if (n <= 0) break;
      stdout_.append(buf, static_cast<size_t>(n));
    }
    const std::string prefix = "listening on http://127.0.0.1:";
    if (stdout_.rfind(prefix, 0) == 0) port_ = std::stoi(stdout_.substr(prefix.size()));
  }
  ~Served() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0) ::close(out_fd_);
  }
  Served(const Served&) = delete;
  Served& operator=(const Served&) = delete;

  int port() const { return port_; }
  const std::string& first_output() const { return stdout_; }
  std::string err() const { return read_text(err_path_); }

  // Sends `sig` and returns the exit status (-1 for a death by signal) and,
  // in `rest`, what it wrote on standard output after the ready line.
  int stop(int sig, std::string* rest = nullptr) {
    ::kill(pid_, sig);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    char buf[256];
    std::string more;
    for (ssize_t n; (n = ::read(out_fd_, buf, sizeof buf)) > 0;) more.append(buf, static_cast<size_t>(n));
    if (rest) *rest = stdout_.substr(stdout_.find('\n') + 1) + more;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(120, 0);
    return c;
  }

 private:
  TempDir dir_;
  std::string err_path_, stdout_;
  pid_t pid_ = -1;
  int out_fd_ = -1;
  int port_ = -1;
};

// The bundled example indexed, and its queries answered by attr_query with
// each method: the oracle of the service's answers.
struct Example {
  TempDir dir;
  std::string source = std::string(TK_SOURCE_DIR) + "/examples/";
  std::string index = dir.file("structure.idx"), keywords = source + "keywords.txt", attr = dir.file("attribute.idx");
  std::vector<std::vector<int32_t>> Q, W;
  struct Batch {
    std::string method;
    std::vector<std::vector<int32_t>> community;  // per query
    std::vector<std::vector<std::string>> stats;  // per query, its fields ({} for a failed seed)
    std::vector<std::string> warnings;            // per query, as its JSON carries them ("" none)
  };
  std::vector<Batch> batches;

  Example();
  std::vector<std::string> files() const { return {index, keywords, attr}; }
};

// A query as the API takes it.
inline std::string query_body(const std::vector<int32_t>& Q, const std::vector<int32_t>& W, const std::string& method) {
  return nlohmann::json{{"vertices", Q}, {"keywords", W}, {"method", method}}.dump();
}

}  // namespace tk::test

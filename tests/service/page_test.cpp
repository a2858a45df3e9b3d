// The page in a headless Chromium, driven through ChromeDriver's WebDriver
// protocol: it asks a query of the example and draws as many vertices as
// the API answers. Skipped where no browser is installed.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "serve_process.hpp"

namespace tk::test {
namespace {

using json = nlohmann::json;

// An executable from the environment variable, else from the PATH; "" when
// there is none.
std::string find_program(const char* env, const char* name) {
  // A non-empty variable settles the matter alone: if it names something that can't be executed
  // the result is "", and the PATH is not tried.
  if (const char* given = std::getenv(env); given && *given) return ::access(given, X_OK) == 0 ? given : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // The bound is inclusive because `at` lands one past the end only after the last entry. With
  // "/a::/b" the entries start at 0, 3 and 4; the one at 3 is empty and is skipped by `end > at`,
  // and then `at` = 7 ends the loop.
  for (size_t at = 0; at <= dirs.size();) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(at, end - at) + "/" + name;
    if (end > at && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return "";
}

// A port no one listens on now (the kernel's pick, released again).
int free_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  // The port stays 0 from the zeroed struct, which is what makes bind choose one; getsockname then
  // reads the choice back. If either call fails the result is -1.
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

std::string base64_decode(const std::string& in) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    return c == '+' ? 62 : c == '/' ? 63 : -1;
  };
  std::string out;
  int bits = 0, acc = 0;
  for (char c : in) {
    const int v = value(c);
    // Characters outside the alphabet, such as the padding '=' or a line break, add no bits.
    if (v < 0) continue;
    acc = (acc << 6) | v;
    bits += 6;
    // `bits` counts the bits not yet written. For "TWFu", T=19 and W=22 give 12 bits holding 1238;
    // 1238 >> 4 is 77, 'M', and the 4 bits left over begin the next byte. The mask removes bits
    // that belong to bytes already written. A remainder under 8 bits at the end is dropped.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xff));
    }
  }
  return out;
}

// ChromeDriver as a child process with one browser session.
class Browser {
 public:
  Browser(const std::string& chromium, const std::string& driver) : port_(free_port()) {
    pid_ = ::fork();
    // The child becomes the driver. If execl fails, _exit leaves at once, so the copied test
    // process runs no exit handlers and flushes no inherited output buffers.
    if (pid_ == 0) {
      const std::string port = "--port=" + std::to_string(port_);
      ::execl(driver.c_str(), driver.c_str(), port.c_str(), "--silent", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    http_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    http_->set_read_timeout(120, 0);
    // The driver needs time before it listens. After 200 tries with 50 ms between them, about 10
    // seconds, the constructor goes on regardless, and a missing driver shows up as ready() being
    // false.
    for (int i = 0; i < 200; ++i) {
      if (auto res = http_->Get("/status"); res && res->status == 200) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const json caps{{"capabilities",
                     {{"alwaysMatch",
                       {{"browserName", "chrome"},
                        {"goog:chromeOptions",
                         {{"binary", chromium},
                          {"args", {"--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                                    "--window-size=1500,1050"}}}}}}}}};
    const json made = call("POST", "/session", caps);
    // A refused session has no "sessionId", and contains() is false on the null that call() gives
    // on failure, so session_ stays empty.
    if (made.contains("sessionId")) session_ = made["sessionId"];
  }
  ~Browser() {
    // The session is closed while the driver can still answer, which lets it shut the browser down
    // before it is terminated itself.
    if (!session_.empty()) http_->Delete("/session/" + session_);
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  // One object owns the child process and the session; a copy would end both twice.
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  bool ready() const { return !session_.empty(); }

  // A command of the session; its "value".
  json command(const std::string& method, const std::string& path, const json& body = json::object()) {
    return call(method, "/session/" + session_ + path, body);
  }
  json script(const std::string& code, const json& args = json::array()) {
    // The code runs as a function body, so it must say `return` to yield a value; otherwise the
    // result is null.
    return command("POST", "/execute/sync", {{"script", code}, {"args", args}});
  }
  // Runs `code` until it returns a true value, at most about a minute.
  json wait_for(const std::string& code) {
    for (int i = 0; i < 600; ++i) {
      const json v = script(code);
      // These are JavaScript's false values as they arrive in JSON. Anything else ends the wait,
      // even an empty array or an object describing an error, so callers compare the result with
      // the exact value they expect.
      if (!v.is_null() && v != false && v != 0 && v != "") return v;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return nullptr;
  }
  std::string element(const std::string& css) {
    const json e = command("POST", "/element", {{"using", "css selector"}, {"value", css}});
    // The reply is an object with a single entry under a key fixed by the protocol; its value is
    // the element id used in later paths.
    return e.is_object() && !e.empty() ? e.begin()->get<std::string>() : "";
  }

 private:
  json call(const std::string& method, const std::string& path, const json& body) {
    httplib::Result res = method == "GET"    ? http_->Get(path)
                          : method == "POST" ? http_->Post(path, body.dump(), "application/json")
                                             : http_->Delete(path);
    if (!res) return nullptr;
    const json j = json::parse(res->body, nullptr, false);
    // Parsing without exceptions marks bad JSON as discarded. The HTTP status is not checked:
    // WebDriver puts its errors under "value" too, so they reach the caller as an object, not as
    // null.
    if (j.is_discarded() || !j.contains("value")) return nullptr;
    return j["value"];
  }
  // Picked before the fork, so the driver's argument and the client's address agree.
  int port_;
  pid_t pid_ = -1;
  std::unique_ptr<httplib::Client> http_;
  std::string session_;
};

TEST(Page, DrawsTheAnswersOfAQuery) {
  const std::string chromium = find_program("TK_CHROMIUM", "chromium");
  const std::string driver = find_program("TK_CHROMEDRIVER", "chromedriver");
  if (chromium.empty() || driver.empty())
    GTEST_SKIP() << "no browser: install chromium and chromium-driver (or set TK_CHROMIUM, TK_CHROMEDRIVER)";
  Example ex;
  Served server(ex.files());
  ASSERT_GT(server.port(), 0) << server.err();
  Browser b(chromium, driver);
  ASSERT_TRUE(b.ready()) << "ChromeDriver started no session";

  b.command("POST", "/url", {{"url", "http://127.0.0.1:" + std::to_string(server.port()) + "/"}});
  // The page's own flag is awaited before anything is read; a timeout gives null, which is not
  // equal to true.
  ASSERT_EQ(b.wait_for("return document.body.dataset.ready === 'yes';"), true);
  EXPECT_EQ(b.script("return document.getElementById('graph-info').textContent;"),
            "400 vertices, 3998 edges, 798 keywords, largest trussness 11");

  // The first query of the example, typed as a user would, bulk beside basic.
  std::string vertices, keywords;
  for (int32_t v : ex.Q[0]) vertices += (vertices.empty() ? "" : ", ") + std::to_string(v);
  for (int32_t w : ex.W[0]) keywords += (keywords.empty() ? "" : ", ") + std::to_string(w);
  b.command("POST", "/element/" + b.element("#vertices") + "/value", {{"text", vertices}});
  b.command("POST", "/element/" + b.element("#keywords") + "/value", {{"text", keywords}});
  // Assigning the value from a script fires no change event, unlike the typed fields above.
  b.script("document.getElementById('compare').value = 'basic';");
  b.command("POST", "/element/" + b.element("#search") + "/click");
  // Counts pictures, not panels, so an answer still without its drawing keeps the wait going. The
  // status text is fetched only if this fails.
  ASSERT_EQ(b.wait_for("return document.querySelectorAll('section.answer svg.community').length === 2;"), true)
      << b.script("return document.getElementById('status').textContent;");

  // One script reads both panels, so all counts come from the same moment; they are listed in
  // document order.
  const json drawn = b.script(
      "return Array.from(document.querySelectorAll('section.answer')).map((s) => ({"
      "method: s.dataset.method, vertices: s.querySelectorAll('svg.community circle.vertex').length,"
      "query: s.querySelectorAll('svg.community circle.vertex.query').length,"
      "edges: s.querySelectorAll('svg.community line.edge').length,"
      "download: s.querySelector('a.download').getAttribute('download')}));");
  ASSERT_EQ(drawn.size(), 2u) << drawn;
  auto cli = server.client();
  for (const json& panel : drawn) {
    const std::string method = panel["method"];
    SCOPED_TRACE(method);
    // The API is asked directly with the panel's own method, giving counts independent of the
    // drawing.
    auto res = cli.Post("/api/query", query_body(ex.Q[0], ex.W[0], method), "application/json");
    ASSERT_TRUE(res && res->status == 200);
    const json a = json::parse(res->body);
    EXPECT_EQ(panel["vertices"], a["vertices"].size());
    EXPECT_EQ(panel["edges"], a["edges"].size());
    // Counted from the answer rather than taken as the size of the query, since a query vertex
    // absent from the answer is not expected in the picture.
    size_t query_in = 0;
    for (const json& v : a["vertices"])
      for (int32_t q : ex.Q[0]) query_in += v == q;
    EXPECT_EQ(panel["query"], query_in);
    EXPECT_EQ(panel["download"], "community-" + method + ".json");
  }
  EXPECT_EQ(drawn[0]["method"], "bulk");
  EXPECT_EQ(drawn[1]["method"], "basic");

  // The picture, for people to look at (TK_SCREENSHOT names the file).
  const json png = b.command("GET", "/screenshot");
  ASSERT_TRUE(png.is_string());
  const char* wanted = std::getenv("TK_SCREENSHOT");
  const std::string path = wanted && *wanted ? wanted : std::string(TK_BIN_DIR) + "/page.png";
  // The temporary stream closes at the end of this statement, so the file is complete when it is
  // read back below.
  std::ofstream(path, std::ios::binary) << base64_decode(png.get<std::string>());
  // A PNG file starts with one non-text byte followed by these three letters, hence the offset of
  // 1.
  EXPECT_EQ(read_text(path).substr(1, 3), "PNG");
  std::printf("screenshot: %s\n", path.c_str());
}

}  // namespace
}  // namespace tk::test

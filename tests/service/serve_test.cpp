// attr_serve end to end: the API's answers against attr_query's files, bad
// requests, many clients at once, and a clean stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <set>
#include <thread>

#include "serve_process.hpp"

namespace tk::test {
namespace {

using json = nlohmann::json;

// Shares one Example and one server among the tests of this suite, so the data is indexed and
// loaded once. A test here may send requests but must leave the server running, because later
// tests and the final exit check use it.
class Serve : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The example comes first: its constructor writes the index files whose paths the server is
    // started with.
    example = new Example();
    server = new Served(example->files());
  }
  static void TearDownTestSuite() {
    // Every test ran against this one server: it must still stop cleanly.
    EXPECT_EQ(server->stop(SIGTERM), 0) << server->err();
    // The server goes before the example, whose directory holds the index files it was given.
    delete server;
    delete example;
  }
  static Example* example;
  static Served* server;
};
Example* Serve::example = nullptr;
Served* Serve::server = nullptr;

// The answer without its timing, and the health without its load, which
// differ from run to run.
std::string timeless(const std::string& body) {
  // Erasing an absent key does nothing, so one list of names serves both kinds of body. Parsing
  // and dumping also puts the keys in sorted order, so equal content gives equal strings.
  json j = json::parse(body);
  for (const char* varying : {"seconds", "busy", "waiting"}) j.erase(varying);
  return j.dump();
}

TEST_F(Serve, PrintsOnlyTheReadyLine) {
  // port() stays -1 unless the output begins with the ready line's prefix, so a server that exited
  // or never got ready ends the test here, with its output shown.
  ASSERT_GT(server->port(), 0) << server->first_output() << server->err();
  EXPECT_EQ(server->first_output(), "listening on http://127.0.0.1:" + std::to_string(server->port()) + "\n");
}

TEST_F(Serve, HealthDescribesTheGraph) {
  auto res = server->client().Get("/api/health");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
  const json h = json::parse(res->body);
  EXPECT_EQ(h["status"], "ok");
  // 400 vertices agree with the id range 0..399 that the bad requests below are told about.
  EXPECT_EQ(h["vertices"], 400);
  EXPECT_EQ(h["edges"], 3998);
  EXPECT_GT(h["keywords"].get<int>(), 0);
  // Any edge by itself is a 2-truss, so a value above 2 means that the graph holds a triangle.
  EXPECT_GT(h["maxtruss"].get<int>(), 2);
}

// Replays the example's queries over HTTP and holds each answer against the Batch of the same
// method. Vertices are compared as lists, so their order has to match too.
TEST_F(Serve, EveryQueryAndMethodAnswersAsTheBatchProgram) {
  auto cli = server->client();
  for (const Example::Batch& b : example->batches) {
    for (size_t i = 0; i < example->Q.size(); ++i) {
      SCOPED_TRACE(b.method + " query " + std::to_string(i + 1));
      auto res = cli.Post("/api/query", query_body(example->Q[i], example->W[i], b.method), "application/json");
      ASSERT_TRUE(res);
      ASSERT_EQ(res->status, 200) << res->body;
      const json a = json::parse(res->body);
      EXPECT_EQ(a["vertices"].get<std::vector<int32_t>>(), b.community[i]);
      EXPECT_EQ(a["query"]["method"], b.method);
      // This has to stop the test when it fails, as fields 8 and 9 are read next for the edge
      // count and k. A query with a failed seed has no such fields.
      ASSERT_EQ(b.stats[i].size(), 10u) << "the example's queries all reach the refinement";
      EXPECT_EQ(a["edges"].size(), std::stoul(b.stats[i][8]));
      EXPECT_EQ(a["k"], std::stoi(b.stats[i][9]));
      EXPECT_GE(a["seconds"].get<double>(), 0);
      // The warnings the batch program printed for this query, and no other.
      if (b.warnings[i].empty()) EXPECT_FALSE(a.contains("warning"));
      else EXPECT_EQ(a.value("warning", ""), b.warnings[i]);
      // Edges join listed vertices, each once, at least at the community's level.
      const std::set<int32_t> members(b.community[i].begin(), b.community[i].end());
      // The set sees 3-7 and 7-3 as different pairs. The check that u < v closes that gap, so
      // together they rule out an edge listed once in each direction.
      std::set<std::pair<int32_t, int32_t>> seen;
      for (const json& e : a["edges"]) {
        const int32_t u = e[0], v = e[1], t = e[2];
        EXPECT_LT(u, v);
        EXPECT_TRUE(members.count(u) && members.count(v));
        EXPECT_TRUE(seen.insert({u, v}).second);
        EXPECT_GE(t, a["k"].get<int>());
      }
      // A Batch keeps no keyword lists to compare with, so only their number is checked: one entry
      // per vertex of the community.
      EXPECT_EQ(a["keywords_carried"].size(), b.community[i].size());
      EXPECT_GE(a["querydist"].get<int>(), 1);
    }
  }
}

// Posts each body to the shared server and looks for the expected text within the error, so a case
// may give just a fragment, as the one for id -1 leaves out the position.
TEST_F(Serve, BadRequestsAreAnsweredWithWhatIsWrong) {
  struct Case {
    std::string body;
    int status;
    std::string error;  // a part of the message
  };
  // 1 << 20 is 1048576 bytes, exactly 1 MiB, so this is the smallest body over the limit. Blanks
  // alone are not valid JSON either, so 413 instead of 400 shows that the size is judged first.
  const std::string big((1 << 20) + 1, ' ');
  // The first body has 15 characters, so column 16 is the end of the input, where the parser still
  // wants a value. Positions in lists count from 0: in [1,true] the wrong element is vertices[1].
  const std::vector<Case> cases = {
      {"{\"vertices\":[1,", 400, "malformed JSON: parse error at line 1, column 16: syntax error while parsing value"},
      {"[1,2]", 400, "the request must be a JSON object"},
      {"{\"keywords\":[1]}", 400, "missing field \"vertices\""},
      {"{\"vertices\":[1]}", 400, "missing field \"keywords\""},
      {"{\"vertices\":3,\"keywords\":[1]}", 400, "\"vertices\" must be a list of ids or names"},
      {"{\"vertices\":[],\"keywords\":[1]}", 400, "\"vertices\" is empty"},
      {"{\"vertices\":[1],\"keywords\":[]}", 400, "\"keywords\" is empty"},
      {"{\"vertices\":[1,true],\"keywords\":[1]}", 400, "vertices[1] must be a vertex id (a number) or a name"},
      {"{\"vertices\":[1.5],\"keywords\":[1]}", 400, "vertices[0] must be a vertex id"},
      {"{\"vertices\":[1],\"keywords\":[1],\"method\":\"fast\"}", 400, "unknown method 'fast' (bulk, basic or local)"},
      {"{\"vertices\":[1],\"keywords\":[1],\"method\":2}", 400, "\"method\" must be a string"},
      {"{\"vertices\":[\"alice\"],\"keywords\":[1]}", 400, "vertices[0]: unknown vertex name 'alice'"},
      {"{\"vertices\":[400],\"keywords\":[1]}", 400, "vertices[0]: vertex id 400 is outside 0..399"},
      {"{\"vertices\":[-1],\"keywords\":[1]}", 400, "vertex id -1 is outside 0..399"},
      {"{\"vertices\":[1],\"keywords\":[1500001]}", 400, "keywords[0]: keyword id 1500001 is outside 0..1500000"},
      {"{\"vertices\":[1],\"keywords\":[1],\"k\":4}", 400, "unknown field \"k\""},
      {big, 413, "the request body is over 1 MiB"},
  };
  auto cli = server->client();
  for (const Case& c : cases) {
    // Cut short because the last body would put over a million blanks into a failure message.
    SCOPED_TRACE(c.body.substr(0, 60));
    auto res = cli.Post("/api/query", c.body, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    const json j = json::parse(res->body);
    EXPECT_NE(j["error"].get<std::string>().find(c.error), std::string::npos) << j["error"];
  }
  // An unknown path must also answer with a JSON object holding "error", like the rejected
  // queries.
  auto res = cli.Get("/no/such/page");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
  EXPECT_EQ(json::parse(res->body)["error"], "no such page");
  // Still healthy after all of them.
  res = cli.Get("/api/health");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

// The shared server holds its port for the whole suite, so a second one given that number has to
// end with status 1. Standard error is compared whole, so any further message would fail the test.
TEST_F(Serve, ATakenPortIsRefused) {
  std::vector<std::string> args = example->files();
  args.insert(args.end(), {"--port", std::to_string(server->port())});
  const RunResult r = run_program("attr_serve", args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "attr_serve: cannot listen on http://127.0.0.1:" + std::to_string(server->port()) + "\n");
}

// One client first asks each body once to set the expected text and status; then eight threads ask
// at the same time and must get the same. The comparison waits until the threads have joined.
TEST_F(Serve, ManyClientsGetWhatOneClientGets) {
  // 50 requests per client: every query with every method, bad requests
  // and health checks among them, each client in its own order.
  std::vector<std::string> bodies;
  for (const Example::Batch& b : example->batches)
    for (size_t i = 0; i < example->Q.size(); ++i) bodies.push_back(query_body(example->Q[i], example->W[i], b.method));
  bodies.push_back("{\"vertices\":[1]}");
  bodies.push_back("not json");
  bodies.push_back("");  // a health check
  std::vector<size_t> order;
  // Steps of 7 mix the kinds of request: with 33 bodies the order begins 0, 7, 14, 21, 28, 2. They
  // reach every body as long as there are at most 50 and their number is no multiple of 7.
  for (size_t r = 0; r < 50; ++r) order.push_back((r * 7) % bodies.size());
  // An empty body stands for the health check. Only answers with status 200 pass through
  // timeless(); error bodies are compared as they are, and a missing reply gives status -1 and an
  // empty string.
  auto ask = [&](httplib::Client& cli, size_t k, int& status) {
    auto res = bodies[k].empty() ? cli.Get("/api/health") : cli.Post("/api/query", bodies[k], "application/json");
    status = res ? res->status : -1;
    return res ? (res->status == 200 ? timeless(res->body) : res->body) : std::string();
  };
  std::vector<std::string> expected(bodies.size());
  std::vector<int> expected_status(bodies.size());
  {
    // The reference pass has a scope of its own, so its client is gone before the threads start.
    auto cli = server->client();
    for (size_t k = 0; k < bodies.size(); ++k) expected[k] = ask(cli, k, expected_status[k]);
  }
  constexpr int kClients = 8;
  // Both outer vectors get their full size before the threads start. Each thread then appends only
  // to its own element, so no lock is needed.
  std::vector<std::vector<std::string>> got(kClients);
  std::vector<std::vector<int>> status(kClients);
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      auto cli = server->client();
      for (size_t r = 0; r < order.size(); ++r) {
        // Client c starts 11 * c places into the order and wraps around: client 1 at place 11,
        // client 5 at 55 % 50 = 5. Each still sends all 50 requests.
        const size_t k = order[(r + static_cast<size_t>(c) * 11) % order.size()];
        int s = 0;
        // The number of the body travels behind the answer, so the check after the join knows what
        // was asked. It is found with rfind, since the answer itself may contain a '#'.
        got[c].push_back(ask(cli, k, s) + "#" + std::to_string(k));
        status[c].push_back(s);
      }
    });
  for (auto& t : clients) t.join();
  for (int c = 0; c < kClients; ++c)
    for (size_t r = 0; r < order.size(); ++r) {
      const size_t k = std::stoul(got[c][r].substr(got[c][r].rfind('#') + 1));
      EXPECT_EQ(status[c][r], expected_status[k]) << "client " << c << " request " << r;
      EXPECT_EQ(got[c][r], expected[k] + "#" + std::to_string(k)) << "client " << c << " request " << r;
    }
  auto res = server->client().Get("/api/health");
  ASSERT_TRUE(res);
  // No client is left, so a count above 0 would mean that a request never gave its worker back.
  EXPECT_EQ(json::parse(res->body)["busy"], 0);
}

TEST(ServeOptions, NamesAskAndAnswerBesideIds) {
  Example ex;
  TempDir dir;
  // Vertex v is "v<id>", keyword x "kw<id>"; one vertex name is shared.
  std::string vnames = "# id\tname\n", knames = "# id\tname\n";
  // Id 399 repeats the name of 398. That makes "v398" ambiguous in a request, while in an answer
  // it can still stand for either id.
  for (int v = 0; v < 400; ++v) vnames.append(std::to_string(v)).append("\t").append(v == 399 ? "v398" : std::string("v").append(std::to_string(v))).append("\n");
  for (int32_t w : ex.W[0]) knames += std::to_string(w) + "\tkw" + std::to_string(w) + "\n";
  write_text(dir.file("v"), vnames);
  write_text(dir.file("k"), knames);
  std::vector<std::string> args = ex.files();
  args.insert(args.end(), {"--vertex-names", dir.file("v"), "--keyword-names", dir.file("k")});
  Served s(args);
  ASSERT_GT(s.port(), 0) << s.err();
  auto cli = s.client();
  // No method is given here. The answer must equal that of the same query sent by ids with "bulk",
  // so this also pins the default method.
  json by_name{{"vertices", json::array()}, {"keywords", json::array()}};
  for (int32_t v : ex.Q[0]) by_name["vertices"].push_back(std::string("v").append(std::to_string(v)));
  for (int32_t w : ex.W[0]) by_name["keywords"].push_back("kw" + std::to_string(w));
  auto named = cli.Post("/api/query", by_name.dump(), "application/json");
  auto ids = cli.Post("/api/query", query_body(ex.Q[0], ex.W[0], "bulk"), "application/json");
  ASSERT_TRUE(named && ids);
  ASSERT_EQ(named->status, 200) << named->body;
  const json a = json::parse(named->body);
  // Equal text means that a query by ids gets the names back as well, and that the answer does not
  // show which form was sent.
  EXPECT_EQ(timeless(named->body), timeless(ids->body));
  EXPECT_EQ(a["vertices"].get<std::vector<int32_t>>(), ex.batches[0].community[0]);
  ASSERT_EQ(a["vertex_names"].size(), a["vertices"].size());
  for (size_t i = 0; i < a["vertices"].size(); ++i)
    EXPECT_EQ(a["vertex_names"][i], a["vertices"][i] == 399 ? "v398" : std::string("v").append(std::to_string(a["vertices"][i].get<int>())));
  EXPECT_EQ(a["query"]["keyword_names"][0], "kw" + std::to_string(ex.W[0][0]));

  auto res = cli.Post("/api/query", R"({"vertices":["v398"],"keywords":[1]})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  EXPECT_EQ(json::parse(res->body)["error"], "vertices[0]: the vertex name 'v398' belongs to more than one id");
  // The capital V must match the lower-case names. Those holding "v39" are v39, v390 to v398 and
  // the second v398, so 11 ids; the bound of 10 also allows the shared name to be listed once.
  res = cli.Get("/api/names?kind=vertex&part=V39");
  ASSERT_TRUE(res);
  const json names = json::parse(res->body)["names"];
  ASSERT_GE(names.size(), 10u);
  EXPECT_EQ(names[0], json::array({39, "v39"}));
  // The other tests stop their servers with SIGTERM; this one shows that SIGINT ends in status 0
  // too.
  EXPECT_EQ(s.stop(SIGINT), 0);
}

// index_image writes another form of each index, and attr_serve takes these in the same argument
// places with no option to announce them. The keyword file stays as it was.
TEST(ServeOptions, IndexImagesAnswerAsTheText) {
  Example ex;
  TempDir dir;
  ASSERT_EQ(run_program("index_image", {ex.index, dir.file("idx.img")}).status, 0);
  ASSERT_EQ(run_program("index_image", {ex.attr, dir.file("attr.img")}).status, 0);
  Served s({dir.file("idx.img"), ex.keywords, dir.file("attr.img")});
  ASSERT_GT(s.port(), 0) << s.err();
  auto cli = s.client();
  for (const Example::Batch& b : ex.batches) {
    SCOPED_TRACE(b.method);
    // back() means the same query on both sides, as Q, W and each batch's community hold one entry
    // per query.
    auto res = cli.Post("/api/query", query_body(ex.Q.back(), ex.W.back(), b.method), "application/json");
    ASSERT_TRUE(res && res->status == 200);
    EXPECT_EQ(json::parse(res->body)["vertices"].get<std::vector<int32_t>>(), b.community.back());
  }
  EXPECT_EQ(s.stop(SIGTERM), 0);
}

TEST(ServeOptions, AFailedSeedIsAnEmptyCommunityWithAWarning) {
  // Vertex 5 has no edge: no method can seed a community from it alone.
  TempDir dir;
  write_text(dir.file("edges"), "0 1\n0 2\n1 2\n1 3\n2 3\n6 7\n");
  // After the number of vertices, each line gives an id, its count of keywords and the keywords.
  // Vertex 5 carries keyword 1, so the missing edge is what keeps it from being a seed.
  write_text(dir.file("kw"), "8\n0 1 1\n1 1 1\n2 1 1\n3 1 2\n4 0\n5 1 1\n6 0\n7 0\n");
  ASSERT_EQ(run_program("struct_index", {dir.file("edges"), dir.file("idx")}).status, 0);
  ASSERT_EQ(run_program("attr_index", {dir.file("idx"), dir.file("kw"), dir.file("attr")}).status, 0);
  Served s({dir.file("idx"), dir.file("kw"), dir.file("attr")});
  ASSERT_GT(s.port(), 0) << s.err();
  auto cli = s.client();
  for (const char* method : {"bulk", "basic"}) {
    SCOPED_TRACE(method);
    auto res = cli.Post("/api/query", query_body({5}, {1}, method), "application/json");
    ASSERT_TRUE(res);
    // A failed seed is an answer and not an error: the status is 200, the edges are an empty list
    // and the reason stands in "warning".
    ASSERT_EQ(res->status, 200) << res->body;
    const json a = json::parse(res->body);
    EXPECT_EQ(a["edges"], json::array());
    EXPECT_EQ(a["warning"], "vertex 5 has no edge; answered as a failed seed");
  }
  // A query that can be answered after them is answered as ever.
  auto res = cli.Post("/api/query", query_body({0}, {1}, "bulk"), "application/json");
  ASSERT_TRUE(res);
  // 0, 1 and 2 form a triangle and all carry keyword 1. Vertex 3 closes another triangle with 1
  // and 2 but carries only keyword 2, and is not expected.
  EXPECT_EQ(json::parse(res->body)["vertices"], json::array({0, 1, 2}));
  EXPECT_EQ(s.stop(SIGTERM), 0);
  // Warnings belong in the answers, not on the server's standard error. Reading it after stop()
  // includes whatever was written on the way out.
  EXPECT_EQ(s.err(), "");
}

// A dense graph whose query takes long enough to be caught while under way:
// 300 vertices, nine in ten of their pairs joined, five keywords.
struct SlowWorld {
  // Must stay the first member: members are initialised in the order of their declaration, and the
  // paths below are built from it.
  TempDir dir;
  std::string index = dir.file("idx"), keywords = dir.file("kw"), attr = dir.file("attr");
  std::vector<int32_t> community;
  std::string body = query_body({1, 2}, {1, 2}, "bulk");

  SlowWorld() {
    // The fixed seed gives the same graph on each run, about nine tenths of 300 * 299 / 2 = 44850
    // pairs. Taking remainders directly avoids the standard distributions, whose results differ
    // between libraries.
    std::mt19937 random(7);
    std::string edges, kw = "300\n";
    for (int a = 0; a < 300; ++a)
      for (int b = a + 1; b < 300; ++b)
        if (random() % 10 != 0) edges += std::to_string(a) + " " + std::to_string(b) + "\n";
    for (int v = 0; v < 300; ++v) {
      // Collected apart because the count stands before the keywords: vertex 7 with keywords 1 and
      // 4 becomes "7 2 1 4".
      std::string carried;
      int count = 0;
      for (int w = 1; w <= 5; ++w)
        if (random() % 2) {
          carried += ' ';
          carried += std::to_string(w);
          ++count;
        }
      kw += std::to_string(v) + " " + std::to_string(count) + carried + "\n";
    }
    write_text(dir.file("edges"), edges);
    write_text(keywords, kw);
    // The question of body in the batch program's format: one query of 2 vertices and 2 keywords,
    // 1 and 2 in both lists.
    write_text(dir.file("q"), "1\n2 2\n1 2\n1 2\n");
    EXPECT_EQ(run_program("struct_index", {dir.file("edges"), index}).status, 0);
    EXPECT_EQ(run_program("attr_index", {index, keywords, attr}).status, 0);
    const RunResult r = run_program("attr_query", {index, keywords, dir.file("q"), dir.file("stats"), "bulk",
                                                   dir.file("comm"), attr});
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream c(read_text(dir.file("comm")));
    std::string count, head;
    size_t size = 0;
    // One query means one record, so no loop is needed. If the read fails, size is 0 and community
    // stays empty, which the test notices before it starts a server.
    c >> count >> head >> size;
    community.resize(size);
    for (auto& v : community) c >> v;
  }
  std::vector<std::string> files() const { return {index, keywords, attr}; }
};

// Waits until the server answers a query (at most about a minute).
bool answering(const Served& s) {
  auto cli = s.client();
  for (int i = 0; i < 60000; ++i) {
    // Health has to answer while the only worker is taken, or this could not see it. A missing
    // reply is simply tried again. The exact 1 suits a server with one worker.
    if (auto res = cli.Get("/api/health"); res && json::parse(res->body)["busy"] == 1) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(ServeOptions, AFullQueueIsUnavailableAndAStopLetsTheAnswerUnderWayFinish) {
  SlowWorld world;
  // community_of() below gives an empty list for a failed request, so an empty reference would let
  // failures pass as matches.
  ASSERT_GT(world.community.size(), 3u);
  std::vector<std::string> args = world.files();
  args.insert(args.end(), {"--threads", "1", "--queue", "0"});
  Served s(args);
  ASSERT_GT(s.port(), 0) << s.err();
  struct Reply {
    int status = -1;  // -1: no answer
    std::string body;
  };
  // Each call makes its own client, so the two threads share no connection. Without a reply, the
  // status stays -1.
  auto ask = [&](Reply& into) {
    if (auto res = s.client().Post("/api/query", world.body, "application/json")) into = {res->status, res->body};
  };
  auto community_of = [](const Reply& r) {
    return r.status == 200 ? json::parse(r.body)["vertices"].get<std::vector<int32_t>>() : std::vector<int32_t>{};
  };
  // One worker, no queue: a second query while one is answered is refused.
  // (Should the first end before the second comes, both are answered and
  // the round is tried again.)
  bool refused = false;
  for (int round = 0; round < 10 && !refused; ++round) {
    Reply first, second;
    std::thread under_way(ask, std::ref(first));
    // The second request may go out only once the first is seen under way; otherwise it could take
    // the worker itself and the first would be refused.
    ASSERT_TRUE(answering(s));
    ask(second);
    under_way.join();
    EXPECT_EQ(community_of(first), world.community);
    if (second.status == 503) {
      refused = true;
      EXPECT_EQ(json::parse(second.body)["error"],
                "busy: all 1 workers answer and 0 requests wait; try again later");
    } else {
      EXPECT_EQ(community_of(second), world.community);
    }
  }
  EXPECT_TRUE(refused);
  // SIGTERM while a query is answered: the answer still comes, whole.
  Reply last;
  std::thread under_way(ask, std::ref(last));
  ASSERT_TRUE(answering(s));
  // stop() returns once the process has ended, and 0 means that it exited by itself and was not
  // killed by the signal.
  EXPECT_EQ(s.stop(SIGTERM), 0);
  under_way.join();
  EXPECT_EQ(community_of(last), world.community);
  EXPECT_EQ(s.err(), "");
}

// A deadline of 0 s has passed as soon as the query begins, so the small example is enough and no
// slow graph is needed. The status is 503, as for a full queue, and not that of a bad request.
TEST(ServeOptions, PastTheDeadlineIsUnavailable) {
  Example ex;
  std::vector<std::string> args = ex.files();
  args.insert(args.end(), {"--deadline", "0"});
  Served s(args);
  ASSERT_GT(s.port(), 0) << s.err();
  auto res = s.client().Post("/api/query", query_body(ex.Q[0], ex.W[0], "bulk"), "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  EXPECT_EQ(json::parse(res->body)["error"], "the query passed the deadline of 0 s (--deadline)");
  // Receives what the server printed after its ready line; a late query must leave nothing there.
  std::string rest;
  EXPECT_EQ(s.stop(SIGTERM, &rest), 0);
  EXPECT_EQ(rest, "");
}

// Status 2 stands for a wrong command line and 1 for an input file that cannot be used. Standard
// output must stay empty in each case, so the ready line was never printed.
TEST(ServeOptions, WrongCommandLinesAndInputs) {
  Example ex;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::string idx = ex.index, kw = ex.keywords, attr = ex.attr;
  const std::vector<Case> cases = {
      {{idx, kw}, 2, "usage: attr_serve INDEX KEYWORDS ATTR_INDEX [options]"},
      {{idx, kw, attr, "--port", "70000"}, 2, "--port 70000 is out of range 0..65535"},
      {{idx, kw, attr, "--threads=0"}, 2, "--threads 0 is out of range 1..4096"},
      {{idx, kw, attr, "--deadline", "-1"}, 2, "--deadline -1 is out of range 0.."},
      {{idx, kw, attr, "--colour", "red"}, 2, "unknown option '--colour'"},
      {{idx, kw, attr, "--host"}, 2, "option --host needs a value"},
      {{idx, kw, attr, "extra"}, 2, "unexpected argument 'extra'"},
      {{idx + ".missing", kw, attr}, 1, idx + ".missing"},
      {{idx, kw, attr, "--vertex-names", kw}, 1, kw + ":1: expected \"id<TAB>name\""},
  };
  for (const Case& c : cases) {
    const RunResult r = run_program("attr_serve", c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace tk::test

/*
 * Builds the reference answers for the service's tests: it indexes the example data, reads its
 * queries into Q and W, then runs attr_query once per method and parses the community, stats and
 * warning output into one Batch each. The steps depend on their order, as attr_index is given the
 * index of struct_index and attr_query needs both. Checks use EXPECT, so the constructor carries
 * on after a failed one.
 */
#include "serve_process.hpp"

#include <sstream>

#include "query/query_file.hpp"

namespace tk::test {

Example::Example() {
  EXPECT_EQ(run_program("struct_index", {source + "edges.txt", index}).status, 0);
  EXPECT_EQ(run_program("attr_index", {index, keywords, attr}).status, 0);
  QueryLists q, w;
  EXPECT_TRUE(Readin_query(source + "queries.txt", q, w).ok());
  // A vector per query, as a request carries it.
  for (size_t i = 0; i < q.size(); ++i) {
    Q.emplace_back(q[i].begin(), q[i].end());
    W.emplace_back(w[i].begin(), w[i].end());
  }
  for (const char* method : {"bulk", "basic", "local"}) {
    Batch b{method, std::vector<std::vector<int32_t>>(Q.size()), std::vector<std::vector<std::string>>(Q.size()), {}};
    const std::string stats = dir.file(b.method + ".stats"), comm = dir.file(b.method + ".comm");
    const RunResult r = run_program("attr_query", {index, keywords, source + "queries.txt", stats, method, comm, attr});
    EXPECT_EQ(r.status, 0) << r.err;
    b.warnings = warnings_by_query(r.err, Q.size());
    std::istringstream c(read_text(comm));
    size_t count = 0;
    c >> count;
    for (size_t i = 0; i < count && i < Q.size(); ++i) {
      std::string head;
      size_t size = 0;
      c >> head >> size;
      b.community[i].resize(size);
      for (auto& v : b.community[i]) c >> v;
    }
    std::istringstream s(read_text(stats));
    for (std::string line; std::getline(s, line);) {
      std::istringstream l(line);
      std::vector<std::string> fields;
      for (std::string f; l >> f;) fields.push_back(f);
      // After one leading character the first field is a query number counted from 1, so number 3
      // fills slot 2.
      const size_t number = std::stoul(fields.at(0).substr(1));
      b.stats.at(number - 1) = fields;
    }
    batches.push_back(std::move(b));
  }
}

}  // namespace tk::test

#include "community/pending_entries.hpp"

#include <gtest/gtest.h>

#include <random>

namespace tk {
namespace {

std::vector<std::pair<int32_t, int32_t>> listed(const CommunityAdjacency& h, int32_t v) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (const endpoint& x : h.at(v)) out.emplace_back(x.u, x.eid);
  return out;
}

// Entries laid out from the pending ones make the lists that pushing each
// in turn makes: after lists that held entries already, over lists made
// empty, twice on the same room.
TEST(PendingEntries, LaidOutAsPushedOneByOne) {
  const int32_t n = 40;
  std::mt19937 rng(7);
  CommunityAdjacency pushed, laid;
  pushed.init(n);
  laid.init(n);
  PendingRoom room;
  room.init(n);
  for (int round = 0; round < 3; ++round) {
    for (int32_t v : {1, 5, 9}) {
      pushed[v].push_back(endpoint{v + 1, 1000 + v});
      laid[v].push_back(endpoint{v + 1, 1000 + v});
    }
    laid[11].clear();
    pushed[11].clear();
    for (int i = 0; i < 500; ++i) {
      const int32_t v = static_cast<int32_t>(rng() % (round == 0 ? 3 : n));
      const endpoint x{static_cast<int32_t>(rng() % n), i};
      pushed[v].push_back(x);
      room.entries.push_back(PendingEntry{v, x});
    }
    append_pending(laid, room);
    EXPECT_TRUE(room.entries.empty());
    for (int32_t v = 0; v < n; ++v) EXPECT_EQ(listed(laid, v), listed(pushed, v)) << round << " " << v;
    for (int32_t c : room.count) ASSERT_EQ(c, 0);
  }
  append_pending(laid, room);
  for (int32_t v = 0; v < n; ++v) EXPECT_EQ(listed(laid, v), listed(pushed, v)) << v;
}

}  // namespace
}  // namespace tk

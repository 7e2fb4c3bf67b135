#include "workers/ordered_pool.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>

namespace arvenor {
namespace {

TEST(RunOrdered, ConsumesInOrderWithinTheByteBudget) {
  // Small steps around large ones, as files sorted by name are.
  std::vector<std::uint64_t> weights{1, 1, 9, 1, 1, 1, 12, 1, 1, 3, 3, 3, 1, 1, 8, 1};
  for (int i = 0; i < 40; ++i) weights.push_back(2);  // without a budget these would pile up
  for (unsigned threads : {1u, 2u, 4u}) {
    std::mutex mutex;
    std::uint64_t pending = 0, worst = 0;
    std::vector<std::size_t> order;
    RunOrdered<std::size_t>(
        weights.size(), threads,
        [&](std::size_t i) {
          std::lock_guard lock(mutex);
          pending += weights[i];
          if (pending > weights[i]) worst = std::max(worst, pending);  // alone it may be heavier
          return i;
        },
        [&](std::size_t i, std::size_t& produced) {
          EXPECT_EQ(produced, i);
          std::lock_guard lock(mutex);
          pending -= weights[i];
          order.push_back(i);
          return true;
        },
        PoolBounds{64, 10, [&](std::size_t i) { return weights[i]; }});
    EXPECT_EQ(order.size(), weights.size()) << threads;
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    // The pool frees a step's weight just before handing it to the consumer, where
    // this count frees it: at most one step more can be seen here.
    EXPECT_LE(worst, 10u + 12u) << threads;
  }
}

TEST(RunOrdered, FailureIsRaisedInItsPlaceAndStopsTheRest) {
  for (unsigned threads : {1u, 3u}) {
    std::atomic<int> produced{0};
    std::vector<std::size_t> consumed;
    EXPECT_THROW(RunOrdered<int>(
                     100, threads,
                     [&](std::size_t i) {
                       ++produced;
                       if (i == 5) throw std::runtime_error("step 5");
                       return 0;
                     },
                     [&](std::size_t i, int&) {
                       consumed.push_back(i);
                       return true;
                     }),
                 std::runtime_error);
    EXPECT_EQ(consumed, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_LT(produced.load(), 20) << threads;  // the pool stops soon after
  }
}

}  // namespace
}  // namespace arvenor

#include "workers/ordered_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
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

TEST(RunOrdered, HeaviestFirstStartsTheLargeStepsEarlyAndStaysWithinTheBudget) {
  // A heavy step at the end of the order, as a large file named late is.
  struct Case {
    std::vector<std::uint64_t> weights;
    std::uint64_t budget;
    std::size_t peakAhead;  // on several threads; 0 = not checked
  };
  const Case cases[] = {
      {{1, 2, 1, 1, 3, 1, 1, 2, 1, 1, 1, 30}, 100, 0},  // everything fits
      {{4, 9, 1, 1, 8, 2, 2, 7, 1, 1, 3, 12}, 15, 0},   // the budget makes the pool fall back to order
      {{5, 5, 5, 5, 5, 5, 5, 5}, 5, 1},                  // only the step the consumer needs may start
  };
  for (const Case& c : cases) {
    const std::size_t n = c.weights.size();
    const std::size_t heaviest = static_cast<std::size_t>(std::max_element(c.weights.begin(), c.weights.end()) -
                                                          c.weights.begin());
    for (unsigned threads : {1u, 2u, 3u}) {
      std::mutex mutex;
      std::condition_variable heaviestStarted;
      std::vector<std::size_t> started, consumed;
      const PoolStats stats = RunOrdered<std::size_t>(
          n, threads,
          [&](std::size_t i) {
            std::unique_lock lock(mutex);
            started.push_back(i);
            heaviestStarted.notify_all();
            // On two threads, while the first step runs the other thread takes the
            // heaviest step that fits, before anything else.
            if (threads == 2 && i == 0 && c.budget >= 100) {
              EXPECT_TRUE(heaviestStarted.wait_for(lock, std::chrono::seconds(10), [&] { return started.size() > 1; }));
            }
            return i;
          },
          [&](std::size_t i, std::size_t& produced) {
            EXPECT_EQ(produced, i);
            consumed.push_back(i);
            return true;
          },
          PoolBounds{n, c.budget, [&](std::size_t i) { return c.weights[i]; }, true});
      std::vector<std::size_t> inOrder(n);
      for (std::size_t i = 0; i < n; ++i) inOrder[i] = i;
      EXPECT_EQ(consumed, inOrder) << threads;
      EXPECT_EQ(started.size(), n);
      EXPECT_LE(stats.peakWeight, c.budget + c.weights[heaviest]) << threads;
      if (threads == 1) {
        EXPECT_EQ(started, inOrder);
      }
      if (threads == 2 && c.budget >= 100) {
        EXPECT_EQ(*std::find_if(started.begin(), started.end(), [](std::size_t i) { return i != 0; }), heaviest);
      }
      if (threads > 1 && c.peakAhead > 0) {
        EXPECT_EQ(stats.peakAhead, c.peakAhead);
      }
    }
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

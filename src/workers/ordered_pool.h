// Runs the steps of a job on several threads while their results are taken in
// order on the calling thread.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace arvenor {

// How far the producing threads may run ahead of the consumer, and in which order
// they start the steps.
struct PoolBounds {
  // Steps started but not yet consumed; 0 = twice the threads.
  std::size_t maxAhead = 0;
  // With `weight`: the total weight of the steps started but not yet consumed. The
  // step the consumer waits for may always start, whatever its weight.
  std::uint64_t budget = 0;
  std::function<std::uint64_t(std::size_t)> weight;
  // Start the heaviest of the steps that begin within `budget` of weight from the
  // consumer's position, rather than the next one in order, so that a heavy step
  // late in the order does not end up running alone while the other threads have
  // nothing left. The step the consumer waits for still comes before all others.
  // The weight started and not consumed then stays below the budget plus one step.
  bool heaviestFirst = false;
};

// What a run held at its fullest.
struct PoolStats {
  // The most weight started and not yet consumed at once.
  std::uint64_t peakWeight = 0;
  // The most steps started and not yet consumed at once.
  std::size_t peakAhead = 0;
};

// For i from 0 to n - 1: produce(i) runs on one of `threads` threads, within
// `bounds` ahead of the consumer; consume(i, result) runs on the calling thread in
// order of i and returns false to stop. An exception from produce(i) is raised on
// the calling thread when consume would have taken result i. Results produced but
// not consumed are destroyed. With one thread everything runs on the calling thread.
template <class Result, class Produce, class Consume>
PoolStats RunOrdered(std::size_t n, unsigned threads, Produce&& produce, Consume&& consume,
                     const PoolBounds& bounds = {}) {
  PoolStats stats;
  auto weight = [&](std::size_t i) -> std::uint64_t { return bounds.weight ? bounds.weight(i) : 0; };
  if (threads <= 1 || n <= 1) {
    for (std::size_t i = 0; i < n; ++i) {
      stats.peakWeight = std::max(stats.peakWeight, weight(i));
      stats.peakAhead = 1;
      Result result = produce(i);
      if (!consume(i, result)) break;
    }
    return stats;
  }

  struct Slot {
    std::optional<Result> value;
    std::exception_ptr error;
    bool started = false;
    bool ready = false;
  };
  const std::size_t window = bounds.maxAhead > 0 ? bounds.maxAhead : std::size_t{threads} * 2;
  const std::uint64_t budget = bounds.weight ? bounds.budget : std::numeric_limits<std::uint64_t>::max();
  std::vector<Slot> stepSlots(n);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;      // the lowest step not started
  std::size_t started = 0;   // steps started
  std::size_t consumed = 0;  // steps consumed, also the one the consumer waits for
  std::uint64_t pending = 0;  // weight of the steps started but not consumed
  bool stop = false;

  // Heaviest first: the steps not started that begin within the budget of the
  // consumer's position, lightest first; among steps of one weight the earliest
  // comes last, so that it is the one taken. `admitted` steps have been looked at.
  using Key = std::pair<std::uint64_t, std::size_t>;
  auto key = [&](std::size_t i) { return Key{weight(i), n - 1 - i}; };
  std::set<Key> waiting;
  std::vector<std::uint64_t> offset;  // of each step from the first, by weight
  std::size_t admitted = 0;
  auto admit = [&] {
    while (admitted < n && (admitted <= consumed || offset[admitted] - offset[consumed] < budget)) {
      if (!stepSlots[admitted].started) waiting.insert(key(admitted));
      ++admitted;
    }
  };
  if (bounds.heaviestFirst) {
    offset.resize(n + 1);
    for (std::size_t i = 0; i < n; ++i) offset[i + 1] = offset[i] + weight(i);
    admit();
  }

  // The step to start now, if any (under the lock).
  auto pick = [&]() -> std::optional<std::size_t> {
    if (consumed < n && !stepSlots[consumed].started) return consumed;
    if (started - consumed >= window) return std::nullopt;
    if (bounds.heaviestFirst) {
      if (waiting.empty()) return std::nullopt;
      return n - 1 - waiting.rbegin()->second;
    }
    const std::uint64_t room = pending < budget ? budget - pending : 0;
    if (next < n && weight(next) <= room) return next;
    return std::nullopt;
  };
  auto start = [&](std::size_t i) {
    stepSlots[i].started = true;
    ++started;
    if (bounds.heaviestFirst) waiting.erase(key(i));
    while (next < n && stepSlots[next].started) ++next;
    pending += weight(i);
    stats.peakWeight = std::max(stats.peakWeight, pending);
    stats.peakAhead = std::max(stats.peakAhead, started - consumed);
  };

  auto work = [&] {
    for (;;) {
      std::size_t i;
      {
        std::unique_lock lock(mutex);
        std::optional<std::size_t> chosen;
        changed.wait(lock, [&] { return stop || started >= n || (chosen = pick()).has_value(); });
        if (!chosen) return;
        i = *chosen;
        start(i);
      }
      std::optional<Result> value;
      std::exception_ptr error;
      try {
        value.emplace(produce(i));
      } catch (...) {
        error = std::current_exception();
      }
      {
        std::lock_guard lock(mutex);
        stepSlots[i].value = std::move(value);
        stepSlots[i].error = error;
        stepSlots[i].ready = true;
      }
      changed.notify_all();
    }
  };

  std::vector<std::thread> pool;
  auto finish = [&] {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    for (std::thread& t : pool) t.join();
  };

  try {
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    for (std::size_t i = 0; i < n; ++i) {
      std::optional<Result> value;
      std::exception_ptr error;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stepSlots[i].ready; });
        value = std::move(stepSlots[i].value);
        error = stepSlots[i].error;
        stepSlots[i].value.reset();
        stepSlots[i].error = nullptr;
        consumed = i + 1;
        pending -= weight(i);
        if (bounds.heaviestFirst) admit();
      }
      changed.notify_all();
      if (error) std::rethrow_exception(error);
      if (!consume(i, *value)) break;
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return stats;
}

}  // namespace arvenor

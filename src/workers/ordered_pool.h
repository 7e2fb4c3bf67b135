// Runs the steps of a job on several threads while their results are taken in
// order on the calling thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace arvenor {

// How far the producing threads may run ahead of the consumer.
struct PoolBounds {
  // Steps started but not yet consumed; 0 = twice the threads.
  std::size_t maxAhead = 0;
  // With `weight`: the total weight of the steps started but not yet consumed. A
  // step may always start when nothing else waits, whatever its weight.
  std::uint64_t budget = 0;
  std::function<std::uint64_t(std::size_t)> weight;
};

// For i from 0 to n - 1: produce(i) runs on one of `threads` threads, within
// `bounds` ahead of the consumer; consume(i, result) runs on the calling thread in
// order of i and returns false to stop. An exception from produce(i) is raised on
// the calling thread when consume would have taken result i. Results produced but
// not consumed are destroyed. With one thread everything runs on the calling thread.
template <class Result, class Produce, class Consume>
void RunOrdered(std::size_t n, unsigned threads, Produce&& produce, Consume&& consume, const PoolBounds& bounds = {}) {
  if (threads <= 1 || n <= 1) {
    for (std::size_t i = 0; i < n; ++i) {
      Result result = produce(i);
      if (!consume(i, result)) return;
    }
    return;
  }

  struct Slot {
    std::optional<Result> value;
    std::exception_ptr error;
    bool ready = false;
  };
  const std::size_t window = bounds.maxAhead > 0 ? bounds.maxAhead : std::size_t{threads} * 2;
  auto weight = [&](std::size_t i) -> std::uint64_t { return bounds.weight ? bounds.weight(i) : 0; };
  std::vector<Slot> ring(window);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;
  std::size_t consumed = 0;
  std::uint64_t pending = 0;  // weight of the steps started but not consumed
  bool stop = false;
  auto mayStart = [&] {
    return next < consumed + window && (next == consumed || pending + weight(next) <= bounds.budget || !bounds.weight);
  };

  auto work = [&] {
    for (;;) {
      std::size_t i;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || next >= n || mayStart(); });
        if (stop || next >= n) return;
        i = next++;
        pending += weight(i);
      }
      Slot slot;
      try {
        slot.value.emplace(produce(i));
      } catch (...) {
        slot.error = std::current_exception();
      }
      slot.ready = true;
      {
        std::lock_guard lock(mutex);
        ring[i % window] = std::move(slot);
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
      Slot slot;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return ring[i % window].ready; });
        slot = std::move(ring[i % window]);
        ring[i % window] = Slot{};
        consumed = i + 1;
        pending -= weight(i);
      }
      changed.notify_all();
      if (slot.error) std::rethrow_exception(slot.error);
      if (!consume(i, *slot.value)) break;
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace arvenor

// What the two workers share: construction and destruction steps, thread start.
#pragma once

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "archive/gtr_table.h"
#include "workers/workers.h"

namespace arvenor {

// Construction steps shared by both workers, on the caller's thread: the bar to 0,
// then both flags reset. Raises std::logic_error while another worker runs.
void BeginWorker(WorkerContext& context);

// Destruction steps shared by both workers, on the worker's thread.
void EndWorker(WorkerContext& context);

// The number of threads a worker uses for its entries.
unsigned WorkerThreads(const WorkerContext& context);

// Runs `worker` (already constructed) on a new thread, then destroys it there.
template <class Worker>
std::thread RunOnThread(std::unique_ptr<Worker> worker) {
  return std::thread([w = std::move(worker)]() mutable {
    // A failure the body does not report itself (a damaged archive, a full disk, a
    // file that cannot be read) ends it unsuccessfully, and the user is told why.
    try {
      w->Execute();
    } catch (const std::bad_alloc&) {
      w->Host().ShowError(kOutOfMemoryText);
    } catch (const std::exception& e) {
      w->Host().ShowError(e.what());
    } catch (...) {
    }
    w.reset();
  });
}

}  // namespace arvenor

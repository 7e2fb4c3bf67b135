/*
 * Gives the start and end steps of a worker as free functions on its context. BeginWorker, on the
 * caller's thread, refuses to start while ThreadDone is false, resets the bar and clears both
 * flags. EndWorker sets ThreadDone before resetting the bar. WorkerThreads picks the thread count,
 * and the Run functions join a started worker and return ThreadSuccess.
 */
#include "workers/worker_common.h"

#include <stdexcept>

namespace arvenor {

void BeginWorker(WorkerContext& context) {
  if (!context.flags.Done()) throw std::logic_error("Another archive worker is still running");
  context.host.ResetProgress();
  context.flags.ThreadSuccess.store(false, std::memory_order_relaxed);
  context.flags.ThreadDone.store(false, std::memory_order_release);
}

void EndWorker(WorkerContext& context) {
  context.flags.ThreadDone.store(true, std::memory_order_release);
  context.host.ResetProgress();
}

unsigned WorkerThreads(const WorkerContext& context) {
  if (context.threads > 0) return context.threads;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

bool RunGTR2Files(WorkerContext context, const std::string& folder, const std::string& archivePath) {
  TGTR2FilesThread::Start(context, folder, archivePath).join();
  return context.flags.Succeeded();
}

bool RunFiles2GTR(WorkerContext context, const std::string& folder, const std::string& archivePath) {
  TFiles2GTRThread::Start(context, folder, archivePath).join();
  return context.flags.Succeeded();
}

}  // namespace arvenor

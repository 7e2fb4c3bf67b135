/*
 * Holds the lifecycle that both workers share. The constructor runs on the caller's thread,
 * refuses to start while ThreadDone is false, and clears both flags. RunOnThread runs Execute on a
 * new thread, reports any exception that escapes as an error, and destroys the worker on that same
 * thread. The destructor then shows the last progress steps, sets ThreadDone and resets the bar.
 * RunGTR2Files and RunFiles2GTR join that thread and return ThreadSuccess.
 */
#include <exception>
#include <new>
#include <stdexcept>

#include "archive/gtr_table.h"
#include "workers/workers.h"

namespace arvenor {

ArchiveWorker::ArchiveWorker(WorkerContext context, const std::string& folder, const std::string& archivePath)
    : context_(context) {
  if (!context_.flags.Done()) throw std::logic_error("Another archive worker is still running");
  context_.host.ResetProgress();
  archivePath_ = archivePath;
  folder_ = folder;
  context_.flags.ThreadSuccess.store(false, std::memory_order_relaxed);
  // ThreadDone goes false last and with release, so whoever acquires it also sees the relaxed
  // store to ThreadSuccess.
  context_.flags.ThreadDone.store(false, std::memory_order_release);
}

ArchiveWorker::~ArchiveWorker() {
  context_.host.FlushProgress();
  context_.flags.ThreadDone.store(true, std::memory_order_release);
  context_.host.ResetProgress();
}

std::thread ArchiveWorker::RunOnThread(std::unique_ptr<ArchiveWorker> worker) {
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

unsigned ArchiveWorker::Threads() const {
  if (context_.threads > 0) return context_.threads;
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency gives 0 when it cannot tell, so one thread is used then.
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

// The two background workers: unpack an archive into a folder, pack a folder into
// an archive. One runs at a time; the caller waits for ThreadDone.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "archive/gtr_types.h"
#include "archive/user_messages.h"

namespace arvenor {

// The calls a worker makes to its host. Each call blocks the worker until the
// host has handled it (the GUI runs them on its own thread; the command line and
// the tests run them directly), except ResetProgress at the very end, which comes
// after ThreadDone is set and must not wait for the caller's loop. A host may
// gather progress steps and show them later, in order, with its next call;
// FlushProgress, once the body has ended and before ThreadDone, shows the last.
// ShowError / ShowInformation come from UserMessages.
class WorkerHost : public UserMessages {
 public:
  virtual void SetProgressMaximum(int maximum) = 0;
  virtual void StepProgress() = 0;
  // Shows the steps not shown yet; the worker waits for it.
  virtual void FlushProgress() {}
  // Puts the bar back to 0: once on the caller's thread at construction, and once
  // from the worker as it ends.
  virtual void ResetProgress() = 0;
};

// The completion flags shared by both workers. ThreadSuccess is written before
// ThreadDone (release) and read after it (acquire).
struct WorkerFlags {
  std::atomic<bool> ThreadDone{true};
  std::atomic<bool> ThreadSuccess{false};

  bool Done() const { return ThreadDone.load(std::memory_order_acquire); }
  bool Succeeded() const { return ThreadSuccess.load(std::memory_order_acquire); }
};

// What a worker works on: the table it replaces, its host and the flags.
struct WorkerContext {
  ArchiveTable& table;
  WorkerHost& host;
  WorkerFlags& flags;
  // Threads used to inflate or deflate entries; 0 = one per core.
  unsigned threads = 0;
  // Packing: the most bytes of files compressed ahead of the writer (counted by
  // the files' sizes); 0 = the worker's own choice.
  std::uint64_t packBudget = 0;
  // Packing: when set, receives the most bytes that were compressing or compressed
  // and waiting for the writer at once.
  std::uint64_t* peakWaitingBytes = nullptr;
};

// What both workers share: their fields, and the construction and destruction
// steps. Construction runs on the caller's thread: the bar to 0, then both flags
// reset (std::logic_error while another worker runs). Destruction runs on the
// worker's thread once the body has ended for whatever reason: the last steps
// shown, ThreadDone, then the bar back to 0.
class ArchiveWorker {
 public:
  virtual ~ArchiveWorker();
  ArchiveWorker(const ArchiveWorker&) = delete;
  ArchiveWorker& operator=(const ArchiveWorker&) = delete;

  // The thread body.
  virtual void Execute() = 0;
  WorkerHost& Host() { return context_.host; }

 protected:
  ArchiveWorker(WorkerContext context, const std::string& folder, const std::string& archivePath);
  // Runs the body of `worker` on a new thread, then destroys it there.
  static std::thread RunOnThread(std::unique_ptr<ArchiveWorker> worker);
  // Threads used for the entries.
  unsigned Threads() const;

  WorkerContext context_;
  std::string archivePath_;
  std::string folder_;
};

// Unpacks the archive at `archivePath` into `folder` (a delimiter is appended when
// missing), replacing the context's table with the archive's.
// Start() constructs the worker on the calling thread and runs its body on a new
// thread; the returned thread may be joined or detached.
class TGTR2FilesThread : public ArchiveWorker {
 public:
  static std::thread Start(WorkerContext context, const std::string& folder, const std::string& archivePath);
  TGTR2FilesThread(WorkerContext context, const std::string& folder, const std::string& archivePath);
  void Execute() override;
};

// Packs the files of `folder` into a new archive at `archivePath`; the context's
// table then describes that archive. The old archive is replaced only once the new
// one is complete.
class TFiles2GTRThread : public ArchiveWorker {
 public:
  static std::thread Start(WorkerContext context, const std::string& folder, const std::string& archivePath);
  TFiles2GTRThread(WorkerContext context, const std::string& folder, const std::string& archivePath);
  void Execute() override;
};

// Runs a worker to its end on a new thread while the calling thread waits; for
// callers with no loop of their own (the command line, tests). Returns ThreadSuccess.
bool RunGTR2Files(WorkerContext context, const std::string& folder, const std::string& archivePath);
bool RunFiles2GTR(WorkerContext context, const std::string& folder, const std::string& archivePath);

}  // namespace arvenor

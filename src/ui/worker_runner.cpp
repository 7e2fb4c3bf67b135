#include "ui/worker_runner.h"

#include <QCoreApplication>
#include <atomic>
#include <exception>
#include <thread>

#include "ui/qt_worker_host.h"

namespace arvenor {

bool WorkerRunner::Run(Kind kind, ArchiveTable& table, const std::string& folder, const std::string& archivePath) {
  if (folder.empty()) return false;  // no work folder could be had
  QtWorkerHost host(bar_, dialogs_);
  WorkerContext context{table, host, flags_};
  const auto enableWindow = [this](bool enabled) {
    if (window_ != nullptr) window_->setEnabled(enabled);
  };
  enableWindow(false);
  // A save can take a while: the window shows it takes no input before it starts.
  if (kind == Kind::Pack && window_ != nullptr) window_->repaint();
  running_ = true;
  std::thread worker;
  try {
    worker = kind == Kind::Unpack ? TGTR2FilesThread::Start(context, folder, archivePath)
                                  : TFiles2GTRThread::Start(context, folder, archivePath);
  } catch (const std::exception& e) {
    running_ = false;
    enableWindow(true);
    dialogs_.ShowError(e.what());
    return false;
  }
  // The worker's calls arrive as events; its last one (posted after ThreadDone)
  // ends the wait.
  while (!flags_.Done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (worker.joinable()) worker.join();
  const bool success = flags_.Succeeded();
  QCoreApplication::processEvents();
  running_ = false;
  enableWindow(true);
  return success;
}

bool WorkerRunner::RunTask(const std::function<void(WorkerHost&)>& task) {
  QtWorkerHost host(bar_, dialogs_);
  host.ResetProgress();
  if (window_ != nullptr) window_->setEnabled(false);
  running_ = true;
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  std::thread thread([&] {
    try {
      task(host);
    } catch (...) {
      failure = std::current_exception();
    }
    // Every step is on the bar before the task counts as done.
    host.FlushProgress();
    done.store(true, std::memory_order_release);
    // Posted, not waited for: its arrival ends the loop below.
    host.ResetProgress();
  });
  while (!done.load(std::memory_order_acquire)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  thread.join();
  QCoreApplication::processEvents();
  running_ = false;
  if (window_ != nullptr) window_->setEnabled(true);
  if (!failure) return true;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    dialogs_.ShowError(e.what());
  } catch (...) {
    dialogs_.ShowError("The task ended by an unknown error.");
  }
  return false;
}

}  // namespace arvenor

#include "ui/worker_runner.h"

#include <QCoreApplication>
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

}  // namespace arvenor

// Runs one archive worker from the GUI thread: the window takes no input while it
// runs, its progress steps reach the bar and its error boxes the dialogs, and the
// GUI thread processes events until the worker has finished.
#pragma once

#include <QPointer>
#include <QProgressBar>
#include <QWidget>
#include <functional>
#include <string>

#include "archive/gtr_types.h"
#include "ui/user_dialogs.h"
#include "workers/workers.h"

namespace arvenor {

class WorkerRunner {
 public:
  WorkerRunner(QWidget* window, QProgressBar* bar, UserDialogs& dialogs)
      : window_(window), bar_(bar), dialogs_(dialogs) {}

  enum class Kind { Unpack, Pack };
  // Unpacks the archive at `archivePath` into `folder`, or packs `folder` into it,
  // with `table` as the worker's table. False when the worker did not succeed or
  // there is no folder to work in.
  bool Run(Kind kind, ArchiveTable& table, const std::string& folder, const std::string& archivePath);
  // Runs `task` on a thread of its own in the same way: the window takes no input, the
  // host's progress steps reach the bar and its boxes the dialogs, and the bar is back
  // at 0 once it has ended. False when it ended by an exception, whose text is shown.
  bool RunTask(const std::function<void(WorkerHost&)>& task);
  // True while a worker runs: it owns its table and folder until it has finished.
  bool Running() const { return running_; }

 private:
  QPointer<QWidget> window_;
  QProgressBar* bar_;
  UserDialogs& dialogs_;
  WorkerFlags flags_;
  bool running_ = false;
};

}  // namespace arvenor

// Runs a worker's calls on the GUI thread: the worker waits for each one, except
// the final ResetProgress, which is posted.
#pragma once

#include <QPointer>
#include <QProgressBar>

#include "ui/user_dialogs.h"
#include "workers/workers.h"

namespace arvenor {

class QtWorkerHost : public WorkerHost {
 public:
  QtWorkerHost(QProgressBar* bar, UserDialogs& dialogs) : bar_(bar), dialogs_(dialogs) {}

  void ShowError(const std::string& text) override;
  void ShowInformation(const std::string& text) override;
  void SetProgressMaximum(int maximum) override;
  void StepProgress() override;
  void ResetProgress() override;

 private:
  // Runs `fn` on the bar's thread and waits for it.
  template <typename Fn>
  void RunOnGuiThread(Fn fn);

  QPointer<QProgressBar> bar_;
  UserDialogs& dialogs_;
};

}  // namespace arvenor

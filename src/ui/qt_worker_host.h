// Runs a worker's calls on the GUI thread. Error boxes, information boxes, the
// bar's maximum and the final flush of the steps are synchronised calls: the
// worker waits for each one. Progress steps do not wait: they are counted, and the
// GUI thread takes all the steps counted so far at most once a frame, and before
// each synchronised call, stepping the bar through every value in order. The final
// ResetProgress is posted.
#pragma once

#include <QPointer>
#include <QProgressBar>
#include <atomic>
#include <memory>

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
  void FlushProgress() override;
  void ResetProgress() override;

  // How long steps are gathered before the bar shows them.
  static constexpr int kFrameMilliseconds = 16;

 private:
  // The steps made and not yet shown. Shared with the GUI thread's pending calls,
  // which may run after this host is gone.
  struct Steps {
    std::atomic<int> unshown{0};
    std::atomic<bool> scheduled{false};
  };
  // On the GUI thread: steps the bar through the steps not yet shown.
  static void ShowSteps(Steps& steps, const QPointer<QProgressBar>& bar);
  // Runs `fn` on the bar's thread, after the steps not yet shown, and waits for it.
  template <typename Fn>
  void RunOnGuiThread(Fn fn);

  QPointer<QProgressBar> bar_;
  UserDialogs& dialogs_;
  std::shared_ptr<Steps> steps_ = std::make_shared<Steps>();
};

}  // namespace arvenor

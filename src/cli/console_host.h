// The command line's side of the workers: messages to stderr, and a progress bar
// there when it is a terminal.
#pragma once

#include <ostream>

#include "workers/workers.h"

namespace arvenor {

class ConsoleHost : public WorkerHost {
 public:
  ConsoleHost(std::ostream& err, bool showProgress) : err_(err), showProgress_(showProgress) {}

  void ShowError(const std::string& text) override;
  void ShowInformation(const std::string& text) override;
  void SetProgressMaximum(int maximum) override;
  void StepProgress() override;
  void ResetProgress() override;

  // True once an error was shown.
  bool HadError() const { return hadError_; }

 private:
  void Draw();
  void ClearLine();

  std::ostream& err_;
  bool showProgress_;
  bool hadError_ = false;
  bool drawn_ = false;
  int maximum_ = 0;
  int position_ = 0;
  int lastPercent_ = -1;
};

}  // namespace arvenor

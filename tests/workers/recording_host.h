// A worker host that records every call in order.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "workers/workers.h"

namespace arvenor::test {

// Each override stores its call as a string under mutex_, because workers may call the host from
// several threads.
class RecordingHost : public WorkerHost {
 public:
  void SetProgressMaximum(int maximum) override { Record("max " + std::to_string(maximum)); }
  void StepProgress() override {
    Record("step");
    // Called after Record has released the lock, so the hook may itself call Events or Errors.
    if (onStep) onStep();
  }
  void ResetProgress() override { Record("reset"); }
  void ShowError(const std::string& text) override { Record("error: " + text); }
  void ShowInformation(const std::string& text) override { Record("info: " + text); }

  std::vector<std::string> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Keeps only the "error: " events, with that seven-character prefix removed.
  std::vector<std::string> Errors() {
    std::vector<std::string> errors;
    for (const std::string& e : Events()) {
      if (e.rfind("error: ", 0) == 0) errors.push_back(e.substr(7));
    }
    return errors;
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

  std::function<void()> onStep;

 private:
  void Record(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::mutex mutex_;
  std::vector<std::string> events_;
};

}  // namespace arvenor::test

// The editor's benchmarks answer no questions: error boxes go to stderr, dialogs are
// cancelled, and workers run outside the window report nothing.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "ui/user_dialogs.h"
#include "workers/workers.h"

namespace arvenor::bench {

class SilentDialogs : public UserDialogs {
 public:
  void ShowError(const std::string& text) override { std::fprintf(stderr, "error box: %s\n", text.c_str()); }
  void ShowInformation(const std::string&) override {}
  TModalResult AskYesNoCancel(const QString&) override { return TModalResult::No; }
  QStringList OpenFiles(const FileDialogRequest&) override { return {}; }
  std::optional<QString> SaveFile(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<QString> ChooseFolder(const QString&) override { return std::nullopt; }
};

class NoHost : public WorkerHost {
 public:
  void ShowError(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
  void ShowInformation(const std::string&) override {}
  void SetProgressMaximum(int) override {}
  void StepProgress() override {}
  void ResetProgress() override {}
};

}  // namespace arvenor::bench

// "Verify GTR File ...": checks a chosen archive without opening it. Every entry is
// inflated on the workers' threads with the progress on the status bar, nothing is
// written, and the result is shown in one message. The document being edited (its
// table, list, work folder, name and title) is left exactly as it was.
#pragma once

#include <QAction>
#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "ui/user_dialogs.h"
#include "ui/worker_runner.h"
#include "workers/verify.h"

namespace arvenor {

class VerifyCommand : public QObject {
  Q_OBJECT

 public:
  VerifyCommand(UserDialogs& dialogs, WorkerRunner& runner, std::function<void(const QString&)> setStatus,
                QObject* parent = nullptr);

  QAction* VerifyGTRFile1;

  void VerifyGTRFile1Click();
  // Checks the archive at `path` and shows the result.
  void Verify(const QString& path);

  // The message of a finished check of the archive at `path`: "All N entries of
  // NAME.GTR are intact." or the problems, one a line.
  static std::string ResultText(const QString& path, const VerifyReport& report);

 private:
  UserDialogs& dialogs_;
  WorkerRunner& runner_;
  std::function<void(const QString&)> setStatus_;
};

}  // namespace arvenor

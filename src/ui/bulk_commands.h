// Bulk conversion: "GTR2Files ..." unpacks a chosen archive into a chosen folder,
// "Files2GTR ..." packs a chosen folder into a chosen archive. Both run the archive
// workers on a table of their own, so the document being edited (its table, list,
// work folder, name, title and states) is left exactly as it was.
#pragma once

#include <QAction>
#include <QObject>
#include <QString>
#include <functional>

#include "ui/user_dialogs.h"
#include "ui/worker_runner.h"

namespace arvenor {

inline constexpr char kSelectFolderTitle[] = "Select a folder";

// What the commands need of the window.
struct BulkSurface {
  std::function<void(const QString&)> setStatus;
};

class BulkCommands : public QObject {
  Q_OBJECT

 public:
  BulkCommands(UserDialogs& dialogs, WorkerRunner& runner, BulkSurface surface, QObject* parent = nullptr);

  // The menu items, named as in the window's description.
  QAction *GTR2Files1, *Files2GTR1;

  void GTR2Files1Click();
  void Files2GTR1Click();

 private:
  // Runs one worker on a table of its own with the hourglass shown.
  void RunWorker(WorkerRunner::Kind kind, const QString& folder, const QString& archivePath);

  UserDialogs& dialogs_;
  WorkerRunner& runner_;
  BulkSurface surface_;
};

}  // namespace arvenor

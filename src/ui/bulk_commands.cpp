#include "ui/bulk_commands.h"

#include <QFile>
#include <optional>

#include "archive/gtr_types.h"
#include "ui/archive_document.h"
#include "ui/document_commands.h"
#include "viewers/hour_glass.h"

namespace arvenor {

BulkCommands::BulkCommands(UserDialogs& dialogs, WorkerRunner& runner, BulkSurface surface, QObject* parent)
    : QObject(parent), dialogs_(dialogs), runner_(runner), surface_(std::move(surface)) {
  GTR2Files1 = new QAction("GTR2Files ...", this);
  GTR2Files1->setObjectName("GTR2Files1");
  connect(GTR2Files1, &QAction::triggered, this, &BulkCommands::GTR2Files1Click);
  Files2GTR1 = new QAction("Files2GTR ...", this);
  Files2GTR1->setObjectName("Files2GTR1");
  connect(Files2GTR1, &QAction::triggered, this, &BulkCommands::Files2GTR1Click);
}

void BulkCommands::RunWorker(WorkerRunner::Kind kind, const QString& folder, const QString& archivePath) {
  // The worker replaces the table it is given: this one is thrown away afterwards,
  // and the document's own table is never handed out.
  ArchiveTable table;
  HourGlass hourGlass;
  // Success is not reported: the worker's own boxes tell of its failures.
  runner_.Run(kind, table, QFile::encodeName(folder).toStdString(), QFile::encodeName(archivePath).toStdString());
}

void BulkCommands::GTR2Files1Click() {
  const std::optional<QString> archive = dialogs_.OpenFile(ArchiveDialogRequest());
  if (!archive) return;
  const std::optional<QString> folder = dialogs_.ChooseFolder(kSelectFolderTitle);
  if (!folder) return;
  surface_.setStatus("Processing " + UpperFileName(*archive) + "...");
  RunWorker(WorkerRunner::Kind::Unpack, *folder, *archive);
  surface_.setStatus({});
}

void BulkCommands::Files2GTR1Click() {
  const std::optional<QString> folder = dialogs_.ChooseFolder(kSelectFolderTitle);
  if (!folder) return;
  const std::optional<QString> archive = dialogs_.OpenFile(ArchiveDialogRequest());
  if (!archive) return;
  RunWorker(WorkerRunner::Kind::Pack, *folder, *archive);
}

}  // namespace arvenor

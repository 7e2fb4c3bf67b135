/*
 * Checks a chosen archive on a worker thread through WorkerRunner::RunTask, with an hour glass
 * shown and the file named on the status line until the check ends. ResultText turns the report
 * into one message, shown as information when no problems were found and as an error otherwise.
 */
#include "ui/verify_command.h"

#include <QFile>
#include <optional>

#include "ui/archive_document.h"
#include "ui/document_commands.h"
#include "viewers/hour_glass.h"

namespace arvenor {

VerifyCommand::VerifyCommand(UserDialogs& dialogs, WorkerRunner& runner, std::function<void(const QString&)> setStatus,
                             QObject* parent)
    : QObject(parent), dialogs_(dialogs), runner_(runner), setStatus_(std::move(setStatus)) {
  VerifyGTRFile1 = new QAction("Verify GTR File ...", this);
  VerifyGTRFile1->setObjectName("VerifyGTRFile1");
  connect(VerifyGTRFile1, &QAction::triggered, this, &VerifyCommand::VerifyGTRFile1Click);
}

void VerifyCommand::VerifyGTRFile1Click() {
  const std::optional<QString> archive = dialogs_.OpenFile(ArchiveDialogRequest());
  if (archive) Verify(*archive);
}

void VerifyCommand::Verify(const QString& path) {
  const std::string file = QFile::encodeName(path).toStdString();
  VerifyReport report;
  setStatus_("Verifying " + UpperFileName(path) + "...");
  {
    HourGlass hourGlass;
    // Failures to read the header or the table are shown as when opening, from the
    // thread, through the host.
    runner_.RunTask([&](WorkerHost& host) { report = VerifyArchive(file, host, 0, &host); });
  }
  setStatus_({});
  // An unread table was already reported from the thread, so no second box is shown.
  if (!report.tableRead) return;
  const std::string text = ResultText(path, report);
  if (report.problems.empty()) {
    dialogs_.ShowInformation(text);
  } else {
    dialogs_.ShowError(text);
  }
}

std::string VerifyCommand::ResultText(const QString& path, const VerifyReport& report) {
  const std::string name = UpperFileName(path).toStdString();
  if (report.problems.empty()) {
    return "All " + std::to_string(report.entryCount) + " entries of " + name + " are intact.";
  }
  // With one problem the text is "NAME.GTR has 1 problem:", a blank line, then that problem;
  // MessageLines shows at most 40 problems and counts the rest.
  const std::size_t count = report.problems.size();
  return name + " has " + std::to_string(count) + (count == 1 ? " problem:\n\n" : " problems:\n\n") +
         MessageLines(report.problems);
}

}  // namespace arvenor

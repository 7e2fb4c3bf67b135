/*
 * Turns the selected picture entries into PNG files through a context-menu action. The constructor
 * adds the action to the list's menu and ties its enabled state to every change of selection,
 * rows, menu or document. A click turns the selected pictures into jobs (entry name plus target
 * path) chosen by one save dialog or one folder dialog, then decodes them on several worker
 * threads, each borrowing a decoder from a shared pool. Per-job error texts are gathered and shown
 * together after the task ends, once the status text is cleared.
 */
#include "ui/png_export_command.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <algorithm>
#include <optional>
#include <thread>

#include "archive/work_folder.h"
#include "picture/png_export.h"
#include "viewers/hour_glass.h"
#include "workers/ordered_pool.h"

namespace arvenor {

namespace {

// One picture to write: the entry's name and the PNG's path.
struct PngJob {
  std::string name;
  std::string target;
};

}  // namespace

PngExportCommand::PngExportCommand(ArchiveDocument& document, UserDialogs& dialogs, WorkerRunner& runner,
                                   picture::PictureDecoderOptions pictures, PngExportSurface surface, QObject* parent)
    : QObject(parent),
      document_(document),
      dialogs_(dialogs),
      runner_(runner),
      pictures_(std::move(pictures)),
      surface_(std::move(surface)) {
  // The action owns nothing but belongs to this object, so it lives as long as the command.
  ExportAsPNG1 = new QAction("Export as PNG...", this);
  ExportAsPNG1->setObjectName("ExportAsPNG1");
  connect(ExportAsPNG1, &QAction::triggered, this, &PngExportCommand::ExportAsPNG1Click);
  surface_.popupMenu->addSeparator();
  surface_.popupMenu->addAction(ExportAsPNG1);

  sdExportPng_.title = "Export as PNG";
  sdExportPng_.filters = {FileFilter{"PNG Files", {"*.PNG"}}};
  sdExportPng_.defaultExtension = "png";
  // Several pictures written into one folder replace same-named files without asking, and the
  // single-picture dialog does the same.
  sdExportPng_.confirmOverwrite = false;

  TEntryList* list = surface_.list;
  // Any of these can change whether a picture row is selected or whether a work folder exists, so
  // each one recomputes the enabled state.
  connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &PngExportCommand::UpdateAction);
  connect(list->model(), &QAbstractItemModel::modelReset, this, &PngExportCommand::UpdateAction);
  connect(list->model(), &QAbstractItemModel::rowsRemoved, this, &PngExportCommand::UpdateAction);
  connect(list->model(), &QAbstractItemModel::layoutChanged, this, &PngExportCommand::UpdateAction);
  connect(surface_.popupMenu, &QMenu::aboutToShow, this, &PngExportCommand::UpdateAction);
  connect(&document_, &ArchiveDocument::Changed, this, &PngExportCommand::UpdateAction);
  // Sets the starting state, since no signal has fired yet.
  UpdateAction();
}

std::vector<TGTREntry> PngExportCommand::SelectedPictures() const {
  std::vector<TGTREntry> rows;
  // Rows come in the list's selection order, and non-picture rows are skipped silently, so a mixed
  // selection exports only its pictures.
  for (const int position : surface_.list->SelectedPositions()) {
    const TGTREntry& row = surface_.list->Model()->Row(position);
    if (picture::IsPictureName(row.Name.str())) rows.push_back(row);
  }
  return rows;
}

void PngExportCommand::UpdateAction() {
  ExportAsPNG1->setEnabled(!document_.WorkFolder().empty() && !SelectedPictures().empty());
}

void PngExportCommand::ExportAsPNG1Click() {
  const std::vector<TGTREntry> rows = SelectedPictures();
  // The selection or the document may have changed since the action was last enabled, so the same
  // condition is checked again.
  if (rows.empty() || document_.WorkFolder().empty()) return;

  std::vector<PngJob> jobs;
  const auto addJob = [&](const TGTREntry& row, const std::string& target) {
    jobs.push_back({row.Name.str(), target});
  };
  if (rows.size() == 1) {
    // The dialog opens with the entry's PNG name already filled in; cancelling leaves without
    // writing anything.
    sdExportPng_.fileName = QString::fromLocal8Bit(picture::PngNameOf(rows.front().Name.str()));
    const std::optional<QString> chosen = dialogs_.SaveFile(sdExportPng_);
    if (!chosen) return;
    addJob(rows.front(), QFile::encodeName(*chosen).toStdString());
  } else {
    const std::optional<QString> folder = dialogs_.ChooseFolder(kPngFolderTitle);
    if (!folder) return;
    // The delimiter is ensured so that "C:\out" plus "a.png" becomes "C:\out\a.png" and not
    // "C:\outa.png".
    const std::string base = WithTrailingDelimiter(QFile::encodeName(QDir::toNativeSeparators(*folder)).toStdString());
    for (const TGTREntry& row : rows) addJob(row, base + picture::PngNameOf(row.Name.str()));
  }

  // Copied once here so every job reads the same folder path.
  const std::string workFolder = document_.WorkFolder();
  std::vector<std::string> failures;
  surface_.setStatus(QString("Writing %1 PNG file%2...").arg(jobs.size()).arg(jobs.size() == 1 ? "" : "s"));
  {
    HourGlass hourGlass;
    runner_.RunTask([&](WorkerHost& host) {
      host.SetProgressMaximum(static_cast<int>(jobs.size()));
      picture::DecoderPool decoders(pictures_);
      // A reported count of 0 becomes 1, and the count never exceeds the jobs: with 8 cores and 3
      // jobs, 3 threads run. Because rows is not empty, the upper bound is at least 1.
      const unsigned threads = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1u,
                                                    static_cast<unsigned>(jobs.size()));
      RunOrdered<std::string>(
          jobs.size(), threads,
          [&](std::size_t i) -> std::string {
            const PngJob& job = jobs[i];
            // Such entries are never unpacked, and no path may lead out of the folders.
            if (!IsPlainFileName(job.name)) return "the name is not a plain file name";
            const std::optional<std::string> source = FindEntryFile(workFolder, job.name);
            if (!source) return "the entry has no file in the work folder";
            // An empty error text means success; the callback below reports only non-empty ones.
            return decoders
                .With([&](picture::PictureDecoder& d) { return picture::WritePictureAsPng(d, *source, job.target); })
                .error;
          },
          [&](std::size_t i, std::string& error) {
            // Each finished job moves the bar one step, whether it failed or not, so the bar
            // reaches the maximum set above.
            if (!error.empty()) failures.push_back(jobs[i].name + ": " + error);
            host.StepProgress();
            return true;
          });
    });
  }
  // Cleared only after the hourglass scope has closed.
  surface_.setStatus({});
  if (!failures.empty()) dialogs_.ShowError(std::string(kPngFailuresText) + "\n\n" + MessageLines(failures));
}

}  // namespace arvenor

/*
 * Carries out the entry commands on the document's table, its work folder and the entry list.
 * Import copies chosen or dropped files in through ImportFile and then refills the list from the
 * table. Export copies entry files from the work folder to a chosen file or folder. Remove deletes
 * entries from the table and the work folder through RemoveListedEntries and then drops the same
 * rows from the model. A drag out fills a fresh temporary folder with copies and hands over their
 * URLs. Export and Remove are enabled according to the document's Changed signal.
 */
#include "ui/entry_commands.h"

#include <QDir>
#include <QMenu>
#include <QUrl>
#include <algorithm>
#include <exception>

#include "archive/entry_files.h"
#include "archive/entry_types.h"
#include "archive/import.h"
#include "archive/work_folder.h"

namespace arvenor {

namespace {

// Entry names are decoded as local 8-bit text, as the list shows them.
QString FromEntryName(std::string_view name) {
  return QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

FileDialogRequest ImportDialogRequest() {
  FileDialogRequest request;
  request.title = "Import";
  request.filters = {FileFilter{"All Supported Filetypes", {"*.DDS", "*.GMT", "*.TGA", "*.BMP", "*.ANM"}},
                     FileFilter{"DDS Files", {"*.DDS"}},
                     FileFilter{"GMT Files", {"*.GMT"}},
                     FileFilter{"TGA Files", {"*.TGA"}},
                     FileFilter{"BMP Files", {"*.BMP"}},
                     FileFilter{"ANM Files", {"*.ANM"}}};
  request.multiSelect = true;
  request.mustExist = true;
  return request;
}

EntryCommands::EntryCommands(ArchiveDocument& document, UserDialogs& dialogs, TEntryList* list, QObject* parent)
    : QObject(parent), document_(document), dialogs_(dialogs), list_(list), odImport_(ImportDialogRequest()) {
  const auto makeAction = [this](const char* text, const char* name, void (EntryCommands::*slot)()) {
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  ImportAFile1 = makeAction("Import a File...", "ImportAFile1", &EntryCommands::TBFileImportClick);
  ExportAFile1 = makeAction("Export a File...", "ExportAFile1", &EntryCommands::TBFileExportClick);
  RemoveAFile1 = makeAction("Remove a File", "RemoveAFile1", &EntryCommands::TBFileRemoveClick);
  // The Delete key removes while the list has the keyboard focus.
  RemoveAFile1->setShortcut(QKeySequence::Delete);
  // With WidgetShortcut, Delete acts only while the list itself has focus; Delete typed in the
  // filter box still edits its text.
  RemoveAFile1->setShortcutContext(Qt::WidgetShortcut);
  // A widget shortcut fires only for actions added to that widget.
  list_->addAction(RemoveAFile1);

  // The menu is parented to the list, so it is deleted with the list.
  VSTPopupMenu = new QMenu(list_);
  VSTPopupMenu->setObjectName("VSTPopupMenu");
  VSTPopupMenu->addActions({ImportAFile1, ExportAFile1, RemoveAFile1});
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& position) { VSTPopupMenu->popup(list_->viewport()->mapToGlobal(position)); });

  // The hook is cleared again in the destructor, so the list never calls into a destroyed object.
  list_->DragOutData = [this] { return DragOutData(); };
  // Imported once the drop has finished, so that the dragging program is not kept waiting.
  connect(list_, &TEntryList::FilesDropped, this, &EntryCommands::ImportFiles, Qt::QueuedConnection);
  connect(&document_, &ArchiveDocument::Changed, this, &EntryCommands::UpdateActions);
  // Sets the initial enabled state before any Changed signal arrives.
  UpdateActions();
}

EntryCommands::~EntryCommands() {
  if (list_ != nullptr) list_->DragOutData = nullptr;
}

void EntryCommands::UpdateActions() {
  // Import stays enabled at all times; only Export and Remove follow `entryButtons`.
  ExportAFile1->setEnabled(document_.Controls().entryButtons);
  RemoveAFile1->setEnabled(document_.Controls().entryButtons);
}

// ---------------------------------------------------------------------------------------------
// Import

void EntryCommands::TBFileImportClick() {
  const QStringList files = dialogs_.OpenFiles(odImport_);
  // A cancelled dialog returns no files and nothing happens.
  if (files.isEmpty()) return;
  ImportFiles(files);
}

void EntryCommands::ImportFiles(const QStringList& paths) {
  if (paths.isEmpty()) return;
  ArchiveTable& table = document_.Archive();
  const std::string& folder = document_.WorkFolder();
  for (const QString& path : paths) {
    // Without a work folder there is nowhere to copy to.
    if (folder.empty()) break;
    try {
      // Skipped files and failed copies are not reported; ImportFile shows its own errors.
      ImportFile(table, path.toStdString(), folder, dialogs_);
    } catch (const std::exception& e) {
      // An exception from one file is shown, and the loop goes on with the next file.
      dialogs_.ShowError(e.what());
    }
  }
  // The header's count is set from the table's size after the loop, even when no file was added.
  table.GTRHeader.EntryCount = static_cast<std::int32_t>(table.GTREntries.size());
  // One paint for the whole fill; the rows in table order, unsorted, none focused.
  list_->setUpdatesEnabled(false);
  list_->FillEntryList(table.GTREntries);
  list_->setUpdatesEnabled(true);
  document_.EntriesImported();
}

// ---------------------------------------------------------------------------------------------
// Export

void EntryCommands::TBFileExportClick() {
  const std::vector<int> selected = list_->SelectedPositions();
  if (selected.empty()) return;
  const std::string& workFolder = document_.WorkFolder();

  // With one row selected, the focused row is exported rather than the selected one; with no
  // focus, nothing is exported.
  if (selected.size() == 1) {
    const int focused = list_->FocusedPosition();
    if (focused < 0) return;
    const TGTREntry row = list_->Model()->Row(focused);
    // For example, "TRACK.DDS" gives ".DDS", then "DDS", leading to the filter "DDS Files" /
    // "*.DDS" and the default extension "dds". A name without an extension gives the filter "
    // Files" / "*.".
    std::string ext = FileExtension(row.Name.view());
    if (!ext.empty()) ext.erase(0, 1);  // FileExtension gives it upper-cased, dot included
    const QString upper = QString::fromLatin1(ext.data(), static_cast<qsizetype>(ext.size()));
    // The title is cleared so that a previous multiple-export title does not carry over.
    sdExport_.title.clear();
    sdExport_.defaultExtension = upper.toLower();
    sdExport_.filters = {FileFilter{upper + " Files", {"*." + upper}}};
    sdExport_.fileName = FromEntryName(UpperCaseAscii(row.Name.view()));
    const std::optional<QString> chosen = dialogs_.SaveFile(sdExport_);
    if (!chosen) return;
    // A failed copy is not reported.
    ExportEntryFile(workFolder, row.Name.view(), chosen->toStdString());
    return;
  }

  sdExport_.title = kMultipleExportTitle;
  // Only the folder part of the chosen path is used. The filter and default extension stay as the
  // last single export left them.
  sdExport_.fileName = kMultipleExportFileName;
  const std::optional<QString> chosen = dialogs_.SaveFile(sdExport_);
  if (!chosen) return;
  // Each entry's name is appended directly to this folder string to form its target path.
  const std::string folder = SplitPath(QDir::toNativeSeparators(*chosen).toStdString()).first;
  for (const int position : selected) {
    const TGTREntry& row = list_->Model()->Row(position);
    // Rows whose names IsPlainFileName rejects are skipped, and failed copies are not reported.
    if (!IsPlainFileName(row.Name)) continue;
    ExportEntryFile(workFolder, row.Name.view(), folder + row.Name.str());
  }
}

QMimeData* EntryCommands::DragOutData() {
  const std::vector<int> selected = list_->SelectedPositions();
  if (selected.empty()) return nullptr;
  // Copies, not the work folder's own files: a later save or close would pull those away.
  dragFolder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/arvenor-drag-XXXXXX");
  if (!dragFolder_->isValid()) return nullptr;
  const std::string folder = WithTrailingDelimiter(QDir::toNativeSeparators(dragFolder_->path()).toStdString());
  QList<QUrl> urls;
  for (const int position : selected) {
    const TGTREntry& row = list_->Model()->Row(position);
    if (!IsPlainFileName(row.Name)) continue;
    const std::string target = folder + row.Name.str();
    // Only successful copies are offered. Entries with the same name share one target, so their
    // URL is listed once.
    if (ExportEntryFile(document_.WorkFolder(), row.Name.view(), target)) {
      const QUrl url = QUrl::fromLocalFile(QString::fromStdString(target));
      if (!urls.contains(url)) urls << url;
    }
  }
  if (urls.isEmpty()) return nullptr;
  // The caller takes the data; TEntryList::startDrag hands it to a QDrag.
  auto* data = new QMimeData;
  data->setUrls(urls);
  return data;
}

// ---------------------------------------------------------------------------------------------
// Remove

void EntryCommands::TBFileRemoveClick() {
  const std::vector<int> selected = list_->SelectedPositions();
  if (selected.empty()) return;
  // Only the rows shown are selected; same-name entries are told apart among all the
  // rows in the list, hidden by the filter or not.
  EntryListModel& model = *list_->Model();
  std::vector<std::size_t> positions;
  positions.reserve(selected.size());
  // SelectedPositions are ascending and the visible source indices are ascending too, so
  // `positions` is in ascending source order.
  for (const int position : selected) positions.push_back(static_cast<std::size_t>(model.SourceRow(position)));
  std::vector<std::size_t> removed =
      RemoveListedEntries(document_.Archive(), document_.WorkFolder(), model.AllRows(), positions);
  // Rows are removed from the highest source index down so that each removal leaves the indices
  // still to be removed valid. For example, with {2, 5}, removing 2 first would turn 5 into 4.
  std::sort(removed.rbegin(), removed.rend());
  for (const std::size_t source : removed) model.RemoveSourceRow(static_cast<int>(source));
  document_.EntriesRemoved();
}

}  // namespace arvenor

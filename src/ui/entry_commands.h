// The entry commands: import files into the archive being edited, export entries to
// files, remove entries. They act on the work folder, the table and the entry list,
// through the tool buttons, the list's context menu, the Delete key in the list and
// drag and drop on the list (files dropped on it are imported; rows dragged out are
// handed over as copies in a private temporary folder).
#pragma once

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "ui/archive_document.h"
#include "ui/entry_list.h"
#include "ui/user_dialogs.h"

namespace arvenor {

inline constexpr char kMultipleExportTitle[] = "Select a directory for export";
inline constexpr char kMultipleExportFileName[] = "filename will be ignored";

// ODImport's request: title "Import", the supported types, several files at once.
FileDialogRequest ImportDialogRequest();

class EntryCommands : public QObject {
  Q_OBJECT

 public:
  EntryCommands(ArchiveDocument& document, UserDialogs& dialogs, TEntryList* list, QObject* parent = nullptr);
  ~EntryCommands() override;

  // The list's context menu items, enabled as the tool buttons of the same commands.
  // RemoveAFile1 also carries the Delete key of the list.
  QAction *ImportAFile1, *ExportAFile1, *RemoveAFile1;
  // The list's context menu, with the three items.
  QMenu* VSTPopupMenu;

  void TBFileImportClick();
  void TBFileExportClick();
  void TBFileRemoveClick();

  // Imports `paths` in their order, as the import command does with the files chosen
  // in its dialog.
  void ImportFiles(const QStringList& paths);
  // The data of a drag of the selected rows: the URLs of copies of their files in a
  // fresh private folder (the previous drag's folder is removed). Null when no row
  // could be copied.
  QMimeData* DragOutData();

  // SDExport's settings as the last export left them.
  const FileDialogRequest& SDExport() const { return sdExport_; }
  const FileDialogRequest& ODImport() const { return odImport_; }

 private:
  void UpdateActions();

  ArchiveDocument& document_;
  UserDialogs& dialogs_;
  TEntryList* list_;
  FileDialogRequest odImport_;
  FileDialogRequest sdExport_;
  std::unique_ptr<QTemporaryDir> dragFolder_;
};

}  // namespace arvenor

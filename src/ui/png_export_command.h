// "Export as PNG" on the entry list's context menu: the selected picture entries
// written as PNG files, decoded by the sandboxed picture helper (upright, alpha kept,
// the full-size level). One picture goes where a save dialog says; several go into a
// chosen folder as NAME.png each, replacing files of those names. The pictures are
// decoded on the workers' threads with the progress on the status bar, and the ones
// that could not be written are listed in one message at the end.
#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "archive/gtr_types.h"
#include "picture/picture_decoder.h"
#include "ui/archive_document.h"
#include "ui/entry_list.h"
#include "ui/user_dialogs.h"
#include "ui/worker_runner.h"

namespace arvenor {

inline constexpr char kPngFolderTitle[] = "Select a folder for the PNG files";
inline constexpr char kPngFailuresText[] = "These entries could not be written as PNG files:";

// What the command needs of the window besides the document.
struct PngExportSurface {
  TEntryList* list = nullptr;
  // The list's context menu; the command's item goes at its end, behind a separator.
  QMenu* popupMenu = nullptr;
  std::function<void(const QString&)> setStatus;
};

class PngExportCommand : public QObject {
  Q_OBJECT

 public:
  PngExportCommand(ArchiveDocument& document, UserDialogs& dialogs, WorkerRunner& runner,
                   picture::PictureDecoderOptions pictures, PngExportSurface surface, QObject* parent = nullptr);

  // Enabled while the selected rows include a picture entry.
  QAction* ExportAsPNG1;

  void ExportAsPNG1Click();
  // The save dialog's request of the last single-picture export.
  const FileDialogRequest& SDExportPng() const { return sdExportPng_; }

 private:
  // The selected rows whose names are picture kinds, top to bottom.
  std::vector<TGTREntry> SelectedPictures() const;
  void UpdateAction();

  ArchiveDocument& document_;
  UserDialogs& dialogs_;
  WorkerRunner& runner_;
  picture::PictureDecoderOptions pictures_;
  PngExportSurface surface_;
  FileDialogRequest sdExportPng_;
};

}  // namespace arvenor

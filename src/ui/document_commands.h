// The archive document's commands: New, Open, Save, Save As, the recent-archives
// list and the question when the window closes with unsaved changes, with the
// menu items they own.
#pragma once

#include <QAction>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "ui/archive_document.h"
#include "ui/entry_list.h"
#include "ui/recent_files.h"
#include "ui/user_dialogs.h"
#include "ui/worker_runner.h"

namespace arvenor {

inline constexpr char kSaveBeforeCommandText[] = "The Arvenor file has been changed. Do you want to save it first?";
inline constexpr char kSaveBeforeCloseText[] = "The GTR file has been changed. Do you want to save it first?";
inline constexpr char kCleaningUpText[] = "Cleaning up temporary files...";

// The archive dialogs' request: filter "GMotor 1.00 GTR Files|*.GTR", extension "gtr".
FileDialogRequest ArchiveDialogRequest(const QString& fileName = {});

// What the commands need of the window besides the document.
struct DocumentSurface {
  TEntryList* list = nullptr;
  std::function<void(const QString&)> setStatus;
  // The views' reset for a new archive.
  std::function<void()> resetViews;
  // Shows the focused entry (the preview dispatch).
  std::function<void()> showFocusedEntry;
};

class DocumentCommands : public QObject {
  Q_OBJECT

 public:
  DocumentCommands(ArchiveDocument& document, UserDialogs& dialogs, WorkerRunner& runner, DocumentSurface surface,
                   QObject* parent = nullptr);

  // The menu items, named as in the window's description.
  QAction *NewGTRFile1, *OpenGTRFile1, *SaveGTRFile1, *SaveGTRFileAs1;

  RecentFileList& MRUFileList() { return mru_; }
  // The recent archives are listed in `menu` above `before`.
  void AttachRecentMenu(QMenu* menu, QAction* before);

  // Start of the run: the recent list without vanished files, the work folder, a
  // new document, and the archive named first in `arguments` opened.
  void Start(const QStringList& arguments);
  // End of the run: the work folder emptied and removed, the recent list written.
  void Finish();
  // The window is about to close: true when it may.
  bool CloseQuery();

  void NewGTRFile1Click();
  void OpenGTRFile1Click();
  void SaveGTRFile1Click();
  void SaveGTRFileAs1Click();
  void MRUFileListMRUItemClick(const QString& path);

  // With `unpack`, unpacks the archive at `path` into the emptied work folder and
  // shows it (a new document when that fails); otherwise the document just takes
  // the archive's name. Always true.
  bool OpenArchive(const QString& path, bool unpack);
  // Packs the work folder into `path`.
  bool SaveArchive(const QString& path);

  // Told the name of each stage of an unpacking open as it begins: "clean-up",
  // "unpack", "list", "preview", then "done" (for measuring where the time goes).
  void SetOpenStageObserver(std::function<void(const char*)> observer) { openStage_ = std::move(observer); }

 private:
  enum class Command { New, Open, RecentItem };

  // New's steps from clearing the list on.
  void ResetToNewDocument();
  // Asks before New, Open and a recent item; false when the command must stop.
  bool SaveBeforeCommand(Command command);
  // Packs the work folder into `path` with "Saving NAME..." on the status bar;
  // `then` runs after a successful save, before the status is cleared.
  bool SaveWithStatus(const QString& path, const std::function<void()>& then);
  void SetStatus(const QString& text) { surface_.setStatus(text); }
  void RebuildRecentMenu();

  ArchiveDocument& document_;
  UserDialogs& dialogs_;
  WorkerRunner& runner_;
  DocumentSurface surface_;
  RecentFileList mru_;
  QMenu* recentMenu_ = nullptr;
  QAction* recentBefore_ = nullptr;
  QList<QAction*> recentActions_;
  QAction* recentSeparator_ = nullptr;
  std::function<void(const char*)> openStage_;
};

}  // namespace arvenor

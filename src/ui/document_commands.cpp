/*
 * Drives the archive document's commands. Each menu action calls a Click method; New, Open and
 * recent items first pass through SaveBeforeCommand, which may save before going on. Opening with
 * unpack empties the work folder, runs the Unpack worker into the document's table and fills the
 * entry list. Saving runs the Pack worker from the work folder through SaveWithStatus, whose
 * callback then records the new name or reopens the archive. The recent list is read in the
 * constructor, pruned and shown in Start and written in Finish; RebuildRecentMenu does nothing
 * until AttachRecentMenu has given it a menu.
 */
#include "ui/document_commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <optional>

#include "viewers/hour_glass.h"

namespace arvenor {

// Serves both the open and the save dialogs. With mustExist and confirmOverwrite off, neither
// dialog checks whether the file exists or asks before replacing it.
FileDialogRequest ArchiveDialogRequest(const QString& fileName) {
  FileDialogRequest request;
  request.filters = {FileFilter{"GMotor 1.00 GTR Files", {"*.GTR"}}};
  request.defaultExtension = "gtr";
  request.fileName = fileName;
  request.mustExist = false;
  request.confirmOverwrite = false;
  return request;
}

DocumentCommands::DocumentCommands(ArchiveDocument& document, UserDialogs& dialogs, WorkerRunner& runner,
                                   DocumentSurface surface, QObject* parent)
    : QObject(parent), document_(document), dialogs_(dialogs), runner_(runner), surface_(std::move(surface)) {
  // Each action is parented to this object, so Qt deletes it together with the commands; a null
  // shortcut leaves the action without one.
  const auto makeAction = [this](const char* text, const char* name, const char* shortcut, void (DocumentCommands::*slot)()) {
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    if (shortcut != nullptr) action->setShortcut(QKeySequence(shortcut));
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  NewGTRFile1 = makeAction("New GTR File", "NewGTRFile1", "Ctrl+N", &DocumentCommands::NewGTRFile1Click);
  OpenGTRFile1 = makeAction("Open GTR File", "OpenGTRFile1", "Ctrl+O", &DocumentCommands::OpenGTRFile1Click);
  SaveGTRFile1 = makeAction("Save GTR File", "SaveGTRFile1", "Ctrl+S", &DocumentCommands::SaveGTRFile1Click);
  SaveGTRFileAs1 = makeAction("Save GTR File As ...", "SaveGTRFileAs1", nullptr, &DocumentCommands::SaveGTRFileAs1Click);
  SaveGTRFile1->setEnabled(false);
  SaveGTRFileAs1->setEnabled(false);
  // The recent list is read here but is only pruned of vanished files in Start.
  mru_.Load();
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void DocumentCommands::Start(const QStringList& arguments) {
  // The work folder must exist before NewGTRFile1Click resets the document and before an archive
  // named on the command line is unpacked into it.
  mru_.DropMissing();
  RebuildRecentMenu();
  document_.AcquireWorkFolder();
  NewGTRFile1Click();
  // Only the first argument is opened; any further arguments are ignored.
  if (!arguments.isEmpty()) OpenArchive(arguments.front(), true);
}

void DocumentCommands::Finish() {
  // The status stays up while the work folder is removed and is cleared before the recent list is
  // written.
  SetStatus(kCleaningUpText);
  document_.RemoveWorkFolder();
  SetStatus({});
  mru_.Save();
}

bool DocumentCommands::CloseQuery() {
  // A running worker owns the document until it has finished.
  if (runner_.Running()) return false;
  // An unmodified document closes without a question.
  if (!document_.ArchiveModified()) return true;
  const TModalResult answer = dialogs_.AskYesNoCancel(kSaveBeforeCloseText);
  // Yes goes on to save; No closes without saving (true); Cancel keeps the window open (false).
  if (answer != TModalResult::Yes) return answer == TModalResult::No;
  // Closing only once the changes are safe: a cancelled dialog or a failed save
  // keeps the window open.
  const std::optional<QString> chosen = dialogs_.SaveFile(ArchiveDialogRequest(document_.ArchiveFileName()));
  if (!chosen) return false;
  // The document takes the chosen name before packing, so it keeps that name even when the pack
  // fails.
  document_.SetArchiveFileName(*chosen);
  HourGlass hourGlass;
  // The pack's result decides whether the window closes, and the path enters the recent list only
  // after a successful save.
  return SaveWithStatus(*chosen, [this, path = *chosen] {
    mru_.Add(path);
    RebuildRecentMenu();
  });
}

// ---------------------------------------------------------------------------------------------
// Opening and saving

void DocumentCommands::ResetToNewDocument() {
  // The list is cleared before the views and the document are reset.
  surface_.list->ClearEntryList();
  surface_.resetViews();
  document_.Reset();
}

bool DocumentCommands::OpenArchive(const QString& path, bool unpack) {
  // Without unpack, no worker runs and the work folder is left as it is. The document only records
  // `path` as its saved name; this is the form used after a save, when the work folder already
  // holds what was written.
  if (!unpack) {
    document_.Saved(path);
    return true;
  }
  // Stage names are reported only when an observer has been set.
  const auto stage = [this](const char* name) {
    if (openStage_) openStage_(name);
  };
  stage("clean-up");
  SetStatus(kCleaningUpText);
  // The folder is emptied first so that files of the previous archive do not mix with the new
  // one's.
  document_.EmptyWorkFolder();
  SetStatus({});
  SetStatus("Loading " + UpperFileName(path) + "...");
  stage("unpack");
  // The Unpack worker fills the document's table from `path` and writes the entry files into the
  // work folder. Its result decides between showing the archive and starting a new document.
  if (runner_.Run(WorkerRunner::Kind::Unpack, document_.Archive(), document_.WorkFolder(), path.toStdString())) {
    stage("list");
    mru_.Add(path);
    RebuildRecentMenu();
    document_.Opened(path);
    surface_.list->FillEntryList(document_.Archive().GTREntries);
    // The rows are sorted by name in the list's current direction before row 0 is selected, so the
    // focus lands on the first visible name in that order.
    surface_.list->SortTree(kColumnName, surface_.list->SortDirection());
    surface_.list->SelectAndFocus(0);
    stage("preview");
    // The preview follows the selection made just above.
    surface_.showFocusedEntry();
  } else {
    // On a failed unpack the table is not shown; the document is reset to a new one and `path` is
    // not added to the recent list.
    ResetToNewDocument();
  }
  SetStatus({});
  stage("done");
  // Returns true even when the unpack failed, so callers cannot tell the two cases apart from the
  // result.
  return true;
}

bool DocumentCommands::SaveArchive(const QString& path) {
  HourGlass hourGlass;
  return runner_.Run(WorkerRunner::Kind::Pack, document_.Archive(), document_.WorkFolder(), path.toStdString());
}

bool DocumentCommands::SaveWithStatus(const QString& path, const std::function<void()>& then) {
  SetStatus("Saving " + UpperFileName(path) + "...");
  const bool saved = SaveArchive(path);
  // `then` runs only after a successful pack and before the status is cleared. If it reopens the
  // archive, the reopen's own status appears first.
  if (saved && then) then();
  SetStatus({});
  return saved;
}

// ---------------------------------------------------------------------------------------------
// Commands

bool DocumentCommands::SaveBeforeCommand(Command command) {
  if (!document_.ArchiveModified()) return true;
  const TModalResult answer = dialogs_.AskYesNoCancel(kSaveBeforeCommandText);
  if (answer != TModalResult::Yes) return answer == TModalResult::No;
  std::optional<HourGlass> hourGlass;
  // Only New keeps the hourglass up for the whole save. Open raises its own inside the callback,
  // and a recent item raises none here.
  if (command == Command::New) hourGlass.emplace();
  if (document_.ArchiveUntitled()) {
    const std::optional<QString> chosen = dialogs_.SaveFile(ArchiveDialogRequest(document_.ArchiveFileName()));
    // The changes are not given up for a save that did not happen.
    if (!chosen) return false;
    document_.SetArchiveFileName(*chosen);
  }
  const QString path = document_.ArchiveFileName();
  // A document that still carries the untitled name is never packed; the command stops.
  if (path == kUntitledName) return false;
  // Pending events are processed before the save begins.
  if (command == Command::RecentItem) QCoreApplication::processEvents();
  return SaveWithStatus(path, [this, command, path] {
    // For Open, the just-saved archive is unpacked back into the work folder before the open
    // dialog appears. For New and recent items, the document only takes the saved name, and the
    // caller then resets or opens.
    if (command == Command::Open) {
      HourGlass openHourGlass;
      OpenArchive(path, true);
    } else {
      OpenArchive(path, false);
    }
  });
}

void DocumentCommands::NewGTRFile1Click() {
  if (!SaveBeforeCommand(Command::New)) return;
  ResetToNewDocument();
}

void DocumentCommands::OpenGTRFile1Click() {
  if (!SaveBeforeCommand(Command::Open)) return;
  // Cancelling the open dialog leaves the current document in place, including one that was just
  // saved.
  const std::optional<QString> chosen = dialogs_.OpenFile(ArchiveDialogRequest());
  if (chosen) OpenArchive(*chosen, true);
}

void DocumentCommands::SaveGTRFile1Click() {
  // An untitled document is asked for a name. If that dialog is cancelled, the name stays untitled
  // and the check below stops the save.
  if (document_.ArchiveUntitled()) {
    const std::optional<QString> chosen = dialogs_.SaveFile(ArchiveDialogRequest(document_.ArchiveFileName()));
    if (chosen) document_.SetArchiveFileName(*chosen);
  }
  const QString path = document_.ArchiveFileName();
  if (path == kUntitledName) return;
  HourGlass hourGlass;
  // After success the document takes the name without unpacking. Unlike Save As, this does not add
  // the path to the recent list.
  SaveWithStatus(path, [this, path] { OpenArchive(path, false); });
}

void DocumentCommands::SaveGTRFileAs1Click() {
  // Save As always asks, even for a titled document, and proposes the current name.
  const std::optional<QString> chosen = dialogs_.SaveFile(ArchiveDialogRequest(document_.ArchiveFileName()));
  if (!chosen) return;
  HourGlass hourGlass;
  // The document's name changes only after a successful pack, through OpenArchive without unpack;
  // CloseQuery sets the name before packing instead.
  SaveWithStatus(*chosen, [this, path = *chosen] {
    mru_.Add(path);
    RebuildRecentMenu();
    OpenArchive(path, false);
  });
}

void DocumentCommands::MRUFileListMRUItemClick(const QString& path) {
  if (!SaveBeforeCommand(Command::RecentItem)) return;
  OpenArchive(path, true);
}

// ---------------------------------------------------------------------------------------------
// Recent archives

void DocumentCommands::AttachRecentMenu(QMenu* menu, QAction* before) {
  recentMenu_ = menu;
  recentBefore_ = before;
  RebuildRecentMenu();
}

void DocumentCommands::RebuildRecentMenu() {
  if (recentMenu_ == nullptr) return;
  // Every previous item and the separator are deleted on each rebuild, so the menu never
  // accumulates stale entries.
  for (QAction* action : recentActions_) {
    recentMenu_->removeAction(action);
    delete action;
  }
  recentActions_.clear();
  if (recentSeparator_ != nullptr) {
    recentMenu_->removeAction(recentSeparator_);
    delete recentSeparator_;
    recentSeparator_ = nullptr;
  }
  const QStringList& items = mru_.Items();
  // An empty recent list leaves neither items nor a separator.
  if (items.isEmpty()) return;
  recentSeparator_ = new QAction(recentMenu_);
  recentSeparator_->setSeparator(true);
  // Items are inserted before `recentBefore_`, so they appear above it in list order; a null
  // `before` appends them to the end of the menu.
  recentMenu_->insertAction(recentBefore_, recentSeparator_);
  const QFontMetrics metrics(recentMenu_->font());
  for (qsizetype i = 0; i < items.size(); ++i) {
    const QString path = items[i];
    // Paths are shown with native separators, elided in the middle to 200 pixels, and with '&'
    // doubled so it is shown rather than taken as a mnemonic. The "&N" prefix numbers the items:
    // item 1 gets "&1 ", and the tenth gets "&10 ", whose mnemonic is '1'.
    QString shown = metrics.elidedText(QDir::toNativeSeparators(path), Qt::ElideMiddle, 200);
    shown.replace('&', "&&");
    auto* action = new QAction(QString("&%1 %2").arg(i + 1).arg(shown), recentMenu_);
    action->setObjectName(QString("MRUItem%1").arg(i));
    action->setData(path);
    connect(action, &QAction::triggered, this, [this, path] {
      // The path is removed before the open is attempted. A successful unpack adds it again
      // through mru_.Add, while a refused save question or a failed unpack leaves it out of the
      // list.
      mru_.Remove(path);
      RebuildRecentMenu();
      MRUFileListMRUItemClick(path);
    });
    recentMenu_->insertAction(recentBefore_, action);
    recentActions_.append(action);
  }
}

}  // namespace arvenor

// The main window: menus, tool bars, views, entry list and status bar, the
// archive document and its commands.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QStackedLayout>
#include <QStatusBar>
#include <QString>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "archive/gtr_types.h"
#include "archive/work_folder.h"
#include "ui/entry_list.h"
#include "ui/recent_files.h"
#include "ui/user_dialogs.h"
#include "viewers/form.h"
#include "viewers/gl_window.h"
#include "workers/workers.h"

namespace arvenor {

inline constexpr char kApplicationTitle[] = "Arvenor";
inline constexpr char kUntitledName[] = "UNTITLED.GTR";
inline constexpr char kSaveBeforeCommandText[] = "The Arvenor file has been changed. Do you want to save it first?";
inline constexpr char kSaveBeforeCloseText[] = "The GTR file has been changed. Do you want to save it first?";
inline constexpr char kCleaningUpText[] = "Cleaning up temporary files...";
inline constexpr int kToolbarIconCount = 15;

// The file-name part of `path`, ASCII letters upper-cased.
QString UpperFileName(const QString& path);
// The archive dialogs' request: filter "GMotor 1.00 GTR Files|*.GTR", extension "gtr".
FileDialogRequest ArchiveDialogRequest(bool save, const QString& fileName = {});

class TFArvenorMain : public TForm {
  Q_OBJECT

 public:
  // Builds the window and its controls (the loading of the window); FormCreate
  // follows once it has been created.
  explicit TFArvenorMain(UserDialogs& dialogs, QWidget* parent = nullptr);
  ~TFArvenorMain() override;

  // `arguments` are the command-line arguments after the program's name.
  void FormCreate(const QStringList& arguments);

  // Document state.
  const QString& ArchiveFileName() const { return archiveFileName_; }
  bool ArchiveModified() const { return archiveModified_; }
  bool ArchiveUntitled() const { return archiveUntitled_; }
  const ArchiveTable& Archive() const { return archive_; }
  const std::string& WorkFolder() const { return workFolder_; }
  RecentFileList& MRUFileList() { return mru_; }
  QString StatusText() const { return statusText_->text(); }
  const std::vector<QPixmap>& ILToolBars() const { return ilToolBars_; }

  // Commands.
  void NewGTRFile1Click();
  void OpenGTRFile1Click();
  void SaveGTRFile1Click();
  void SaveGTRFileAs1Click();
  void MRUFileListMRUItemClick(const QString& path);
  void Exit1Click() { close(); }
  bool OpenArchive(const QString& path, bool unpack);
  // The work folder now holds changes that are not in the archive file (import,
  // remove, material write-back): modified state and title, save items enabled.
  void MarkArchiveModified();
  bool SaveArchive(const QString& path);

  void FormResize();
  void ShowAppHint(const QString& hint);
  // Shows the focused entry (the preview dispatch).
  void VSTClick();

  // Controls, named as in the window's description.
  QToolBar* TBMainMenu;
  QToolButton *TBFileNew, *TBFileOpen, *TBFileSave, *TBFileSaveAs, *TBFileImport, *TBFileExport, *TBFileRemove,
      *TBAbout;
  QAction *NewGTRFile1, *OpenGTRFile1, *SaveGTRFile1, *SaveGTRFileAs1, *N1, *Exit1;
  QAction *GTR2Files1, *Files2GTR1, *RegisterGTRtoArvenor1, *About1;
  QMenu *File1, *Options1, *Help1;
  QWidget *PTop, *PBottom, *PProperties, *PImageProperties, *PModelProperties, *PImageViewer, *CBViewer;
  QStackedLayout *viewStack, *propertiesStack;
  TglWindow* POpenGLViewer;
  QToolBar* TBViewer;
  QToolButton *TBZoomIn, *TBZoomOut, *TBZoomReset;
  QLabel *LProperties, *ITemp;
  QLabel *LImageName, *LImageFormat, *LImageType, *LImageSize, *LImageHeight, *LImageWidth, *LImageBitDepth,
      *LImageMIPMAPLevels;
  TEntryList* VST;
  QStatusBar* StatusBar;
  QProgressBar* ProgressBar;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Command { New, Open, RecentItem };

  void BuildMenus();
  void BuildToolBar();
  void BuildViews();
  void BuildBottom();
  void LoadToolBarImages();
  QToolButton* MakeToolButton(QToolBar* bar, const char* name, const char* hint, int image);
  void RebuildRecentMenu();

  void SetTitle(const QString& title);
  void SetDocumentTitle();
  void SetStatus(const QString& text);
  void SetFileButtons(bool enabled);
  void SetSaveItems(bool enabled);
  // New's steps from clearing the list on.
  void ResetToNewDocument();
  void ResetViewsForNewArchive();
  // Asks before New, Open and a recent item; false when the command must stop.
  bool SaveBeforeCommand(Command command);
  // Runs a worker while the window is disabled and events are processed.
  bool RunWorker(bool unpack, const std::string& folder, const std::string& archivePath);
  void FormDestroy(QObject* Sender);

  UserDialogs& dialogs_;
  ArchiveTable archive_;
  WorkerFlags flags_;
  std::unique_ptr<WorkFolderLease> lease_;
  std::string workFolder_;
  QString archiveFileName_ = kUntitledName;
  bool archiveModified_ = false;
  bool archiveUntitled_ = true;
  RecentFileList mru_;
  QList<QAction*> recentActions_;
  QAction* recentSeparator_ = nullptr;
  std::vector<QPixmap> ilToolBars_;
  QLabel* statusText_;
  bool workerRunning_ = false;
};

}  // namespace arvenor

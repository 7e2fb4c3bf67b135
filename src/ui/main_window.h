// The main window: it assembles the menus, tool bars, views, entry list and status
// bar around the document and the command groups, and forwards the handlers that
// its controls are bound to.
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
#include <vector>

#include "ui/about_box.h"
#include "ui/archive_document.h"
#include "ui/bulk_commands.h"
#include "ui/document_commands.h"
#include "ui/entry_commands.h"
#include "ui/entry_filter_box.h"
#include "ui/entry_list.h"
#include "ui/entry_preview.h"
#include "ui/form.h"
#include "ui/material_panel.h"
#include "ui/png_export_command.h"
#include "ui/shell_ext.h"
#include "ui/user_dialogs.h"
#include "ui/verify_command.h"
#include "ui/worker_runner.h"
#include "viewers/gl_window.h"
#include "picture/picture_decoder.h"
#include "viewers/image_properties.h"
#include "viewers/image_view.h"
#include "viewers/image_view_actions.h"
#include "viewers/image_viewer.h"
#include "viewers/model_view_actions.h"
#include "viewers/model_viewer.h"

namespace arvenor {

inline constexpr int kToolbarIconCount = 15;

class TFArvenorMain : public TForm {
  Q_OBJECT

 public:
  // Builds the window and its controls (the loading of the window); FormCreate
  // follows once it has been created.
  // `pictures` sets up the picture decoding (the helper program next to this one
  // unless another is named).
  explicit TFArvenorMain(UserDialogs& dialogs, QWidget* parent = nullptr,
                         picture::PictureDecoderOptions pictures = {});
  ~TFArvenorMain() override;

  // `arguments` are the command-line arguments after the program's name.
  void FormCreate(const QStringList& arguments);

  ArchiveDocument& Document() { return document_; }
  const ArchiveDocument& Document() const { return document_; }
  EntryFilterBox* FilterBox() const { return entryFilter_; }
  DocumentCommands& Commands() { return *documentCommands_; }
  EntryCommands& Entries() { return *entryCommands_; }
  PngExportCommand& PngExport() { return *pngExport_; }
  VerifyCommand& Verification() { return *verifyCommand_; }
  ImageViewer& Images() { return *imageViewer_; }
  ModelViewer& Models() { return *modelViewer_; }
  ModelViewActions& ModelViewItems() { return *modelViewActions_; }
  RecentFileList& MRUFileList() { return documentCommands_->MRUFileList(); }
  QString StatusText() const { return statusText_->text(); }
  const std::vector<QPixmap>& ILToolBars() const { return ilToolBars_; }

  // The handlers of the window's description.
  void NewGTRFile1Click() { documentCommands_->NewGTRFile1Click(); }
  void OpenGTRFile1Click() { documentCommands_->OpenGTRFile1Click(); }
  void SaveGTRFile1Click() { documentCommands_->SaveGTRFile1Click(); }
  void SaveGTRFileAs1Click() { documentCommands_->SaveGTRFileAs1Click(); }
  void MRUFileListMRUItemClick(const QString& path) { documentCommands_->MRUFileListMRUItemClick(path); }
  void Exit1Click() { close(); }
  void TBFileImportClick() { entryCommands_->TBFileImportClick(); }
  void TBFileExportClick() { entryCommands_->TBFileExportClick(); }
  void TBFileRemoveClick() { entryCommands_->TBFileRemoveClick(); }
  void GTR2Files1Click() { bulkCommands_->GTR2Files1Click(); }
  void Files2GTR1Click() { bulkCommands_->Files2GTR1Click(); }
  void RegisterGTRtoArvenor1Click();
  void About1Click() { FArvenorAbout->exec(); }
  void FormResize();
  void ShowAppHint(const QString& hint);
  // Shows the focused entry (the preview dispatch).
  void VSTClick() { entryPreview_->VSTClick(); }
  void VSTKeyUp() { entryPreview_->VSTKeyUp(); }
  void TBZoomInClick() { imageViewer_->TBZoomInClick(); }
  void TBZoomOutClick() { imageViewer_->TBZoomOutClick(); }
  void TBZoomResetClick() { imageViewer_->TBZoomResetClick(); }

  // Controls, named as in the window's description.
  QToolBar* TBMainMenu;
  QToolButton *TBFileNew, *TBFileOpen, *TBFileSave, *TBFileSaveAs, *TBFileImport, *TBFileExport, *TBFileRemove,
      *TBAbout;
  QAction *NewGTRFile1, *OpenGTRFile1, *SaveGTRFile1, *SaveGTRFileAs1, *N1, *Exit1;
  QAction *GTR2Files1, *Files2GTR1, *RegisterGTRtoArvenor1, *VerifyGTRFile1, *About1;
  QMenu *File1, *Options1, *Help1;
  // Additions after "Options": the views' options.
  QMenu* View1;
  ImageViewActions* ImageViewItems;
  QWidget *PTop, *PBottom, *PProperties, *CBViewer;
  MaterialPanel* PModelProperties;
  TImageView* PImageViewer;
  ImagePropertiesPanel* PImageProperties;
  QStackedLayout *viewStack, *propertiesStack;
  TglWindow* POpenGLViewer;
  QToolBar* TBViewer;
  QToolButton *TBZoomIn, *TBZoomOut, *TBZoomReset;
  QLabel *LProperties, *ITemp;
  TEntryList* VST;
  QStatusBar* StatusBar;
  QProgressBar* ProgressBar;
  TShellExt* ShellExt;
  // The about box, made with the window and hidden until asked for.
  TFArvenorAbout* FArvenorAbout;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  void BuildToolBar();
  void BuildViews();
  void BuildBottom();
  void LoadToolBarImages();
  QToolButton* MakeToolButton(QToolBar* bar, const char* name, const char* hint, int image);

  // The title and the enabled states that follow from the document.
  void ShowDocumentState();
  void SetStatus(const QString& text);
  void ResetViewsForNewArchive();
  void ShowImagePair();
  void ShowModelPair();
  void FormDestroy(QObject* Sender);

  UserDialogs& dialogs_;
  ArchiveDocument document_;
  std::unique_ptr<WorkerRunner> runner_;
  DocumentCommands* documentCommands_ = nullptr;
  EntryCommands* entryCommands_ = nullptr;
  BulkCommands* bulkCommands_ = nullptr;
  PngExportCommand* pngExport_ = nullptr;
  VerifyCommand* verifyCommand_ = nullptr;
  picture::PictureDecoder pictureDecoder_;
  ImageViewer* imageViewer_ = nullptr;
  std::unique_ptr<ModelViewer> modelViewer_;
  ModelViewActions* modelViewActions_ = nullptr;
  EntryPreview* entryPreview_ = nullptr;
  EntryFilterBox* entryFilter_ = nullptr;
  std::vector<QPixmap> ilToolBars_;
  QLabel* statusText_ = nullptr;
};

}  // namespace arvenor

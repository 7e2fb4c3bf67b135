/*
 * Builds the main window in a fixed order and wires its controls to the document, the command
 * groups and the viewers. The constructor loads the tool-bar strip and builds the views and the
 * bottom area. It then creates the command groups, viewers and preview that need those widgets,
 * and only after them the menus and tool bar that take their actions from them. The window keeps
 * little state of its own: two stacks that pair each view with its properties panel, the status
 * text, and the enabled states copied from the document on each Changed signal. Close requests and
 * shutdown are decided by the document commands.
 */
#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QScreen>
#include <QStatusTipEvent>
#include <QVBoxLayout>

// The resources live in this static library; they must be registered by name.
static void InitResources() { Q_INIT_RESOURCE(arvenor); }

namespace arvenor {

// The steps below depend on their order, because each later object takes widgets or objects made
// earlier; moving a step up can hand it a null pointer.
TFArvenorMain::TFArvenorMain(UserDialogs& dialogs, QWidget* parent, picture::PictureDecoderOptions pictures)
    : TForm(parent), dialogs_(dialogs), pictureDecoder_(pictures) {
  setObjectName("FArvenorMain");
  OnDestroy = [this](QObject* Sender) { FormDestroy(Sender); };
  resize(720, 600);
  setMinimumSize(720, 600);
  QFont designFont = font();
  designFont.setPointSize(8);
  setFont(designFont);

  // ITemp must exist before LoadToolBarImages, which puts the whole strip into it. The image list
  // that the load fills is read by MakeToolButton and by the material panel built in BuildViews.
  ITemp = new QLabel(this);
  ITemp->setObjectName("ITemp");
  ITemp->hide();
  LoadToolBarImages();

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // BuildViews runs before BuildBottom, so VST, StatusBar and ProgressBar do not exist yet while
  // the views are built.
  BuildViews();
  BuildBottom();
  column->addWidget(PTop, 1);
  column->addWidget(PBottom, 0);
  setCentralWidget(central);

  runner_ = std::make_unique<WorkerRunner>(this, ProgressBar, dialogs_);
  documentCommands_ = new DocumentCommands(
      document_, dialogs_, *runner_,
      DocumentSurface{VST, [this](const QString& text) { SetStatus(text); }, [this] { ResetViewsForNewArchive(); },
                      [this] { VSTClick(); }},
      this);
  bulkCommands_ = new BulkCommands(dialogs_, *runner_, BulkSurface{[this](const QString& text) { SetStatus(text); }},
                                   this);
  ShellExt = new TShellExt(this);
  ApplyMainWindowSettings(*ShellExt);
  // ShowDocumentState reads actions and buttons that BuildMenus and BuildToolBar create further
  // down.
  connect(&document_, &ArchiveDocument::Changed, this, &TFArvenorMain::ShowDocumentState);
  entryCommands_ = new EntryCommands(document_, dialogs_, VST, this);
  // Created after entryCommands_ because it takes that group's VSTPopupMenu.
  pngExport_ = new PngExportCommand(
      document_, dialogs_, *runner_, pictures,
      PngExportSurface{VST, entryCommands_->VSTPopupMenu, [this](const QString& text) { SetStatus(text); }}, this);
  verifyCommand_ = new VerifyCommand(dialogs_, *runner_, [this](const QString& text) { SetStatus(text); }, this);
  imageViewer_ = new ImageViewer(ImageViewerControls{PImageViewer, PImageProperties, TBZoomIn, TBZoomOut, TBZoomReset},
                                 pictureDecoder_, dialogs_, this);
  // These are temporary messages: QStatusBar hides its normal widgets, the progress bar and the
  // status text, for the 5000 ms they are shown.
  connect(imageViewer_, &ImageViewer::PictureNotDecoded, this, [this](const QString& name) {
    StatusBar->showMessage("The picture " + name + " could not be decoded", 5000);
  });
  connect(imageViewer_, &ImageViewer::MipLevelShown, this, [this](const QString& text) {
    StatusBar->showMessage(text, 5000);
  });
  modelViewer_ = std::make_unique<ModelViewer>(
      POpenGLViewer, document_.Model(), pictureDecoder_, dialogs_,
      ModelViewerHost{[this](const QString& text) {
                        SetStatus(text);
                        // repaint paints the label at once, so a status set during a long model
                        // load shows before control returns to the event loop.
                        statusText_->repaint();
                      },
                      [this] { return document_.WorkFolder(); }});
  modelViewer_->BindHandlers();
  const auto showModel = [this](const QString& path) {
    // encodeName turns the path into the local 8-bit file-name encoding, which the model viewer
    // takes as a std::string.
    modelViewer_->LoadModelView(QFile::encodeName(path).toStdString());
    PModelProperties->FillMaterialList();  // whatever the load's outcome
  };
  entryPreview_ = new EntryPreview(document_, VST, *imageViewer_,
                                   PreviewSurface{TBViewer, [this] { ShowImagePair(); }, [this] { ShowModelPair(); },
                                                  showModel, [this] { PModelProperties->ClearPasteAvailable(); }},
                                   this);
  // Menus and tool bar come last: their actions belong to the command groups and viewers made
  // above, and the filter box placed in BuildToolBar needs VST and StatusBar.
  BuildMenus();
  BuildToolBar();

  // End of loading: the OpenGL control sets itself up.
  POpenGLViewer->SetMessages(&dialogs_);
  POpenGLViewer->Loaded();

  // Centred on the screen when first shown.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // QRect::center rounds down with right = left + width - 1. On a 1920 x 1040 area at (0, 0) the
    // centre is (959, 519), and a 720 x 600 window moves to (599, 219). Without a primary screen
    // the position is left to the system.
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  FArvenorAbout = new TFArvenorAbout(this);
}

TFArvenorMain::~TFArvenorMain() { DoDestroy(); }

// File and Options reuse the command groups' own QAction objects, so a menu item and its group
// share one enabled state; View adds the viewers' action sets.
void TFArvenorMain::BuildMenus() {
  File1 = menuBar()->addMenu("File");
  File1->setObjectName("File1");
  NewGTRFile1 = documentCommands_->NewGTRFile1;
  OpenGTRFile1 = documentCommands_->OpenGTRFile1;
  SaveGTRFile1 = documentCommands_->SaveGTRFile1;
  SaveGTRFileAs1 = documentCommands_->SaveGTRFileAs1;
  File1->addActions({NewGTRFile1, OpenGTRFile1, SaveGTRFile1, SaveGTRFileAs1});
  N1 = File1->addSeparator();
  N1->setObjectName("N1");
  Exit1 = File1->addAction("Exit", this, &TFArvenorMain::Exit1Click);
  Exit1->setObjectName("Exit1");
  documentCommands_->AttachRecentMenu(File1, N1);

  Options1 = menuBar()->addMenu("Options");
  Options1->setObjectName("Options1");
  GTR2Files1 = bulkCommands_->GTR2Files1;
  Files2GTR1 = bulkCommands_->Files2GTR1;
  Options1->addActions({GTR2Files1, Files2GTR1});
  Options1->addSeparator();
  RegisterGTRtoArvenor1 = Options1->addAction("Register .GTR to Arvenor");
  RegisterGTRtoArvenor1->setObjectName("RegisterGTRtoArvenor1");
  connect(RegisterGTRtoArvenor1, &QAction::triggered, this, &TFArvenorMain::RegisterGTRtoArvenor1Click);
  Options1->addSeparator();
  VerifyGTRFile1 = verifyCommand_->VerifyGTRFile1;
  Options1->addAction(VerifyGTRFile1);

  // The views' options, after Options.
  View1 = menuBar()->addMenu("View");
  View1->setObjectName("View1");
  ImageViewItems = new ImageViewActions(*imageViewer_, PImageViewer, this);
  ImageViewItems->AddTo(View1);
  modelViewActions_ = new ModelViewActions(*modelViewer_, this);
  modelViewActions_->AddTo(View1);

  Help1 = menuBar()->addMenu("Help");
  Help1->setObjectName("Help1");
  About1 = Help1->addAction("About");
  About1->setObjectName("About1");
  connect(About1, &QAction::triggered, this, &TFArvenorMain::About1Click);
}

void TFArvenorMain::LoadToolBarImages() {
  // The resources must be registered before the strip path is read; otherwise the pixmap is null
  // and the error branch is taken.
  InitResources();
  // The strip of 15 icons (resource 101), cut into the 16 x 16 image list.
  ilToolBars_.clear();
  const QPixmap strip(":/rcdata/101");
  // The strip must hold 15 icons of 16 x 16 side by side, so it must be at least 240 x 16. A
  // smaller or missing strip leaves the list empty, and every button is then made without an icon.
  if (strip.isNull() || strip.width() < 16 * kToolbarIconCount || strip.height() < 16) {
    dialogs_.ShowError("Invalid ImageList");
    return;
  }
  ITemp->setPixmap(strip);
  // Icon k is the square that starts at x = 16k; icon 4 starts at pixel 64.
  for (int k = 0; k < kToolbarIconCount; ++k) ilToolBars_.push_back(strip.copy(16 * k, 0, 16, 16));
}

// The image index is kept in the imageIndex property. An index outside the loaded list gives a
// button without an icon rather than a failure.
QToolButton* TFArvenorMain::MakeToolButton(QToolBar* bar, const char* name, const char* hint, int image) {
  auto* button = new QToolButton(bar);
  button->setObjectName(name);
  button->setAutoRaise(true);
  button->setToolTip(hint);
  // The status tip reaches event() below as a StatusTip event, and that handler writes it to the
  // status text.
  button->setStatusTip(hint);
  button->setIconSize(QSize(16, 16));
  button->setFocusPolicy(Qt::NoFocus);
  button->setProperty("imageIndex", image);
  if (image >= 0 && image < static_cast<int>(ilToolBars_.size())) button->setIcon(QIcon(ilToolBars_[image]));
  bar->addWidget(button);
  return button;
}

void TFArvenorMain::BuildToolBar() {
  TBMainMenu = addToolBar("TBMainMenu");
  TBMainMenu->setObjectName("TBMainMenu");
  TBMainMenu->setMovable(false);
  TBMainMenu->setFloatable(false);
  TBMainMenu->setIconSize(QSize(16, 16));
  // Hiding the toggle action keeps the bar out of the window's context menu, so the user cannot
  // close it.
  TBMainMenu->toggleViewAction()->setVisible(false);
  TBFileNew = MakeToolButton(TBMainMenu, "TBFileNew", "New GTR File", 0);
  TBFileOpen = MakeToolButton(TBMainMenu, "TBFileOpen", "Open GTR File", 1);
  TBFileSave = MakeToolButton(TBMainMenu, "TBFileSave", "Save GTR File", 2);
  TBFileSaveAs = MakeToolButton(TBMainMenu, "TBFileSaveAs", "Save GTR File As ...", 3);
  TBMainMenu->addSeparator();
  // Import uses icon 5 and export uses icon 4, the reverse of their order on the bar.
  TBFileImport = MakeToolButton(TBMainMenu, "TBFileImport", "Import a File", 5);
  TBFileExport = MakeToolButton(TBMainMenu, "TBFileExport", "Export a File", 4);
  TBFileRemove = MakeToolButton(TBMainMenu, "TBFileRemove", "Remove a File", 7);
  TBMainMenu->addSeparator();
  TBAbout = MakeToolButton(TBMainMenu, "TBAbout", "About", 11);
  // The filter box is given VST and StatusBar, which BuildBottom made before this method runs.
  entryFilter_ = new EntryFilterBox(VST, TBMainMenu, StatusBar, this);
  // These start disabled. From then on ShowDocumentState sets them, together with TBFileExport,
  // from the document's controls.
  TBFileSave->setEnabled(false);
  TBFileSaveAs->setEnabled(false);
  TBFileRemove->setEnabled(false);

  connect(TBFileNew, &QToolButton::clicked, this, &TFArvenorMain::NewGTRFile1Click);
  connect(TBFileOpen, &QToolButton::clicked, this, &TFArvenorMain::OpenGTRFile1Click);
  connect(TBFileSave, &QToolButton::clicked, this, &TFArvenorMain::SaveGTRFile1Click);
  connect(TBFileSaveAs, &QToolButton::clicked, this, &TFArvenorMain::SaveGTRFileAs1Click);
  connect(TBFileImport, &QToolButton::clicked, this, &TFArvenorMain::TBFileImportClick);
  connect(TBFileExport, &QToolButton::clicked, this, &TFArvenorMain::TBFileExportClick);
  connect(TBFileRemove, &QToolButton::clicked, this, &TFArvenorMain::TBFileRemoveClick);
  connect(TBAbout, &QToolButton::clicked, this, &TFArvenorMain::About1Click);
}

void TFArvenorMain::BuildViews() {
  PTop = new QWidget(this);
  PTop->setObjectName("PTop");
  auto* row = new QHBoxLayout(PTop);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  // The image view and the model view share one place; one of them is in front.
  auto* views = new QWidget(PTop);
  views->setObjectName("PViews");
  viewStack = new QStackedLayout(views);
  // StackAll keeps both views visible and only raises the current one. The first widget added, the
  // OpenGL view, is current until a pair is chosen.
  viewStack->setStackingMode(QStackedLayout::StackAll);
  POpenGLViewer = new TglWindow(views);
  POpenGLViewer->setObjectName("POpenGLViewer");
  POpenGLViewer->SetColorDepth(TDepthBits::c16bits);
  POpenGLViewer->SetDepthBits(TDepthBits::c16bits);
  POpenGLViewer->SetDepthBufferEnabled(true);
  POpenGLViewer->SetStencBits(TDepthBits::c16bits);
  POpenGLViewer->SetStencBufferEnabled(false);
  POpenGLViewer->SetAccumBits(TDepthBits::c16bits);
  POpenGLViewer->SetAccumBufferEnabled(false);
  POpenGLViewer->SetWindowFlags(WindowOption(wfDrawToWindow) | WindowOption(wfSupportOpenGL) |
                                WindowOption(wfGenericAccelerated) | WindowOption(wfDoubleBuffer));
  PImageViewer = new TImageView(views);
  PImageViewer->setObjectName("PImageViewer");
  viewStack->addWidget(POpenGLViewer);
  viewStack->addWidget(PImageViewer);
  row->addWidget(views, 1);

  CBViewer = new QWidget(PTop);
  CBViewer->setObjectName("CBViewer");
  auto* cbLayout = new QVBoxLayout(CBViewer);
  cbLayout->setContentsMargins(0, 0, 0, 0);
  TBViewer = new QToolBar(CBViewer);
  TBViewer->setObjectName("TBViewer");
  TBViewer->setOrientation(Qt::Vertical);
  TBViewer->setIconSize(QSize(16, 16));
  // The zoom buttons get their icons here and are handed to the image viewer in the constructor.
  TBZoomIn = MakeToolButton(TBViewer, "TBZoomIn", "Zoom In", 8);
  TBZoomOut = MakeToolButton(TBViewer, "TBZoomOut", "Zoom Out", 9);
  TBZoomReset = MakeToolButton(TBViewer, "TBZoomReset", "Reset Zoom", 10);
  cbLayout->addWidget(TBViewer);
  cbLayout->addStretch(1);
  row->addWidget(CBViewer, 0);

  PProperties = new QWidget(PTop);
  PProperties->setObjectName("PProperties");
  // The panel may shrink to 180 pixels; 201 is both its widest width and its starting width.
  PProperties->setMinimumWidth(180);
  PProperties->setMaximumWidth(201);
  PProperties->resize(201, PProperties->height());
  auto* props = new QVBoxLayout(PProperties);
  props->setContentsMargins(8, 4, 0, 0);
  props->setSpacing(0);
  auto* caption = new QHBoxLayout();
  LProperties = new QLabel("Properties", PProperties);
  LProperties->setObjectName("LProperties");
  auto* rule = new QFrame(PProperties);
  rule->setObjectName("Bevel1");
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  caption->addWidget(LProperties);
  caption->addWidget(rule, 1);
  props->addLayout(caption);

  auto* panels = new QWidget(PProperties);
  propertiesStack = new QStackedLayout(panels);
  PImageProperties = new ImagePropertiesPanel(panels);
  panels->setFixedWidth(185);
  // ilToolBars_ must already be loaded, because the panel reads icons 12 to 14 in its constructor.
  // entryPreview_ is still null at this point and is read only when the lambda runs.
  PModelProperties = new MaterialPanel(document_, ilToolBars_, [this] { return entryPreview_->FocusedEntryPath(); },
                                       panels);
  // Added first, the material panel is current at the start, matching the OpenGL view in front.
  propertiesStack->addWidget(PModelProperties);
  propertiesStack->addWidget(PImageProperties);
  props->addWidget(panels, 1);
  row->addWidget(PProperties, 0);
}

void TFArvenorMain::BuildBottom() {
  PBottom = new QWidget(this);
  PBottom->setObjectName("PBottom");
  PBottom->setFixedHeight(158);
  auto* column = new QVBoxLayout(PBottom);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  VST = new TEntryList(PBottom);
  // The filter lets the window see VST's own resizes, so the column widths follow the list and not
  // only the window.
  VST->installEventFilter(this);
  column->addWidget(VST, 1);
  connect(VST, &QTreeView::clicked, this, &TFArvenorMain::VSTClick);
  connect(VST, &TEntryList::KeyReleased, this, &TFArvenorMain::VSTKeyUp);

  StatusBar = new QStatusBar(PBottom);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);
  auto* firstPanel = new QWidget(StatusBar);
  // The 120-pixel first panel holds the progress bar; the text label takes the rest of the width
  // through its stretch of 1.
  firstPanel->setFixedWidth(120);
  auto* firstLayout = new QHBoxLayout(firstPanel);
  firstLayout->setContentsMargins(0, 0, 0, 0);
  ProgressBar = new QProgressBar(firstPanel);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setFixedSize(120, 16);
  ProgressBar->setTextVisible(false);
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  firstLayout->addWidget(ProgressBar);
  statusText_ = new QLabel(StatusBar);
  statusText_->setObjectName("StatusText");
  StatusBar->addWidget(firstPanel, 0);
  StatusBar->addWidget(statusText_, 1);
  column->addWidget(StatusBar, 0);
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void TFArvenorMain::FormCreate(const QStringList& arguments) { documentCommands_->Start(arguments); }

// Bound to OnDestroy in the constructor.
void TFArvenorMain::FormDestroy(QObject*) { documentCommands_->Finish(); }

void TFArvenorMain::RegisterGTRtoArvenor1Click() {
  if (ShellExt->RegisterExtension()) dialogs_.ShowInformation(kRegisteredText);
}

// Both the window's resize and VST's own resize land here.
void TFArvenorMain::FormResize() { VST->SetColumnWidths(VST->width()); }

void TFArvenorMain::resizeEvent(QResizeEvent* event) {
  TForm::resizeEvent(event);
  FormResize();
}

bool TFArvenorMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == VST && event->type() == QEvent::Resize) FormResize();
  return TForm::eventFilter(watched, event);
}

void TFArvenorMain::ShowAppHint(const QString& hint) { statusText_->setText(" " + hint); }

bool TFArvenorMain::event(QEvent* event) {
  // The event is handled here and true is returned, so TForm never sees it and every status tip
  // ends up in statusText_.
  if (event->type() == QEvent::StatusTip) {
    ShowAppHint(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return TForm::event(event);
}

void TFArvenorMain::closeEvent(QCloseEvent* event) {
  // The document commands decide; when they refuse, the event is ignored and the window stays
  // open.
  if (documentCommands_->CloseQuery()) {
    event->accept();
  } else {
    event->ignore();
  }
}

// ---------------------------------------------------------------------------------------------
// Document state on screen

void TFArvenorMain::ShowDocumentState() {
  // Menu items and tool buttons follow separate flags, saveItems and saveButtons, so their states
  // can differ.
  setWindowTitle(document_.Title());
  const DocumentControls& controls = document_.Controls();
  SaveGTRFile1->setEnabled(controls.saveItems);
  SaveGTRFileAs1->setEnabled(controls.saveItems);
  TBFileSave->setEnabled(controls.saveButtons);
  TBFileSaveAs->setEnabled(controls.saveButtons);
  TBFileExport->setEnabled(controls.entryButtons);
  TBFileRemove->setEnabled(controls.entryButtons);
}

void TFArvenorMain::SetStatus(const QString& text) { statusText_->setText(text); }

void TFArvenorMain::ResetViewsForNewArchive() {
  ShowImagePair();
  imageViewer_->Reset();
  PModelProperties->ClearPasteAvailable();
}


// Both stacks switch together, so the properties panel always matches the view in front.
void TFArvenorMain::ShowImagePair() {
  viewStack->setCurrentWidget(PImageViewer);
  propertiesStack->setCurrentWidget(PImageProperties);
}

void TFArvenorMain::ShowModelPair() {
  viewStack->setCurrentWidget(POpenGLViewer);
  propertiesStack->setCurrentWidget(PModelProperties);
}

}  // namespace arvenor

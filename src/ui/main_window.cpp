#include "ui/main_window.h"

#include "ui/qt_worker_host.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QScreen>
#include <QStatusTipEvent>
#include <QVBoxLayout>
#include <exception>
#include <optional>
#include <thread>

// The resources live in this static library; they must be registered by name.
static void InitResources() { Q_INIT_RESOURCE(arvenor); }

namespace arvenor {

namespace {

// The hourglass while an object of this kind lives.
class HourGlass {
 public:
  HourGlass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~HourGlass() { QApplication::restoreOverrideCursor(); }
  HourGlass(const HourGlass&) = delete;
  HourGlass& operator=(const HourGlass&) = delete;
};

QLabel* MakeLabel(QWidget* parent, QLayout* layout, const char* name, const QString& text = {}) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  layout->addWidget(label);
  return label;
}

}  // namespace

QString UpperFileName(const QString& path) {
  return QString::fromStdString(UpperCaseAscii(QFileInfo(path).fileName().toStdString()));
}

FileDialogRequest ArchiveDialogRequest(bool save, const QString& fileName) {
  FileDialogRequest request;
  request.filters = {FileFilter{"GMotor 1.00 GTR Files", {"*.GTR"}}};
  request.defaultExtension = "gtr";
  request.fileName = fileName;
  request.mustExist = false;
  request.confirmOverwrite = false;
  (void)save;
  return request;
}

TFArvenorMain::TFArvenorMain(UserDialogs& dialogs, QWidget* parent) : TForm(parent), dialogs_(dialogs) {
  setObjectName("FArvenorMain");
  OnDestroy = [this](QObject* Sender) { FormDestroy(Sender); };
  resize(720, 600);
  setMinimumSize(720, 600);
  QFont designFont = font();
  designFont.setPointSize(8);
  setFont(designFont);

  BuildMenus();
  BuildToolBar();

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  BuildViews();
  BuildBottom();
  column->addWidget(PTop, 1);
  column->addWidget(PBottom, 0);
  setCentralWidget(central);

  // End of loading: the OpenGL control sets itself up, and the recent list is read.
  POpenGLViewer->SetMessages(&dialogs_);
  POpenGLViewer->Loaded();
  mru_.Load();

  // Centred on the screen when first shown.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

TFArvenorMain::~TFArvenorMain() { DoDestroy(); }

void TFArvenorMain::BuildMenus() {
  File1 = menuBar()->addMenu("File");
  File1->setObjectName("File1");
  NewGTRFile1 = File1->addAction("New GTR File", this, &TFArvenorMain::NewGTRFile1Click);
  NewGTRFile1->setObjectName("NewGTRFile1");
  NewGTRFile1->setShortcut(QKeySequence("Ctrl+N"));
  OpenGTRFile1 = File1->addAction("Open GTR File", this, &TFArvenorMain::OpenGTRFile1Click);
  OpenGTRFile1->setObjectName("OpenGTRFile1");
  OpenGTRFile1->setShortcut(QKeySequence("Ctrl+O"));
  SaveGTRFile1 = File1->addAction("Save GTR File", this, &TFArvenorMain::SaveGTRFile1Click);
  SaveGTRFile1->setObjectName("SaveGTRFile1");
  SaveGTRFile1->setShortcut(QKeySequence("Ctrl+S"));
  SaveGTRFile1->setEnabled(false);
  SaveGTRFileAs1 = File1->addAction("Save GTR File As ...", this, &TFArvenorMain::SaveGTRFileAs1Click);
  SaveGTRFileAs1->setObjectName("SaveGTRFileAs1");
  SaveGTRFileAs1->setEnabled(false);
  N1 = File1->addSeparator();
  N1->setObjectName("N1");
  Exit1 = File1->addAction("Exit", this, &TFArvenorMain::Exit1Click);
  Exit1->setObjectName("Exit1");

  Options1 = menuBar()->addMenu("Options");
  Options1->setObjectName("Options1");
  GTR2Files1 = Options1->addAction("GTR2Files ...");
  GTR2Files1->setObjectName("GTR2Files1");
  Files2GTR1 = Options1->addAction("Files2GTR ...");
  Files2GTR1->setObjectName("Files2GTR1");
  Options1->addSeparator();
  RegisterGTRtoArvenor1 = Options1->addAction("Register .GTR to Arvenor");
  RegisterGTRtoArvenor1->setObjectName("RegisterGTRtoArvenor1");

  Help1 = menuBar()->addMenu("Help");
  Help1->setObjectName("Help1");
  About1 = Help1->addAction("About");
  About1->setObjectName("About1");
}

void TFArvenorMain::LoadToolBarImages() {
  InitResources();
  // The strip of 15 icons (resource 101), cut into the 16 x 16 image list.
  ilToolBars_.clear();
  const QPixmap strip(":/rcdata/101");
  if (strip.isNull() || strip.width() < 16 * kToolbarIconCount || strip.height() < 16) {
    dialogs_.ShowError("Invalid ImageList");
    return;
  }
  ITemp->setPixmap(strip);
  for (int k = 0; k < kToolbarIconCount; ++k) ilToolBars_.push_back(strip.copy(16 * k, 0, 16, 16));
}

QToolButton* TFArvenorMain::MakeToolButton(QToolBar* bar, const char* name, const char* hint, int image) {
  auto* button = new QToolButton(bar);
  button->setObjectName(name);
  button->setAutoRaise(true);
  button->setToolTip(hint);
  button->setStatusTip(hint);
  button->setIconSize(QSize(16, 16));
  button->setFocusPolicy(Qt::NoFocus);
  button->setProperty("imageIndex", image);
  if (image >= 0 && image < static_cast<int>(ilToolBars_.size())) button->setIcon(QIcon(ilToolBars_[image]));
  bar->addWidget(button);
  return button;
}

void TFArvenorMain::BuildToolBar() {
  ITemp = new QLabel(this);
  ITemp->setObjectName("ITemp");
  ITemp->hide();
  LoadToolBarImages();

  TBMainMenu = addToolBar("TBMainMenu");
  TBMainMenu->setObjectName("TBMainMenu");
  TBMainMenu->setMovable(false);
  TBMainMenu->setFloatable(false);
  TBMainMenu->setIconSize(QSize(16, 16));
  TBMainMenu->toggleViewAction()->setVisible(false);
  TBFileNew = MakeToolButton(TBMainMenu, "TBFileNew", "New GTR File", 0);
  TBFileOpen = MakeToolButton(TBMainMenu, "TBFileOpen", "Open GTR File", 1);
  TBFileSave = MakeToolButton(TBMainMenu, "TBFileSave", "Save GTR File", 2);
  TBFileSaveAs = MakeToolButton(TBMainMenu, "TBFileSaveAs", "Save GTR File As ...", 3);
  TBMainMenu->addSeparator();
  TBFileImport = MakeToolButton(TBMainMenu, "TBFileImport", "Import a File", 5);
  TBFileExport = MakeToolButton(TBMainMenu, "TBFileExport", "Export a File", 4);
  TBFileRemove = MakeToolButton(TBMainMenu, "TBFileRemove", "Remove a File", 7);
  TBMainMenu->addSeparator();
  TBAbout = MakeToolButton(TBMainMenu, "TBAbout", "About", 11);
  TBFileSave->setEnabled(false);
  TBFileSaveAs->setEnabled(false);
  TBFileRemove->setEnabled(false);

  connect(TBFileNew, &QToolButton::clicked, this, &TFArvenorMain::NewGTRFile1Click);
  connect(TBFileOpen, &QToolButton::clicked, this, &TFArvenorMain::OpenGTRFile1Click);
  connect(TBFileSave, &QToolButton::clicked, this, &TFArvenorMain::SaveGTRFile1Click);
  connect(TBFileSaveAs, &QToolButton::clicked, this, &TFArvenorMain::SaveGTRFileAs1Click);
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
  viewStack->setStackingMode(QStackedLayout::StackAll);
  POpenGLViewer = new TglWindow(this, views);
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
  // The model view's own handlers come with the model view; until then it clears.
  POpenGLViewer->OnInit = [](QObject*) {};
  POpenGLViewer->OnResize = [](QObject*) {};
  POpenGLViewer->OnDraw = [](QObject*) {};
  PImageViewer = new QWidget(views);
  PImageViewer->setObjectName("PImageViewer");
  PImageViewer->setAutoFillBackground(true);
  QPalette workspace = PImageViewer->palette();
  workspace.setColor(QPalette::Window, kAppWorkspaceColour);
  PImageViewer->setPalette(workspace);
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
  TBZoomIn = MakeToolButton(TBViewer, "TBZoomIn", "Zoom In", 8);
  TBZoomOut = MakeToolButton(TBViewer, "TBZoomOut", "Zoom Out", 9);
  TBZoomReset = MakeToolButton(TBViewer, "TBZoomReset", "Reset Zoom", 10);
  TBZoomReset->setEnabled(false);
  cbLayout->addWidget(TBViewer);
  cbLayout->addStretch(1);
  row->addWidget(CBViewer, 0);

  PProperties = new QWidget(PTop);
  PProperties->setObjectName("PProperties");
  PProperties->setMinimumWidth(180);
  PProperties->setMaximumWidth(201);
  PProperties->resize(201, PProperties->height());
  auto* props = new QVBoxLayout(PProperties);
  props->setContentsMargins(4, 4, 4, 4);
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
  PImageProperties = new QWidget(panels);
  PImageProperties->setObjectName("PImageProperties");
  auto* labels = new QVBoxLayout(PImageProperties);
  labels->setContentsMargins(0, 0, 0, 0);
  LImageName = MakeLabel(PImageProperties, labels, "LImageName");
  QFont bold = LImageName->font();
  bold.setBold(true);
  LImageName->setFont(bold);
  LImageFormat = MakeLabel(PImageProperties, labels, "LImageFormat");
  LImageType = MakeLabel(PImageProperties, labels, "LImageType");
  LImageSize = MakeLabel(PImageProperties, labels, "LImageSize");
  LImageHeight = MakeLabel(PImageProperties, labels, "LImageHeight");
  LImageWidth = MakeLabel(PImageProperties, labels, "LImageWidth");
  LImageBitDepth = MakeLabel(PImageProperties, labels, "LImageBitDepth");
  LImageMIPMAPLevels = MakeLabel(PImageProperties, labels, "LImageMIPMAPLevels");
  labels->addStretch(1);
  PModelProperties = new QWidget(panels);
  PModelProperties->setObjectName("PModelProperties");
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
  VST->installEventFilter(this);
  column->addWidget(VST, 1);
  connect(VST, &QTreeView::clicked, this, &TFArvenorMain::VSTClick);
  connect(VST, &TEntryList::KeyReleased, this, &TFArvenorMain::VSTClick);

  StatusBar = new QStatusBar(PBottom);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);
  auto* firstPanel = new QWidget(StatusBar);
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

void TFArvenorMain::FormCreate(const QStringList& arguments) {
  mru_.DropMissing();
  RebuildRecentMenu();
  std::string error;
  lease_ = WorkFolderLease::Acquire(GetTempFolder(), error);
  workFolder_ = lease_ ? lease_->path() : std::string();
  NewGTRFile1Click();
  if (!arguments.isEmpty()) OpenArchive(arguments.front(), true);
}

void TFArvenorMain::FormDestroy(QObject*) {
  SetStatus(kCleaningUpText);
  if (lease_) lease_->RemoveFolder();
  SetStatus({});
  mru_.Save();
}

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
  if (event->type() == QEvent::StatusTip) {
    ShowAppHint(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return TForm::event(event);
}

void TFArvenorMain::closeEvent(QCloseEvent* event) {
  // FormClose: a running worker owns the document until it has finished.
  if (workerRunning_) {
    event->ignore();
    return;
  }
  if (!archiveModified_) {
    event->accept();
    return;
  }
  switch (dialogs_.AskYesNoCancel(kSaveBeforeCloseText)) {
    case TModalResult::Cancel:
      event->ignore();
      return;
    case TModalResult::No:
      event->accept();
      return;
    case TModalResult::Yes:
      break;
  }
  // Closing only once the changes are safe: a cancelled dialog or a failed save
  // keeps the window open.
  const std::optional<QString> chosen = dialogs_.SaveFile(ArchiveDialogRequest(true, archiveFileName_));
  if (!chosen) {
    event->ignore();
    return;
  }
  archiveFileName_ = *chosen;
  bool saved = false;
  {
    HourGlass hourGlass;
    SetStatus("Saving " + UpperFileName(archiveFileName_) + "...");
    saved = SaveArchive(archiveFileName_);
    if (saved) {
      mru_.Add(archiveFileName_);
      RebuildRecentMenu();
    }
    SetStatus({});
  }
  if (saved) {
    event->accept();
  } else {
    event->ignore();
  }
}

// ---------------------------------------------------------------------------------------------
// Document state

void TFArvenorMain::SetTitle(const QString& title) { setWindowTitle(title); }

void TFArvenorMain::SetDocumentTitle() {
  SetTitle(UpperFileName(archiveFileName_) + " - " + kApplicationTitle);
}

void TFArvenorMain::MarkArchiveModified() {
  archiveModified_ = true;
  SetTitle(UpperFileName(archiveFileName_) + "* - " + kApplicationTitle);
  SetSaveItems(true);
}

void TFArvenorMain::SetStatus(const QString& text) { statusText_->setText(text); }

void TFArvenorMain::SetFileButtons(bool enabled) {
  TBFileSave->setEnabled(enabled);
  TBFileSaveAs->setEnabled(enabled);
  TBFileExport->setEnabled(enabled);
  TBFileRemove->setEnabled(enabled);
}

void TFArvenorMain::SetSaveItems(bool enabled) {
  SaveGTRFile1->setEnabled(enabled);
  SaveGTRFileAs1->setEnabled(enabled);
}

void TFArvenorMain::ResetViewsForNewArchive() {
  viewStack->setCurrentWidget(PImageViewer);
  propertiesStack->setCurrentWidget(PImageProperties);
  for (QLabel* label : {LImageName, LImageFormat, LImageType, LImageSize, LImageHeight, LImageWidth, LImageBitDepth,
                        LImageMIPMAPLevels}) {
    label->clear();
  }
}

void TFArvenorMain::ResetToNewDocument() {
  VST->ClearEntryList();
  ResetViewsForNewArchive();
  archiveModified_ = false;
  archiveFileName_ = kUntitledName;
  SetDocumentTitle();
  archive_.GTREntries.clear();
  archive_.GTRHeader.EntryCount = 0;
  if (!workFolder_.empty()) DeleteFolderContents(workFolder_, "*.*", true);
  archiveUntitled_ = true;
  SetFileButtons(false);
  SetSaveItems(false);
}

void TFArvenorMain::RebuildRecentMenu() {
  for (QAction* action : recentActions_) {
    File1->removeAction(action);
    delete action;
  }
  recentActions_.clear();
  if (recentSeparator_ != nullptr) {
    File1->removeAction(recentSeparator_);
    delete recentSeparator_;
    recentSeparator_ = nullptr;
  }
  const QStringList& items = mru_.Items();
  if (items.isEmpty()) return;
  recentSeparator_ = new QAction(File1);
  recentSeparator_->setSeparator(true);
  File1->insertAction(N1, recentSeparator_);
  const QFontMetrics metrics(File1->font());
  for (qsizetype i = 0; i < items.size(); ++i) {
    const QString path = items[i];
    QString shown = metrics.elidedText(QDir::toNativeSeparators(path), Qt::ElideMiddle, 200);
    shown.replace('&', "&&");
    auto* action = new QAction(QString("&%1 %2").arg(i + 1).arg(shown), File1);
    action->setObjectName(QString("MRUItem%1").arg(i));
    action->setData(path);
    connect(action, &QAction::triggered, this, [this, path] {
      mru_.Remove(path);
      RebuildRecentMenu();
      MRUFileListMRUItemClick(path);
    });
    File1->insertAction(N1, action);
    recentActions_.append(action);
  }
}

// ---------------------------------------------------------------------------------------------
// Workers

bool TFArvenorMain::RunWorker(bool unpack, const std::string& folder, const std::string& archivePath) {
  if (folder.empty()) return false;  // no work folder could be had
  QtWorkerHost host(ProgressBar, dialogs_);
  WorkerContext context{archive_, host, flags_};
  setEnabled(false);
  workerRunning_ = true;
  std::thread worker;
  try {
    worker = unpack ? TGTR2FilesThread::Start(context, folder, archivePath)
                    : TFiles2GTRThread::Start(context, folder, archivePath);
  } catch (const std::exception& e) {
    workerRunning_ = false;
    setEnabled(true);
    dialogs_.ShowError(e.what());
    return false;
  }
  // The worker's calls arrive as events; its last one (posted after ThreadDone)
  // ends the wait.
  while (!flags_.Done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (worker.joinable()) worker.join();
  const bool success = flags_.Succeeded();
  QCoreApplication::processEvents();
  workerRunning_ = false;
  setEnabled(true);
  return success;
}

bool TFArvenorMain::OpenArchive(const QString& path, bool unpack) {
  if (unpack) {
    SetStatus(kCleaningUpText);
    if (!workFolder_.empty()) DeleteFolderContents(workFolder_, "*.*", true);
    SetStatus({});
    SetStatus("Loading " + UpperFileName(path) + "...");
    if (RunWorker(true, workFolder_, path.toStdString())) {
      archiveFileName_ = path;
      SetSaveItems(true);
      SetDocumentTitle();
      mru_.Add(path);
      RebuildRecentMenu();
      archiveModified_ = false;
      archiveUntitled_ = false;
      VST->FillEntryList(archive_.GTREntries);
      VST->SortTree(kColumnName, VST->SortDirection());
      VST->SelectAndFocus(0);
      VSTClick();
    } else {
      ResetToNewDocument();
    }
    SetStatus({});
  } else {
    archiveFileName_ = path;
    SetDocumentTitle();
    archiveModified_ = false;
    archiveUntitled_ = false;
  }
  SetFileButtons(!archiveUntitled_);
  return true;
}

bool TFArvenorMain::SaveArchive(const QString& path) {
  setEnabled(false);
  repaint();
  HourGlass hourGlass;
  return RunWorker(false, workFolder_, path.toStdString());
}

// ---------------------------------------------------------------------------------------------
// Commands

bool TFArvenorMain::SaveBeforeCommand(Command command) {
  if (!archiveModified_) return true;
  switch (dialogs_.AskYesNoCancel(kSaveBeforeCommandText)) {
    case TModalResult::Cancel:
      return false;
    case TModalResult::No:
      return true;
    case TModalResult::Yes:
      break;
  }
  std::optional<HourGlass> hourGlass;
  if (command == Command::New) hourGlass.emplace();
  if (archiveUntitled_) {
    const std::optional<QString> chosen = dialogs_.SaveFile(ArchiveDialogRequest(true, archiveFileName_));
    // The changes are not given up for a save that did not happen.
    if (!chosen) return false;
    archiveFileName_ = *chosen;
  }
  if (archiveFileName_ == kUntitledName) return false;
  if (command == Command::RecentItem) QCoreApplication::processEvents();
  SetStatus("Saving " + UpperFileName(archiveFileName_) + "...");
  const bool saved = SaveArchive(archiveFileName_);
  if (saved) {
    if (command == Command::Open) {
      HourGlass openHourGlass;
      OpenArchive(archiveFileName_, true);
    } else {
      OpenArchive(archiveFileName_, false);
    }
  }
  SetStatus({});
  return saved;
}

void TFArvenorMain::NewGTRFile1Click() {
  if (!SaveBeforeCommand(Command::New)) return;
  ResetToNewDocument();
}

void TFArvenorMain::OpenGTRFile1Click() {
  if (!SaveBeforeCommand(Command::Open)) return;
  const std::optional<QString> chosen = dialogs_.OpenFile(ArchiveDialogRequest(false));
  if (chosen) OpenArchive(*chosen, true);
}

void TFArvenorMain::SaveGTRFile1Click() {
  if (archiveUntitled_) {
    const std::optional<QString> chosen = dialogs_.SaveFile(ArchiveDialogRequest(true, archiveFileName_));
    if (chosen) archiveFileName_ = *chosen;
  }
  if (archiveFileName_ == kUntitledName) return;
  HourGlass hourGlass;
  SetStatus("Saving " + UpperFileName(archiveFileName_) + "...");
  if (SaveArchive(archiveFileName_)) OpenArchive(archiveFileName_, false);
  SetStatus({});
}

void TFArvenorMain::SaveGTRFileAs1Click() {
  const std::optional<QString> chosen = dialogs_.SaveFile(ArchiveDialogRequest(true, archiveFileName_));
  if (!chosen) return;
  HourGlass hourGlass;
  SetStatus("Saving " + UpperFileName(*chosen) + "...");
  if (SaveArchive(*chosen)) {
    mru_.Add(*chosen);
    RebuildRecentMenu();
    OpenArchive(*chosen, false);
  }
  SetStatus({});
}

void TFArvenorMain::MRUFileListMRUItemClick(const QString& path) {
  if (!SaveBeforeCommand(Command::RecentItem)) return;
  OpenArchive(path, true);
}

void TFArvenorMain::VSTClick() {
  // The preview of the focused entry comes with the image and model views.
}

}  // namespace arvenor

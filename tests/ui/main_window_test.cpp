// The main window and its document commands, driven with scripted dialogs: start-up,
// opening, the save questions, saving, the recent-archives list, column widths and
// the status-bar hint.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "archive/gtr_table.h"
#include "archive/work_folder.h"
#include "support/archive_builder.h"
#include "support/test_folder.h"
#include "ui/main_window.h"
#include "ui/scripted_dialogs.h"
#include "ui/test_pictures.h"

using namespace arvenor;
using arvenor::test::BuildArchive;
using arvenor::test::FixtureEntry;
using arvenor::test::ScriptedDialogs;
using arvenor::test::TestPictures;

namespace {

// Selects the command that a row of saveQuestionBeforeNewAndOpen runs.
enum class Command { New, Open };

// Returns an empty array when the file cannot be opened, so a missing file never matches non-empty
// bytes.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns names in list order, which is how the tests check the sorting.
QStringList ListedNames(const TFArvenorMain& w) {
  QStringList names;
  for (int i = 0; i < w.VST->Model()->rowCount(); ++i) names << w.VST->Model()->Row(i).Name.str().c_str();
  return names;
}

// Lists only files, sorted by name, so comparisons do not depend on the file system's listing
// order.
QStringList WorkFiles(const TFArvenorMain& w) {
  return QDir(QString::fromStdString(w.Document().WorkFolder())).entryList(QDir::Files, QDir::Name);
}

// Names of the entries of the archive at `path`.
QStringList ArchiveNames(const QString& path) {
  ArchiveTable table;
  arvenor::test::RecordingMessages messages;
  // Reads the table back from disk with its own message sink; "<unreadable>" makes a failed read
  // show up in the comparison.
  if (!ReadArchiveTable(table, path.toStdString(), messages)) return {"<unreadable>"};
  QStringList names;
  for (const TGTREntry& e : table.GTREntries) names << e.Name.str().c_str();
  return names;
}

}  // namespace

// Registered so both enums can serve as columns of QTest data.
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(TModalResult)

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  // The tests use dialogs_; ownedDialogs_ owns the object, and init points dialogs_ at it.
  ScriptedDialogs* dialogs_ = nullptr;
  std::unique_ptr<ScriptedDialogs> ownedDialogs_;

  QString Path(const QString& name) const { return dir_->filePath(name); }

  QString WriteArchive(const QString& name, const std::vector<FixtureEntry>& entries) {
    const QString path = Path(name);
    arvenor::test::WriteFile(path.toStdString(), BuildArchive(entries));
    return path;
  }
  // Three entries in mixed case, given out of sorted order; the window lists them as alpha.tga,
  // Mid.gmt, ZETA.DDS and unpacks them under upper-case names.
  QString ArchiveA() {
    return WriteArchive("a.gtr", {{.name = "ZETA.DDS", .content = std::string(100, 'z'), .typeCode = 23},
                                  {.name = "alpha.tga", .content = "tga bytes", .typeCode = 20},
                                  {.name = "Mid.gmt", .content = "gmt bytes", .typeCode = 17}});
  }
  QString ArchiveB() { return WriteArchive("b.gtr", {{.name = "ONE.BMP", .content = "bmp", .typeCode = 18}}); }

  // Every window shares the scripted dialogs; arguments reach FormCreate as the command line
  // would.
  std::unique_ptr<TFArvenorMain> Start(const QStringList& arguments = {}) {
    auto w = std::make_unique<TFArvenorMain>(*dialogs_, nullptr, TestPictures());
    w->FormCreate(arguments);
    return w;
  }

  // saveItems is the expected state of Save and Save As in the menu, and fileButtons that of the
  // four toolbar buttons that need a document. New, open, import, about and exit must be on in
  // every case.
  static void CheckFileControls(const TFArvenorMain& w, bool saveItems, bool fileButtons) {
    QCOMPARE(w.SaveGTRFile1->isEnabled(), saveItems);
    QCOMPARE(w.SaveGTRFileAs1->isEnabled(), saveItems);
    for (QToolButton* b : {w.TBFileSave, w.TBFileSaveAs, w.TBFileExport, w.TBFileRemove}) {
      QVERIFY2(b->isEnabled() == fileButtons, qPrintable(b->objectName()));
    }
    for (QToolButton* b : {w.TBFileNew, w.TBFileOpen, w.TBFileImport, w.TBAbout}) QVERIFY(b->isEnabled());
    QVERIFY(w.NewGTRFile1->isEnabled() && w.OpenGTRFile1->isEnabled() && w.Exit1->isEnabled());
  }

  // Covers everything a fresh untitled document must show: title, name and flags, an empty list,
  // table and work folder, and the document-only controls off.
  static void CheckNewDocument(const TFArvenorMain& w) {
    QCOMPARE(w.windowTitle(), QString("UNTITLED.GTR - Arvenor"));
    QCOMPARE(w.Document().ArchiveFileName(), QString("UNTITLED.GTR"));
    QVERIFY(w.Document().ArchiveUntitled());
    QVERIFY(!w.Document().ArchiveModified());
    QCOMPARE(w.VST->Model()->rowCount(), 0);
    QVERIFY(w.Document().Archive().GTREntries.empty());
    QCOMPARE(w.Document().Archive().GTRHeader.EntryCount, 0);
    QVERIFY(WorkFiles(w).isEmpty());
    CheckFileControls(w, false, false);
  }

  // A document with unsaved changes: a.gtr opened and a file added to the work folder.
  std::unique_ptr<TFArvenorMain> ChangedDocument(const QString& archive) {
    auto w = Start({archive});
    // The file goes straight into the work folder. Saving packs the folder's files, so a save
    // after this writes four entries.
    arvenor::test::WriteFile(w->Document().WorkFolder() + "EXTRA.TXT", "added");
    w->Document().MarkModified();
    return w;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    // Deletes the settings file so that the recent-archives list starts empty in every test.
    QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Arvenor.conf");
    ownedDialogs_ = std::make_unique<ScriptedDialogs>();
    dialogs_ = ownedDialogs_.get();
  }
  void cleanup() {
    QCOMPARE(dialogs_->unexpected, 0);
    // Each scripted answer must be used, so a test pushes an answer only when its dialog is
    // expected to appear.
    QVERIFY(dialogs_->AllAnswersUsed());
  }

  void startUpIsANewDocumentInAnEmptiedWorkFolder() {
    // A work folder left by an earlier run is reused and emptied.
    const std::string work = GetTempFolder() + kWorkFolderName + "/";
    QDir().mkpath(QString::fromStdString(work));
    arvenor::test::WriteFile(work + "LEFT.DDS", "old");
    auto w = Start();
    QCOMPARE(w->Document().WorkFolder(), work);
    CheckNewDocument(*w);
    QVERIFY(dialogs_->errors.empty());
    QCOMPARE(w->objectName(), QString("FArvenorMain"));
    QCOMPARE(w->minimumSize(), QSize(720, 600));
    QCOMPARE(w->ILToolBars().size(), std::size_t{15});
    QCOMPARE(w->TBFileOpen->toolTip(), QString("Open GTR File"));
    QCOMPARE(w->NewGTRFile1->shortcut(), QKeySequence("Ctrl+N"));
    QCOMPARE(w->SaveGTRFile1->shortcut(), QKeySequence("Ctrl+S"));

    w.reset();  // FormDestroy empties and removes the work folder
    QVERIFY(!QDir(QString::fromStdString(work)).exists());
  }

  void openingFromTheCommandLineListsSortedAndFocusesTheTop() {
    const QString a = ArchiveA();
    auto w = Start({a, ArchiveB()});  // the second argument is ignored
    QCOMPARE(w->windowTitle(), QString("A.GTR - Arvenor"));
    QCOMPARE(ListedNames(*w), (QStringList{"alpha.tga", "Mid.gmt", "ZETA.DDS"}));
    // Focus and selection both land on row 0, the first row of the sorted list.
    QCOMPARE(w->VST->FocusedPosition(), 0);
    QCOMPARE(w->VST->SelectedPositions(), std::vector<int>{0});
    QCOMPARE(w->VST->Model()->Row(0).Index, 1);  // rows keep the table's index
    // Unpacked files are named in upper case, whatever the case in the table.
    QCOMPARE(WorkFiles(*w), (QStringList{"ALPHA.TGA", "MID.GMT", "ZETA.DDS"}));
    QCOMPARE(w->Document().ArchiveFileName(), a);
    QVERIFY(!w->Document().ArchiveUntitled() && !w->Document().ArchiveModified());
    // Opening an archive adds it to the recent list.
    QCOMPARE(w->MRUFileList().Items(), QStringList{a});
    QCOMPARE(w->StatusText(), QString());
    QCOMPARE(w->ProgressBar->value(), 0);
    CheckFileControls(*w, true, true);
    QVERIFY(dialogs_->errors.empty());
  }

  void theWindowTakesNoInputWhileUnpacking() {
    // A damaged second entry makes the unpack worker show an error box on the way.
    const QString damaged = WriteArchive(
        "damaged.gtr", {{.name = "A.DDS", .content = "aaaa"},
                        {.name = "B.DDS", .storage = FixtureEntry::Storage::Raw, .raw = "not zlib", .uncompressedSize = 64},
                        {.name = "C.DDS", .content = "cccc"}});
    auto w = Start();
    w->show();
    QStringList seen;
    // Runs when the error box for B.DDS appears and records the window's state at that moment.
    dialogs_->onError = [&](const std::string&) {
      seen << QString("enabled=%1 status=%2 progress=%3/%4")
                  .arg(w->isEnabled())
                  .arg(w->StatusText())
                  .arg(w->ProgressBar->value())
                  .arg(w->ProgressBar->maximum());
    };
    w->MRUFileListMRUItemClick(damaged);
    // One of the three entries has been unpacked when B.DDS fails: the window is disabled, the
    // status names the archive in upper case, and progress reads 1/3.
    QCOMPARE(seen, QStringList{"enabled=0 status=Loading DAMAGED.GTR... progress=1/3"});
    QVERIFY(w->isEnabled());
    // The damaged entry stays listed. After the unpack, input is enabled again and status and
    // progress are cleared.
    QCOMPARE(ListedNames(*w), (QStringList{"A.DDS", "B.DDS", "C.DDS"}));
    QCOMPARE(w->StatusText(), QString());
    QCOMPARE(w->ProgressBar->value(), 0);
  }

  void failedOpensLeaveANewDocument_data() {
    QTest::addColumn<QByteArray>("bytes");  // empty: no file at all
    QTest::addColumn<QString>("message");
    QTest::newRow("not an archive") << QByteArray("This is just some text, long enough for a header.")
                                    << "This is not a valid GMOTOR 1.00 Arvenor file.";
    // An archive with no entries and a missing file both end in a new document, with no error box.
    QTest::newRow("no entries") << QByteArray::fromStdString(BuildArchive({})) << "";
    QTest::newRow("missing file") << QByteArray() << "";
  }
  void failedOpensLeaveANewDocument() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // Starts with a.gtr open, so a failed open visibly replaces it with a new document.
    auto w = Start({ArchiveA()});
    const QString bad = Path("bad.gtr");
    // Nothing is written for the missing-file row, so bad.gtr does not exist.
    if (!bytes.isEmpty()) arvenor::test::WriteFile(bad.toStdString(), bytes.toStdString());
    dialogs_->openAnswers.push_back({bad});
    w->OpenGTRFile1Click();
    QCOMPARE(dialogs_->openRequests.size(), 1);
    const QStringList errors = [&] {
      QStringList list;
      for (const std::string& e : dialogs_->errors) list << QString::fromStdString(e);
      return list;
    }();
    QCOMPARE(errors, message.isEmpty() ? QStringList() : QStringList{message});
    CheckNewDocument(*w);
    QCOMPARE(w->MRUFileList().Items().size(), 1);  // only a.gtr
  }

  void archiveDialogs() {
    auto w = Start();
    // An empty answer cancels the open dialog, leaving the new document as it was.
    dialogs_->openAnswers.push_back({});  // cancelled
    w->OpenGTRFile1Click();
    const FileDialogRequest& r = dialogs_->openRequests.front();
    QCOMPARE(r.filters.size(), 1);
    QCOMPARE(r.filters.front().description, QString("GMotor 1.00 GTR Files"));
    QCOMPARE(r.filters.front().patterns, QStringList{"*.GTR"});
    QCOMPARE(r.defaultExtension, QString("gtr"));
    CheckNewDocument(*w);

    // The real dialog lists archives whatever the case of their extension.
    for (const char* name : {"lower.gtr", "UPPER.GTR", "Mixed.Gtr", "other.txt"}) {
      arvenor::test::WriteFile(Path(name).toStdString(), "x");
    }
    QFileDialog dialog;
    QtDialogs::Configure(dialog, r, false);
    QCOMPARE(dialog.nameFilters(), QStringList{"GMotor 1.00 GTR Files (*.GTR)"});
    QCOMPARE(dialog.defaultSuffix(), QString("gtr"));
    // Takes the dialog's own file-system model to see which files it would offer.
    auto* model = dialog.findChild<QFileSystemModel*>();
    QVERIFY(model != nullptr);
    dialog.setDirectory(dir_->path());
    const QModelIndex folder = model->index(dir_->path());
    const auto listed = [&] {
      QStringList names;
      for (int i = 0; i < model->rowCount(folder); ++i) {
        const QModelIndex index = model->index(i, 0, folder);
        // Files the name filter rejects are disabled, or left out altogether.
        if (model->flags(index) & Qt::ItemIsEnabled) names << index.data().toString();
      }
      names.sort();
      return names;
    };
    // The model fills in asynchronously, so the check is retried until it passes. other.txt is
    // rejected, and the extension is matched in any case.
    QTRY_COMPARE(listed(), (QStringList{"Mixed.Gtr", "UPPER.GTR", "lower.gtr"}));
  }

  void saveQuestionBeforeNewAndOpen_data() {
    QTest::addColumn<Command>("command");
    QTest::addColumn<TModalResult>("answer");
    QTest::newRow("new, cancel") << Command::New << TModalResult::Cancel;
    QTest::newRow("new, no") << Command::New << TModalResult::No;
    QTest::newRow("new, yes") << Command::New << TModalResult::Yes;
    QTest::newRow("open, cancel") << Command::Open << TModalResult::Cancel;
    QTest::newRow("open, no") << Command::Open << TModalResult::No;
    QTest::newRow("open, yes") << Command::Open << TModalResult::Yes;
  }
  void saveQuestionBeforeNewAndOpen() {
    QFETCH(Command, command);
    QFETCH(TModalResult, answer);
    const QString a = ArchiveA();
    const QString b = ArchiveB();
    // Bytes of a.gtr as written, for checking that No and Cancel leave the file untouched.
    const QByteArray before = ReadAll(a);
    auto w = ChangedDocument(a);
    QCOMPARE(w->windowTitle(), QString("A.GTR* - Arvenor"));
    CheckFileControls(*w, true, true);

    dialogs_->answers.push_back(answer);
    // The open dialog appears only when the question is not cancelled; an answer pushed for it
    // otherwise would fail AllAnswersUsed in cleanup.
    if (command == Command::Open && answer != TModalResult::Cancel) dialogs_->openAnswers.push_back({b});
    if (command == Command::New) {
      w->NewGTRFile1Click();
    } else {
      w->OpenGTRFile1Click();
    }
    QCOMPARE(dialogs_->questions, QStringList{kSaveBeforeCommandText});
    QVERIFY(dialogs_->saveRequests.isEmpty());  // the archive has a name: no dialog

    if (answer == TModalResult::Cancel) {
      QCOMPARE(w->windowTitle(), QString("A.GTR* - Arvenor"));
      QVERIFY(w->Document().ArchiveModified());
      QCOMPARE(w->VST->Model()->rowCount(), 3);
      QCOMPARE(w->Document().Archive().GTREntries.size(), std::size_t{3});
      // Four files: the three unpacked entries plus EXTRA.TXT.
      QCOMPARE(WorkFiles(*w).size(), 4);
      QVERIFY(dialogs_->openRequests.isEmpty());
    } else if (command == Command::New) {
      CheckNewDocument(*w);
    } else {
      QCOMPARE(w->windowTitle(), QString("B.GTR - Arvenor"));
      QCOMPARE(ListedNames(*w), QStringList{"ONE.BMP"});
      // The newly opened b.gtr goes on top of a.gtr.
      QCOMPARE(w->MRUFileList().Items(), (QStringList{b, a}));
    }
    if (answer == TModalResult::Yes) {
      // Yes saved a.gtr in place with the added EXTRA.TXT; names read back in upper case.
      QCOMPARE(ArchiveNames(a), (QStringList{"ALPHA.TGA", "EXTRA.TXT", "MID.GMT", "ZETA.DDS"}));
    } else {
      // No and Cancel leave a.gtr byte for byte as it was written.
      QCOMPARE(ReadAll(a), before);
    }
  }

  void saveQuestionForANewArchiveAsksForAName() {
    auto w = Start();
    arvenor::test::WriteFile(w->Document().WorkFolder() + "A.DDS", "dds");
    w->Document().MarkModified();
    QCOMPARE(w->windowTitle(), QString("UNTITLED.GTR* - Arvenor"));

    // A cancelled save dialog keeps the changes and stops the command.
    dialogs_->answers.push_back(TModalResult::Yes);
    // nullopt is the answer for a cancelled save dialog.
    dialogs_->saveAnswers.push_back(std::nullopt);
    w->NewGTRFile1Click();
    // An untitled archive proposes UNTITLED.GTR as the name to save under.
    QCOMPARE(dialogs_->saveRequests.back().fileName, QString("UNTITLED.GTR"));
    QVERIFY(w->Document().ArchiveModified());
    QCOMPARE(WorkFiles(*w), QStringList{"A.DDS"});

    const QString target = Path("new.gtr");
    dialogs_->answers.push_back(TModalResult::Yes);
    dialogs_->saveAnswers.push_back(target);
    w->NewGTRFile1Click();
    QCOMPARE(ArchiveNames(target), QStringList{"A.DDS"});
    CheckNewDocument(*w);
  }

  void closeQuestion_data() {
    QTest::addColumn<bool>("modified");
    QTest::addColumn<TModalResult>("answer");
    QTest::addColumn<bool>("chooseTarget");  // for Yes: a path chosen, or the dialog cancelled
    QTest::addColumn<bool>("closes");
    QTest::newRow("unchanged") << false << TModalResult::Cancel << false << true;
    QTest::newRow("cancel") << true << TModalResult::Cancel << false << false;
    QTest::newRow("no") << true << TModalResult::No << false << true;
    QTest::newRow("yes, saved") << true << TModalResult::Yes << true << true;
    QTest::newRow("yes, dialog cancelled") << true << TModalResult::Yes << false << false;
  }
  void closeQuestion() {
    QFETCH(bool, modified);
    QFETCH(TModalResult, answer);
    QFETCH(bool, chooseTarget);
    QFETCH(bool, closes);
    const QString a = ArchiveA();
    // The unchanged row opens the archive without a change, so no question is asked and no answer
    // is pushed.
    auto w = modified ? ChangedDocument(a) : Start({a});
    const QString target = Path("closing.gtr");
    if (modified) dialogs_->answers.push_back(answer);
    // The save dialog always appears after Yes; a cancelled dialog keeps the window open.
    if (answer == TModalResult::Yes) dialogs_->saveAnswers.push_back(chooseTarget ? std::optional(target) : std::nullopt);
    w->show();
    // close() returns whether the window accepted closing, which depends on the answers pushed
    // above.
    QCOMPARE(w->close(), closes);
    QCOMPARE(dialogs_->questions, modified ? QStringList{kSaveBeforeCloseText} : QStringList{});
    if (answer == TModalResult::Yes) {
      QCOMPARE(dialogs_->saveRequests.front().fileName, a);  // proposed even for a named archive
      if (chooseTarget) {
        QCOMPARE(ArchiveNames(target), (QStringList{"ALPHA.TGA", "EXTRA.TXT", "MID.GMT", "ZETA.DDS"}));
        // Saving under a new name puts that name on top of the recent list.
        QCOMPARE(w->MRUFileList().Items().front(), target);
      }
    }
    if (!closes) QVERIFY(w->isVisible());
  }

  void saveCommands() {
    auto w = Start();
    arvenor::test::WriteFile(w->Document().WorkFolder() + "A.DDS", "dds");
    w->Document().MarkModified();

    // Save on a new archive with the dialog cancelled saves nothing.
    dialogs_->saveAnswers.push_back(std::nullopt);
    // Save on an untitled archive opens the save dialog; cancelling it keeps the changes and the
    // starred title.
    w->SaveGTRFile1Click();
    QVERIFY(w->Document().ArchiveModified());
    QCOMPARE(w->windowTitle(), QString("UNTITLED.GTR* - Arvenor"));

    // With a path: saved there, titled with its name; the recent list is unchanged.
    const QString first = Path("first.gtr");
    dialogs_->saveAnswers.push_back(first);
    w->SaveGTRFile1Click();
    QCOMPARE(ArchiveNames(first), QStringList{"A.DDS"});
    QCOMPARE(w->windowTitle(), QString("FIRST.GTR - Arvenor"));
    QVERIFY(!w->Document().ArchiveModified() && !w->Document().ArchiveUntitled());
    // Save from an untitled archive does not add it to the recent list, unlike Save As below.
    QVERIFY(w->MRUFileList().Items().isEmpty());
    CheckFileControls(*w, true, true);
    QCOMPARE(w->VST->Model()->rowCount(), 0);  // the list keeps its rows

    // Save of a named archive asks nothing.
    const QByteArray firstBytes = ReadAll(first);
    w->SaveGTRFile1Click();
    QCOMPARE(ArchiveNames(first), QStringList{"A.DDS"});

    // Save As to a new path adds it to the recent list; the old file stays as it was.
    arvenor::test::WriteFile(w->Document().WorkFolder() + "B.TGA", "tga");
    const QString second = Path("second.gtr");
    dialogs_->saveAnswers.push_back(second);
    w->SaveGTRFileAs1Click();
    // Save As proposes the current archive's name.
    QCOMPARE(dialogs_->saveRequests.back().fileName, first);
    QCOMPARE(ArchiveNames(second), (QStringList{"A.DDS", "B.TGA"}));
    QCOMPARE(ReadAll(first), firstBytes);
    QCOMPARE(w->windowTitle(), QString("SECOND.GTR - Arvenor"));
    // The recent list was empty, so the new name is the only item.
    QCOMPARE(w->MRUFileList().Items(), QStringList{second});
  }

  void recentArchives() {
    QStringList paths;
    for (const char* name : {"r1.gtr", "r2.gtr", "r3.gtr", "r4.gtr", "r5.gtr"}) {
      // Five archives, one more than the recent list keeps.
      paths << WriteArchive(name, {{.name = "X.DDS", .content = "x"}});
    }
    {
      // Destroyed at the end of this block, which writes the recent list to settings.
      auto w = Start({paths[0]});
      for (int i = 1; i < 3; ++i) {
        dialogs_->openAnswers.push_back({paths[i]});
        w->OpenGTRFile1Click();
      }
      // Most recent first: each open pushes its path on top.
      QCOMPARE(w->MRUFileList().Items(), (QStringList{paths[2], paths[1], paths[0]}));
      // Opening one again moves it to the top, once; so does another spelling of it.
      dialogs_->openAnswers.push_back({paths[0]});
      w->OpenGTRFile1Click();
      QCOMPARE(w->MRUFileList().Items(), (QStringList{paths[0], paths[2], paths[1]}));
      // A differently cased path replaces the existing item: still three items, with the new
      // spelling on top.
      w->MRUFileList().Add(paths[2].toUpper());
      QCOMPARE(w->MRUFileList().Items().size(), 3);
      QCOMPARE(w->MRUFileList().Items().front(), paths[2].toUpper());
      // Restores the order from before Add, so the next opens start from paths[0], paths[2],
      // paths[1].
      w->MRUFileList().SetItems({paths[0], paths[2], paths[1]});
      // A fifth archive drops the oldest of four.
      for (int i = 3; i < 5; ++i) {
        dialogs_->openAnswers.push_back({paths[i]});
        w->OpenGTRFile1Click();
      }
      // Opening r4 and then r5 pushes out paths[1], the oldest of four.
      QCOMPARE(w->MRUFileList().Items(), (QStringList{paths[4], paths[3], paths[0], paths[2]}));

      // Shown above the separator before "Exit", after a separator of their own.
      const QList<QAction*> actions = w->File1->actions();
      // N1 is the separator above Exit; the four items sit directly above it, with their own
      // separator five places up.
      const qsizetype n1 = actions.indexOf(w->N1);
      QVERIFY(n1 >= 5);
      QVERIFY(actions[n1 - 5]->isSeparator());
      // Items carry accelerators &1 to &4; each action's data holds the full path.
      QVERIFY(actions[n1 - 4]->text().startsWith("&1 "));
      QVERIFY(actions[n1 - 1]->text().startsWith("&4 "));
      QCOMPARE(actions[n1 - 4]->data().toString(), paths[4]);
      const QFontMetrics metrics(w->File1->font());
      // The shown path, after the "&1 " prefix, must fit in 200 pixels of the menu font.
      QVERIFY(metrics.horizontalAdvance(actions[n1 - 4]->text().mid(3)) <= 200);
    }
    // Written at exit, F0 the most recent.
    {
      QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Arvenor");
      // F0 holds the most recent path and F3 the oldest of the four.
      QCOMPARE(settings.value("MRU Items/F0").toString(), paths[4]);
      QCOMPARE(settings.value("MRU Items/F3").toString(), paths[2]);
    }
    // A file deleted meanwhile is dropped at start-up.
    QFile::remove(paths[3]);
    // This window reads the settings written by the first one, dropping paths[3].
    auto w = Start();
    QCOMPARE(w->MRUFileList().Items(), (QStringList{paths[4], paths[0], paths[2]}));

    // Clicking an item whose file is gone: no archive, a new document, item gone.
    QFile::remove(paths[0]);
    const QList<QAction*> actions = w->File1->actions();
    // Items are paths[4], paths[0], paths[2], so two places above N1 is paths[0].
    QAction* second = actions[actions.indexOf(w->N1) - 2];
    QCOMPARE(second->data().toString(), paths[0]);
    second->trigger();
    CheckNewDocument(*w);
    QCOMPARE(w->MRUFileList().Items(), (QStringList{paths[4], paths[2]}));

    // Clicking an existing item opens it and puts it back on top.
    w->MRUFileListMRUItemClick(paths[2]);
    // paths[2] is r3.gtr, whose title is in upper case.
    QCOMPARE(w->windowTitle(), QString("R3.GTR - Arvenor"));
    QCOMPARE(w->MRUFileList().Items().front(), paths[2]);
  }

  void columnWidthsFollowTheWindow() {
    auto w = Start();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // The model view sets itself up behind the image view that a new document shows.
    QCOMPARE(w->viewStack->currentWidget(), w->PImageViewer);
    // Waits until the model view has set itself up, even though it is hidden.
    QTRY_VERIFY(w->POpenGLViewer->Active());
    w->resize(744, 600);
    QTRY_COMPARE(w->VST->width(), 744);
    // Sizes of the columns kColumnName to kColumnCompression, indexed by c - 1; they sum to 720
    // for a window 744 wide.
    const int widths[] = {252, 144, 108, 108, 108};
    for (int c = kColumnName; c <= kColumnCompression; ++c) QCOMPARE(w->VST->header()->sectionSize(c), widths[c - 1]);
  }

  void hintOfTheControlUnderTheMouse() {
    auto w = Start();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QTest::mouseMove(w->TBFileOpen, w->TBFileOpen->rect().center());
    // Hints are shown with a leading space; a control without a hint leaves only the space.
    QTRY_COMPARE(w->StatusText(), QString(" Open GTR File"));
    QTest::mouseMove(w->VST->viewport(), QPoint(5, 5));
    QTRY_COMPARE(w->StatusText(), QString(" "));
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"

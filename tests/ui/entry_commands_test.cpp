// Import, export and remove, driven through the tool buttons, the list's context menu,
// the Delete key and drag and drop, with scripted dialogs.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "support/archive_builder.h"
#include "support/test_folder.h"
#include "ui/main_window.h"
#include "ui/scripted_dialogs.h"
#include "ui/test_pictures.h"
#include "ui/window_fixtures.h"

using namespace arvenor;
using arvenor::test::BuildArchive;
using arvenor::test::FixtureEntry;
using arvenor::test::ListedNames;
using arvenor::test::ScriptedDialogs;
using arvenor::test::TestPictures;

namespace {

// Returns "<missing>" when the file cannot be opened, so a missing file never equals expected
// content, even empty content.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Names in table order, which can differ from the list's sorted display order.
QStringList TableNames(const TFArvenorMain& w) {
  QStringList names;
  for (const TGTREntry& e : w.Document().Archive().GTREntries) names << e.Name.str().c_str();
  return names;
}

// Sorted by QDir::Name, which is case-sensitive, so upper-case names come before lower-case ones.
QStringList WorkFiles(const TFArvenorMain& w) {
  return QDir(QString::fromStdString(w.Document().WorkFolder())).entryList(QDir::Files, QDir::Name);
}

// Appends the name directly, relying on WorkFolder() ending in a separator.
QString WorkFile(const TFArvenorMain& w, const QString& name) {
  return QString::fromStdString(w.Document().WorkFolder()) + name;
}

// Selects the rows at `positions` (display positions), the first one focused.
void SelectRows(TFArvenorMain& w, const QList<int>& positions) {
  // SelectAndFocus replaces the selection; the other rows are added with Select, so they extend
  // it.
  w.VST->SelectAndFocus(positions.front());
  for (int p : positions.mid(1)) {
    w.VST->selectionModel()->select(w.VST->Model()->index(p, kColumnName),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
}

// Gives -1 when no row shows `name`.
int RowOf(const TFArvenorMain& w, const QString& name) { return ListedNames(w).indexOf(name); }

// Title, enabled states and table invariants of a document that holds `entries` rows.
void CheckTableInvariants(const TFArvenorMain& w) {
  const auto& entries = w.Document().Archive().GTREntries;
  // EntryCount must follow the table's size after every change.
  QCOMPARE(w.Document().Archive().GTRHeader.EntryCount, static_cast<std::int32_t>(entries.size()));
  // Each entry's Index must equal its position, so a removal must renumber the entries after it.
  for (std::size_t i = 0; i < entries.size(); ++i) QCOMPARE(entries[i].Index, static_cast<std::int32_t>(i));
}

// Menu items, save buttons and entry buttons are checked separately because their states can
// differ; import stays enabled in every state.
void CheckControls(const TFArvenorMain& w, bool saveItems, bool saveButtons, bool entryButtons) {
  QCOMPARE(w.SaveGTRFile1->isEnabled(), saveItems);
  QCOMPARE(w.SaveGTRFileAs1->isEnabled(), saveItems);
  QCOMPARE(w.TBFileSave->isEnabled(), saveButtons);
  QCOMPARE(w.TBFileSaveAs->isEnabled(), saveButtons);
  QCOMPARE(w.TBFileExport->isEnabled(), entryButtons);
  QCOMPARE(w.TBFileRemove->isEnabled(), entryButtons);
  QVERIFY(w.TBFileImport->isEnabled());
}

// The files the name filters of a real dialog set up for `request` let through in `folder`.
QStringList FilesShown(const FileDialogRequest& request, bool save, const QString& folder) {
  // Configures a real QFileDialog from `request`, so the name filters are tested as the dialog
  // applies them, not only as request data.
  QFileDialog dialog;
  QtDialogs::Configure(dialog, request, save);
  auto* model = dialog.findChild<QFileSystemModel*>();
  // A marker instead of an empty list makes the comparison fail visibly when the dialog has no
  // file model.
  if (model == nullptr) return {"<no model>"};
  dialog.setDirectory(folder);
  const QModelIndex index = model->index(folder);
  QStringList names;
  (void)QTest::qWaitFor([&] { return model->rowCount(index) > 0; }, 5000);
  for (int i = 0; i < model->rowCount(index); ++i) {
    const QModelIndex item = model->index(i, 0, index);
    // QFileSystemModel disables, rather than hides, the files the name filters reject, so only
    // enabled items count as shown.
    if (model->flags(item) & Qt::ItemIsEnabled) names << item.data().toString();
  }
  names.sort();
  return names;
}

}  // namespace

class EntryCommandsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<ScriptedDialogs> dialogs_;

  QString Path(const QString& name) const { return dir_->filePath(name); }
  // Creates missing parent folders first, so names such as "src/a.dds" work.
  QString Write(const QString& name, const std::string& bytes) {
    QDir().mkpath(QFileInfo(Path(name)).path());
    arvenor::test::WriteFile(Path(name).toStdString(), bytes);
    return Path(name);
  }
  QString WriteArchive(const QString& name, const std::vector<FixtureEntry>& entries) {
    return Write(name, BuildArchive(entries));
  }
  // Table order ZETA.DDS, alpha.tga, Mid.gmt; listed by name: alpha.tga, Mid.gmt, ZETA.DDS.
  QString ArchiveA() {
    return WriteArchive("a.gtr", {{.name = "ZETA.DDS", .content = std::string(100, 'z'), .typeCode = 23},
                                  {.name = "alpha.tga", .content = "tga bytes", .typeCode = 20},
                                  {.name = "Mid.gmt", .content = "gmt bytes", .typeCode = 17}});
  }
  // Table order is E, A, D, B, C, each entry holding its own name as content; the list shows them
  // by name, A to E.
  QString ArchiveOfFive() {
    std::vector<FixtureEntry> entries;
    for (const char* name : {"E.DDS", "A.DDS", "D.TGA", "B.BMP", "C.GMT"}) entries.push_back({.name = name, .content = name});
    return WriteArchive("five.gtr", entries);
  }

  // The window is not shown; tests that need events or focus show it themselves.
  std::unique_ptr<TFArvenorMain> Start(const QStringList& arguments = {}) {
    auto w = std::make_unique<TFArvenorMain>(*dialogs_, nullptr, TestPictures());
    w->FormCreate(arguments);
    return w;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    dialogs_ = std::make_unique<ScriptedDialogs>();
  }
  void cleanup() {
    QCOMPARE(dialogs_->unexpected, 0);
    QVERIFY(dialogs_->AllAnswersUsed());
    // No test here expects an error message.
    QVERIFY(dialogs_->errors.empty());
  }

  // ------------------------------------------------------------------------------------------
  // Import

  void importIntoANewArchive() {
    auto w = Start();
    const QString file = Write("src/a.dds", arvenor::test::MakeDDS("DXT5", 300));
    dialogs_->openAnswers.push_back({file});
    // Clicking the tool button goes through its connection, while other tests call
    // TBFileImportClick directly.
    w->TBFileImport->click();

    const FileDialogRequest& request = dialogs_->openRequests.front();
    QCOMPARE(request.title, QString("Import"));
    QVERIFY(request.multiSelect);
    // The first filter combines every supported type, followed by one filter per type, ending with
    // ANM.
    QCOMPARE(request.filters.size(), 6);
    QCOMPARE(request.filters.front().description, QString("All Supported Filetypes"));
    QCOMPARE(request.filters.front().patterns, (QStringList{"*.DDS", "*.GMT", "*.TGA", "*.BMP", "*.ANM"}));
    QCOMPARE(request.filters.back().description, QString("ANM Files"));

    // The list shows the name upper-cased, the size is the 300 bytes of the DDS, and the work
    // folder keeps the file's own lower-case name.
    QCOMPARE(ListedNames(*w), QStringList{"A.DDS"});
    QCOMPARE(w->VST->Model()->Row(0).UncompressedSize, 300);
    // No row is focused after an import.
    QCOMPARE(w->VST->FocusedPosition(), -1);
    QCOMPARE(WorkFiles(*w), QStringList{"a.dds"});
    // An import into a new document marks it modified yet leaves it untitled.
    QCOMPARE(w->windowTitle(), QString("UNTITLED.GTR* - Arvenor"));
    QVERIFY(w->Document().ArchiveUntitled());
    CheckControls(*w, true, true, true);
    CheckTableInvariants(*w);
  }

  void importReplacesInPlaceAndAppendsInOrder() {
    auto w = Start({ArchiveA()});
    QCOMPARE(ListedNames(*w), (QStringList{"alpha.tga", "Mid.gmt", "ZETA.DDS"}));
    const QString zeta = Write("src/zeta.dds", arvenor::test::MakeDDS("DXT1", 200));
    const QString fresh = Write("src/fresh.tga", "new tga");
    const QString second = Write("src/second.bmp", "new bmp");
    dialogs_->openAnswers.push_back({zeta, fresh, second});
    w->TBFileImportClick();
    // Table order, unsorted; the replaced entry keeps its place.
    QCOMPARE(ListedNames(*w), (QStringList{"ZETA.DDS", "alpha.tga", "Mid.gmt", "FRESH.TGA", "SECOND.BMP"}));
    QCOMPARE(w->Document().Archive().GTREntries[0].UncompressedSize, 200);
    QCOMPARE(w->Document().Archive().GTREntries[0].Offset, -1);
    // Entries read from the archive sit under upper-case names and imported files under their own
    // names; case-sensitive sorting puts the upper-case ones first.
    QCOMPARE(WorkFiles(*w), (QStringList{"ALPHA.TGA", "MID.GMT", "fresh.tga", "second.bmp", "zeta.dds"}));
    QCOMPARE(ReadAll(WorkFile(*w, "zeta.dds")), ReadAll(zeta));
    QCOMPARE(w->windowTitle(), QString("A.GTR* - Arvenor"));
    CheckTableInvariants(*w);

    // The same file again: the row count stays.
    dialogs_->openAnswers.push_back({zeta});
    w->TBFileImportClick();
    QCOMPARE(w->VST->Model()->rowCount(), 5);
  }

  void importOfAFileWithoutExtension() {
    auto w = Start({ArchiveA()});
    dialogs_->openAnswers.push_back({Write("src/README", "no extension")});
    w->TBFileImportClick();
    // A file without an extension is added to neither the table nor the work folder, yet the
    // document is still marked modified.
    QCOMPARE(TableNames(*w), (QStringList{"ZETA.DDS", "alpha.tga", "Mid.gmt"}));
    QCOMPARE(WorkFiles(*w), (QStringList{"ALPHA.TGA", "MID.GMT", "ZETA.DDS"}));
    QCOMPARE(w->windowTitle(), QString("A.GTR* - Arvenor"));
    QVERIFY(w->Document().ArchiveModified());

    // A cancelled dialog changes nothing.
    auto fresh = Start();
    dialogs_->openAnswers.push_back({});
    fresh->TBFileImportClick();
    QCOMPARE(fresh->windowTitle(), QString("UNTITLED.GTR - Arvenor"));
  }

  void importFilterMatchesBothCases() {
    const QString folder = QFileInfo(Write("filter/a.dds", "a")).path();
    Write("filter/B.DDS", "b");
    Write("filter/c.Tga", "c");
    Write("filter/d.txt", "d");
    // The filters match extensions in any case, so a.dds and c.Tga show while d.txt does not.
    // QTRY_COMPARE retries while the model is still filling.
    QTRY_COMPARE(FilesShown(ImportDialogRequest(), false, folder), (QStringList{"B.DDS", "a.dds", "c.Tga"}));
  }

  // ------------------------------------------------------------------------------------------
  // Export

  void singleAndMultipleExport() {
    auto w = Start({WriteArchive("t.gtr", {{.name = "tex.dds", .content = "texture bytes", .typeCode = 23},
                                           {.name = "ZZ.TGA", .content = "tga bytes", .typeCode = 20},
                                           {.name = "noext", .content = "plain", .typeCode = 31}})});
    // The list sorts names without regard to case: noext, tex.dds, ZZ.TGA.
    QCOMPARE(ListedNames(*w), (QStringList{"noext", "tex.dds", "ZZ.TGA"}));
    SelectRows(*w, {RowOf(*w, "tex.dds")});
    const QString target = Path("out/mine.dds");
    QDir().mkpath(Path("out"));
    dialogs_->saveAnswers.push_back(target);
    w->TBFileExport->click();
    const FileDialogRequest single = dialogs_->saveRequests.takeFirst();
    QCOMPARE(single.title, QString());
    // The default extension is the entry's extension in lower case, while the filter pattern and
    // the proposed name are upper-cased.
    QCOMPARE(single.defaultExtension, QString("dds"));
    QCOMPARE(single.filters.size(), 1);
    QCOMPARE(QtDialogs::NameFilter(single.filters.front()), QString("DDS Files (*.DDS)"));
    QCOMPARE(single.fileName, QString("TEX.DDS"));
    QVERIFY(!single.confirmOverwrite);
    QCOMPARE(ReadAll(target), QByteArray("texture bytes"));
    {
      // A real dialog appends the extension to a name typed without one.
      QFileDialog dialog;
      QtDialogs::Configure(dialog, single, true);
      dialog.setDirectory(Path("out"));
      dialog.selectFile("typed");
      QCOMPARE(dialog.selectedFiles().value(0), Path("out/typed.dds"));
    }

    // Multiple export: same-name files in the folder are replaced without a question.
    Write("multi/ZZ.TGA", "older");
    // Selected in the order ZZ.TGA, noext, tex.dds; every selected entry is written, not only the
    // focused one.
    SelectRows(*w, {RowOf(*w, "ZZ.TGA"), RowOf(*w, "noext"), RowOf(*w, "tex.dds")});
    // Only the folder of this answer is used; the dialog itself proposes the name "filename will
    // be ignored".
    dialogs_->saveAnswers.push_back(Path("multi/filename will be ignored"));
    w->TBFileExportClick();
    const FileDialogRequest multiple = dialogs_->saveRequests.takeFirst();
    QCOMPARE(multiple.title, QString("Select a directory for export"));
    QCOMPARE(multiple.fileName, QString("filename will be ignored"));
    QCOMPARE(QtDialogs::NameFilter(multiple.filters.value(0)), QString("DDS Files (*.DDS)"));  // kept
    QCOMPARE(multiple.defaultExtension, QString("dds"));
    // Case-sensitive sorting again puts ZZ.TGA before the lower-case names.
    QCOMPARE(QDir(Path("multi")).entryList(QDir::Files, QDir::Name), (QStringList{"ZZ.TGA", "noext", "tex.dds"}));
    QCOMPARE(ReadAll(Path("multi/ZZ.TGA")), QByteArray("tga bytes"));
    QCOMPARE(ReadAll(Path("multi/noext")), QByteArray("plain"));

    // The next single export shows the default title again; an entry without an
    // extension has an empty default extension.
    SelectRows(*w, {RowOf(*w, "noext")});
    // nullopt cancels the save dialog; the request is still recorded.
    dialogs_->saveAnswers.push_back(std::nullopt);
    w->TBFileExportClick();
    const FileDialogRequest again = dialogs_->saveRequests.takeFirst();
    QCOMPARE(again.title, QString());
    QCOMPARE(again.defaultExtension, QString());
    QCOMPARE(again.fileName, QString("NOEXT"));
    // Export changes nothing in the document.
    QCOMPARE(w->windowTitle(), QString("T.GTR - Arvenor"));

    // Nothing selected: no dialog.
    w->VST->clearSelection();
    w->TBFileExportClick();
    QVERIFY(dialogs_->saveRequests.isEmpty());
  }

  // ------------------------------------------------------------------------------------------
  // Remove

  void removeThreeRowsAtOnce() {
    auto w = Start({ArchiveOfFive()});
    QCOMPARE(ListedNames(*w), (QStringList{"A.DDS", "B.BMP", "C.GMT", "D.TGA", "E.DDS"}));
    // Display positions 0, 2 and 4 are A.DDS, C.GMT and E.DDS.
    SelectRows(*w, {0, 2, 4});
    w->TBFileRemove->click();
    QCOMPARE(ListedNames(*w), (QStringList{"B.BMP", "D.TGA"}));
    // The surviving entries keep their table order, D.TGA before B.BMP.
    QCOMPARE(TableNames(*w), (QStringList{"D.TGA", "B.BMP"}));
    QCOMPARE(WorkFiles(*w), (QStringList{"B.BMP", "D.TGA"}));
    QCOMPARE(w->windowTitle(), QString("FIVE.GTR* - Arvenor"));
    CheckControls(*w, true, true, true);
    CheckTableInvariants(*w);
  }

  void removeTwoRowsInTwoClicks() {
    auto w = Start({ArchiveOfFive()});
    // Table: E, A, D, B, C. First A (position 1), then C (position 4, now 3).
    SelectRows(*w, {RowOf(*w, "A.DDS")});
    w->TBFileRemoveClick();
    // The row of C.GMT is looked up again, because the first removal shifted both its position and
    // its table index.
    SelectRows(*w, {RowOf(*w, "C.GMT")});
    w->TBFileRemoveClick();
    // Only A and C are gone; E, D and B keep their table order.
    QCOMPARE(TableNames(*w), (QStringList{"E.DDS", "D.TGA", "B.BMP"}));
    QCOMPARE(ListedNames(*w), (QStringList{"B.BMP", "D.TGA", "E.DDS"}));
    QCOMPARE(WorkFiles(*w), (QStringList{"B.BMP", "D.TGA", "E.DDS"}));
    CheckTableInvariants(*w);
  }

  void removeAfterASaveResortedTheTable() {
    const QString a = ArchiveA();
    auto w = Start({a});
    // Saving a titled archive asks no question, and the save re-sorts the table by upper-cased
    // name.
    w->SaveGTRFile1Click();
    QCOMPARE(TableNames(*w), (QStringList{"ALPHA.TGA", "MID.GMT", "ZETA.DDS"}));
    // The row Mid.gmt still holds Index 2, now the position of ZETA.DDS.
    SelectRows(*w, {RowOf(*w, "Mid.gmt")});
    QCOMPARE(w->VST->Model()->Row(RowOf(*w, "Mid.gmt")).Index, 2);
    // The entry removed is MID.GMT, not ZETA.DDS at the row's stale Index, as the names below
    // show.
    w->TBFileRemoveClick();
    QCOMPARE(TableNames(*w), (QStringList{"ALPHA.TGA", "ZETA.DDS"}));
    QCOMPARE(ListedNames(*w), (QStringList{"alpha.tga", "ZETA.DDS"}));
    QCOMPARE(WorkFiles(*w), (QStringList{"ALPHA.TGA", "ZETA.DDS"}));
    CheckTableInvariants(*w);
  }

  void removeOneOfTwoEntriesOfTheSameName() {
    auto w = Start({WriteArchive("dup.gtr", {{.name = "A.DDS", .content = "first"},
                                             {.name = "X.TGA", .content = "x"},
                                             {.name = "A.DDS", .content = "the second"}})});
    // Both same-named rows are listed; row 1 holds Index 2, the table's third entry.
    QCOMPARE(ListedNames(*w), (QStringList{"A.DDS", "A.DDS", "X.TGA"}));
    QCOMPARE(w->VST->Model()->Row(1).Index, 2);
    SelectRows(*w, {1});
    w->TBFileRemoveClick();
    QCOMPARE(TableNames(*w), (QStringList{"A.DDS", "X.TGA"}));
    // Size 5 is the length of "first", so the entry removed was the second A.DDS.
    QCOMPARE(w->Document().Archive().GTREntries[0].UncompressedSize, 5);  // the first one stays
    // Row 0 still points at table index 0, the first A.DDS.
    QCOMPARE(w->VST->Model()->Row(0).Index, 0);
    SelectRows(*w, {0});
    w->TBFileRemoveClick();
    QCOMPARE(TableNames(*w), QStringList{"X.TGA"});
    QCOMPARE(ListedNames(*w), QStringList{"X.TGA"});
  }

  void removeEveryEntry() {
    const QString a = ArchiveA();
    auto w = Start({a});
    w->VST->selectAll();
    w->TBFileRemoveClick();
    QCOMPARE(w->VST->Model()->rowCount(), 0);
    QVERIFY(TableNames(*w).isEmpty());
    QVERIFY(WorkFiles(*w).isEmpty());
    // Removing the last entry makes the document untitled and unmodified but keeps its file name.
    QCOMPARE(w->windowTitle(), QString("UNTITLED.GTR - Arvenor"));
    QVERIFY(w->Document().ArchiveUntitled());
    QVERIFY(!w->Document().ArchiveModified());
    QCOMPARE(w->Document().ArchiveFileName(), a);
    CheckControls(*w, false, false, false);
    CheckTableInvariants(*w);
    // The context menu's export and remove items are disabled along with the buttons.
    QVERIFY(!w->Entries().ExportAFile1->isEnabled() && !w->Entries().RemoveAFile1->isEnabled());

    // A later import shows the old file name in its modified title.
    dialogs_->openAnswers.push_back({Write("src/b.tga", "b")});
    w->TBFileImportClick();
    QCOMPARE(w->windowTitle(), QString("A.GTR* - Arvenor"));
  }

  // ------------------------------------------------------------------------------------------
  // Context menu, Delete key, drag and drop

  void contextMenuAndDeleteKey() {
    auto w = Start();
    EntryCommands& commands = w->Entries();
    QStringList texts;
    // Separators are recorded as "-", so the menu's layout shows in one list.
    for (QAction* a : commands.VSTPopupMenu->actions()) texts << (a->isSeparator() ? "-" : a->text());
    // The three commands, then what the editor adds behind a separator.
    QCOMPARE(texts, (QStringList{"Import a File...", "Export a File...", "Remove a File", "-", "Export as PNG..."}));
    // A custom context menu policy makes the list emit a request signal instead of showing a
    // default menu.
    QCOMPARE(w->VST->contextMenuPolicy(), Qt::CustomContextMenu);
    // Each menu item must be enabled exactly when its tool button is.
    const auto checkStates = [&] {
      QCOMPARE(commands.ImportAFile1->isEnabled(), w->TBFileImport->isEnabled());
      QCOMPARE(commands.ExportAFile1->isEnabled(), w->TBFileExport->isEnabled());
      QCOMPARE(commands.RemoveAFile1->isEnabled(), w->TBFileRemove->isEnabled());
    };
    checkStates();
    QVERIFY(!commands.RemoveAFile1->isEnabled());

    // The menu's import item runs the import.
    dialogs_->openAnswers.push_back({Write("src/one.dds", "1"), Write("src/two.dds", "2"), Write("src/six.dds", "6")});
    commands.ImportAFile1->trigger();
    // Imported names are listed in the order they were chosen, not sorted.
    QCOMPARE(ListedNames(*w), (QStringList{"ONE.DDS", "TWO.DDS", "SIX.DDS"}));
    checkStates();
    QVERIFY(commands.RemoveAFile1->isEnabled());

    // Remove through the menu item.
    SelectRows(*w, {0});
    commands.RemoveAFile1->trigger();
    // Row 0 was ONE.DDS.
    QCOMPARE(ListedNames(*w), (QStringList{"TWO.DDS", "SIX.DDS"}));

    // The Delete key in the list.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QApplication::setActiveWindow(w.get());  // there is no window manager to do it
    w->VST->setFocus();
    // Focus arrives through events, so QTRY_VERIFY waits for it.
    QTRY_VERIFY(w->VST->hasFocus());
    SelectRows(*w, {1});
    // Row 1 is SIX.DDS, which the Delete key removes from both the list and the table.
    QTest::keyClick(w->VST, Qt::Key_Delete);
    QCOMPARE(ListedNames(*w), QStringList{"TWO.DDS"});
    QCOMPARE(TableNames(*w), QStringList{"TWO.DDS"});

    // Export through the menu item.
    SelectRows(*w, {0});
    dialogs_->saveAnswers.push_back(Path("two.out"));
    commands.ExportAFile1->trigger();
    QCOMPARE(ReadAll(Path("two.out")), QByteArray("2"));
  }

  void dropOfTwoFiles() {
    auto w = Start({ArchiveA()});
    const QString one = Write("drop/one.tga", "one"), two = Write("drop/Two.bmp", "two");
    QMimeData data;
    // The remote URL in the middle is not a local file and is skipped; only the two local files
    // are imported.
    data.setUrls({QUrl::fromLocalFile(one), QUrl("https://example.org/remote.dds"), QUrl::fromLocalFile(two)});
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QWidget* target = w->VST->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    // Of the offered copy and move actions, the list chooses copy.
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    // QTRY_COMPARE lets the import finish after the drop event returns. Dropped files go after the
    // existing entries, in drop order.
    QTRY_COMPARE(ListedNames(*w), (QStringList{"ZETA.DDS", "alpha.tga", "Mid.gmt", "ONE.TGA", "TWO.BMP"}));
    QCOMPARE(w->windowTitle(), QString("A.GTR* - Arvenor"));
    // The work folder keeps the dropped files' own letter case.
    QVERIFY(WorkFiles(*w).contains("one.tga") && WorkFiles(*w).contains("Two.bmp"));
    CheckControls(*w, true, true, true);

    // Data without local files is refused.
    QMimeData text;
    text.setText("not files");
    QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &refused);
    // A drag with text but no URLs is refused at the enter event.
    QVERIFY(!refused.isAccepted());
  }

  void dragOutGivesCopiesOfTheFiles() {
    auto w = Start({ArchiveA()});
    SelectRows(*w, {RowOf(*w, "ZETA.DDS"), RowOf(*w, "alpha.tga")});
    // DragOutData is a callable member; it must be set before it is called.
    QVERIFY(w->VST->DragOutData);
    // The caller owns the returned mime data.
    std::unique_ptr<QMimeData> data(w->VST->DragOutData());
    QVERIFY(data != nullptr);
    QVERIFY(data->hasFormat("text/uri-list"));
    const QList<QUrl> urls = data->urls();
    QCOMPARE(urls.size(), 2);
    QStringList names;
    for (const QUrl& url : urls) {
      QVERIFY(url.isLocalFile());
      const QFileInfo info(url.toLocalFile());
      names << info.fileName();
      QVERIFY(!info.isSymLink());
      // Each URL is a real copy outside the work folder, not a link to a work file.
      QVERIFY(!info.absoluteFilePath().startsWith(QString::fromStdString(w->Document().WorkFolder())));
      // The folder holding the copies grants no read permission to group or others.
      QCOMPARE(QFileInfo(info.path()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }
    // URLs follow the list's top-to-bottom order, not the selection order, which started with
    // ZETA.DDS.
    QCOMPARE(names, (QStringList{"alpha.tga", "ZETA.DDS"}));  // top to bottom
    // The copies outlive the work folder's files.
    w->NewGTRFile1Click();
    QVERIFY(WorkFiles(*w).isEmpty());
    QCOMPARE(ReadAll(urls[0].toLocalFile()), QByteArray("tga bytes"));
    QCOMPARE(ReadAll(urls[1].toLocalFile()), QByteArray(100, 'z'));
    // Nothing selected: no drag.
    QCOMPARE(w->VST->DragOutData(), nullptr);
  }
};

QTEST_MAIN(EntryCommandsTest)
#include "entry_commands_test.moc"

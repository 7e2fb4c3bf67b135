// "GTR2Files ..." and "Files2GTR ..." driven through the window's menu items with
// scripted dialogs: the files they write, the status text while they run, and the
// edited archive, which stays exactly as it was.
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "archive/gtr_table.h"
#include "support/archive_builder.h"
#include "support/test_folder.h"
#include "ui/main_window.h"
#include "ui/scripted_dialogs.h"
#include "ui/test_pictures.h"
#include "ui/window_fixtures.h"

using namespace arvenor;
using arvenor::test::BuildArchive;
using arvenor::test::FixtureEntry;
using arvenor::test::ScriptedDialogs;
using arvenor::test::TestPictures;
using arvenor::test::DocumentSnapshot;
using arvenor::test::FilesIn;
using arvenor::test::ListedNames;
using arvenor::test::ReadAll;

namespace {

// The entry names of the archive at `path`, in table order. A read failure gives the single name
// "<unreadable>", so it never compares equal to an expected list, not even an empty one.
QStringList ArchiveNames(const QString& path) {
  ArchiveTable table;
  arvenor::test::RecordingMessages messages;
  if (!ReadArchiveTable(table, path.toStdString(), messages)) return {"<unreadable>"};
  QStringList names;
  for (const TGTREntry& e : table.GTREntries) names << e.Name.str().c_str();
  return names;
}

}  // namespace

class BulkCommandsTest : public QObject {
  Q_OBJECT

 private:
  // Replaced in init() before each test, so every test gets an empty temporary folder and fresh
  // answer queues; cleanup() checks the queues before the next init.
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<ScriptedDialogs> dialogs_;

  QString Path(const QString& name) const { return dir_->filePath(name); }
  // Creates the folder, with any missing parents, and returns its path without a trailing
  // separator.
  QString Folder(const QString& name) const {
    QDir().mkpath(Path(name));
    return Path(name);
  }
  QString WriteArchive(const QString& name, const std::vector<FixtureEntry>& entries) {
    arvenor::test::WriteFile(Path(name).toStdString(), BuildArchive(entries));
    return Path(name);
  }
  // The archive being edited.
  QString Edited() {
    // Table order is ZETA.DDS, then alpha.tga; the save check in the first test expects the
    // lower-case name back as ALPHA.TGA.
    return WriteArchive("edited.gtr", {{.name = "ZETA.DDS", .content = std::string(100, 'z'), .typeCode = 23},
                                       {.name = "alpha.tga", .content = "tga bytes", .typeCode = 20}});
  }
  // The archive converted in bulk: three entries of other names.
  QString Converted() {
    // Its names share none with Edited()'s, so any mix-up of the two archives shows in every name
    // check.
    return WriteArchive("data.gtr", {{.name = "ONE.BMP", .content = "first file"},
                                     {.name = "TWO.GMT", .content = std::string(300, 't')},
                                     {.name = "THREE.DDS", .content = "third"}});
  }

  // The window with the edited archive open and a change in its work folder.
  std::unique_ptr<TFArvenorMain> StartEditing() {
    auto w = std::make_unique<TFArvenorMain>(*dialogs_, nullptr, TestPictures());
    w->FormCreate({Edited()});
    w->show();
    // A file added straight to the work folder, plus the modified flag, give the document state
    // that the bulk commands must leave as it is; the later save shows EXTRA.TXT was kept.
    arvenor::test::WriteFile(w->Document().WorkFolder() + "EXTRA.TXT", "added");
    w->Document().MarkModified();
    return w;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    dialogs_ = std::make_unique<ScriptedDialogs>();
  }
  // Every test must use up each scripted answer and must not open a dialog that was not scripted.
  void cleanup() {
    QCOMPARE(dialogs_->unexpected, 0);
    QVERIFY(dialogs_->AllAnswersUsed());
  }

  // The whole run must leave the edited document's snapshot unchanged and the window enabled
  // again.
  void gtr2FilesUnpacksIntoTheFolderAndLeavesTheDocument() {
    auto w = StartEditing();
    const DocumentSnapshot before = DocumentSnapshot::Of(*w);
    const QString archive = Converted();
    const QString target = Folder("out");
    // GTR2Files asks for the archive first and the folder second; each dialog takes its answer
    // from its own queue.
    dialogs_->openAnswers.push_back({archive});
    dialogs_->folderAnswers.push_back(target);
    QStringList seen;  // the window as each progress step shows it
    // Only positive values are recorded, because the bar is reset to 0 when the command ends.
    connect(w->ProgressBar, &QProgressBar::valueChanged, this, [&](int value) {
      if (value > 0) seen << QString("%1 enabled=%2 %3").arg(value).arg(w->isEnabled()).arg(w->StatusText());
    });

    w->GTR2Files1->trigger();

    // One step per entry of DATA.GTR, with the window disabled at each step and the archive's name
    // upper-cased in the status.
    QCOMPARE(seen, (QStringList{"1 enabled=0 Processing DATA.GTR...", "2 enabled=0 Processing DATA.GTR...",
                                "3 enabled=0 Processing DATA.GTR..."}));
    QCOMPARE(FilesIn(target), (QStringList{"ONE.BMP", "THREE.DDS", "TWO.GMT"}));
    QCOMPARE(ReadAll(target + "/TWO.GMT"), QByteArray(300, 't'));
    QCOMPARE(w->StatusText(), QString());
    QCOMPARE(w->ProgressBar->value(), 0);
    QVERIFY(w->isEnabled());
    QVERIFY(DocumentSnapshot::Of(*w) == before);
    QVERIFY(dialogs_->errors.empty() && dialogs_->infos.empty());
    // The archive dialog is the open dialog of archives, where a new name may be typed.
    QCOMPARE(dialogs_->openRequests.size(), 1);
    QCOMPARE(dialogs_->openRequests[0].filters[0].patterns, QStringList{"*.GTR"});
    QVERIFY(!dialogs_->openRequests[0].mustExist);
    QCOMPARE(dialogs_->folderTitles.size(), 1);

    // The commands after it act on the edited archive's own entries.
    QVERIFY(DeleteEntry(w->Document().Archive(), 0));
    QCOMPARE(w->Document().Archive().GTREntries.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(w->Document().Archive().GTREntries[0].Name.str()), QString("alpha.tga"));
    const QString saved = Path("saved.gtr");
    dialogs_->saveAnswers.push_back(saved);
    w->SaveGTRFileAs1Click();
    // The saved names are the work folder's: ZETA.DDS is still there because DeleteEntry changed
    // only the table, and EXTRA.TXT comes from StartEditing.
    QCOMPARE(ArchiveNames(saved), (QStringList{"ALPHA.TGA", "EXTRA.TXT", "ZETA.DDS"}));
  }

  // ONE.BMP is overwritten with the archive's bytes, while KEEP.TXT, which the archive lacks,
  // stays as it was.
  void gtr2FilesReplacesFilesOfTheSameNamesAndKeepsOthers() {
    auto w = StartEditing();
    const QString target = Folder("out");
    arvenor::test::WriteFile((target + "/ONE.BMP").toStdString(), "old one");
    arvenor::test::WriteFile((target + "/KEEP.TXT").toStdString(), "kept");
    dialogs_->openAnswers.push_back({Converted()});
    dialogs_->folderAnswers.push_back(target);
    w->GTR2Files1->trigger();
    QCOMPARE(FilesIn(target), (QStringList{"KEEP.TXT", "ONE.BMP", "THREE.DDS", "TWO.GMT"}));
    QCOMPARE(ReadAll(target + "/ONE.BMP"), QByteArray("first file"));
    QCOMPARE(ReadAll(target + "/KEEP.TXT"), QByteArray("kept"));
  }

  // The worker's one error is the only message, and nothing is written into the target folder.
  void gtr2FilesOfAFileThatIsNoArchiveShowsTheWorkersMessageOnly() {
    auto w = StartEditing();
    const DocumentSnapshot before = DocumentSnapshot::Of(*w);
    arvenor::test::WriteFile(Path("text.gtr").toStdString(), "This is just some text, long enough for a header.");
    dialogs_->openAnswers.push_back({Path("text.gtr")});
    dialogs_->folderAnswers.push_back(Folder("out"));
    w->GTR2Files1->trigger();
    QCOMPARE(dialogs_->errors, std::vector<std::string>{"This is not a valid GMOTOR 1.00 Arvenor file."});
    QVERIFY(dialogs_->infos.empty());
    QVERIFY(FilesIn(Path("out")).isEmpty());
    QCOMPARE(w->StatusText(), QString());
    QVERIFY(w->isEnabled());
    QVERIFY(DocumentSnapshot::Of(*w) == before);
  }

  // Files2GTR asks for the folder first and the archive second, and it overwrites DATA.GTR without
  // asking.
  void files2GtrReplacesAnExistingArchiveWithoutAQuestion() {
    auto w = StartEditing();
    const DocumentSnapshot before = DocumentSnapshot::Of(*w);
    const QString source = Folder("in");
    arvenor::test::WriteFile((source + "/b.dds").toStdString(), std::string(64, 'b'));
    arvenor::test::WriteFile((source + "/A.TGA").toStdString(), "a picture");
    const QString archive = Converted();  // an archive is already there
    dialogs_->folderAnswers.push_back(source);
    dialogs_->openAnswers.push_back({archive});
    QStringList statuses;
    connect(w->ProgressBar, &QProgressBar::valueChanged, this, [&](int value) {
      if (value > 0) statuses << w->StatusText();
    });

    w->Files2GTR1->trigger();

    // The lower-case b.dds is stored as B.DDS.
    QCOMPARE(ArchiveNames(archive), (QStringList{"A.TGA", "B.DDS"}));
    QVERIFY(!statuses.isEmpty());
    // Unlike GTR2Files, the status shown during each step never reads "Processing ...".
    for (const QString& status : statuses) QVERIFY2(!status.startsWith("Processing"), qPrintable(status));
    QVERIFY(dialogs_->questions.isEmpty());
    QVERIFY(dialogs_->errors.empty() && dialogs_->infos.empty());
    QVERIFY(DocumentSnapshot::Of(*w) == before);
    // Unpacked again, the new archive gives the folder's files back.
    dialogs_->openAnswers.push_back({archive});
    dialogs_->folderAnswers.push_back(Folder("back"));
    w->GTR2Files1->trigger();
    QCOMPARE(ReadAll(Path("back/B.DDS")), QByteArray(64, 'b'));
    QCOMPARE(ReadAll(Path("back/A.TGA")), QByteArray("a picture"));
  }

  // With no files in the folder, no archive is created, not even an empty one, and no message
  // appears.
  void files2GtrOfAnEmptyFolderWritesAndShowsNothing() {
    auto w = StartEditing();
    const DocumentSnapshot before = DocumentSnapshot::Of(*w);
    dialogs_->folderAnswers.push_back(Folder("empty"));
    dialogs_->openAnswers.push_back({Path("new.gtr")});
    w->Files2GTR1->trigger();
    QVERIFY(!QFile::exists(Path("new.gtr")));
    QVERIFY(dialogs_->errors.empty() && dialogs_->infos.empty() && dialogs_->questions.isEmpty());
    QCOMPARE(w->StatusText(), QString());
    QVERIFY(w->isEnabled());
    QVERIFY(DocumentSnapshot::Of(*w) == before);
  }

  // Each row cancels either the first or the second dialog of one command. The two counts say how
  // many folder and archive dialogs should have been opened.
  void cancellingADialogEndsTheCommand_data() {
    QTest::addColumn<bool>("gtr2Files");
    QTest::addColumn<bool>("cancelFirst");  // else the second dialog is cancelled
    QTest::addColumn<int>("folderDialogs");
    QTest::addColumn<int>("archiveDialogs");
    QTest::newRow("GTR2Files, archive dialog") << true << true << 0 << 1;
    QTest::newRow("GTR2Files, folder dialog") << true << false << 1 << 1;
    QTest::newRow("Files2GTR, folder dialog") << false << true << 1 << 0;
    QTest::newRow("Files2GTR, archive dialog") << false << false << 1 << 1;
  }
  void cancellingADialogEndsTheCommand() {
    QFETCH(bool, gtr2Files);
    QFETCH(bool, cancelFirst);
    QFETCH(int, folderDialogs);
    QFETCH(int, archiveDialogs);
    auto w = StartEditing();
    const DocumentSnapshot before = DocumentSnapshot::Of(*w);
    const QString archive = Converted();
    const QString folder = Folder("in");
    arvenor::test::WriteFile((folder + "/X.DDS").toStdString(), "x");
    if (gtr2Files) {
      dialogs_->openAnswers.push_back(cancelFirst ? QStringList{} : QStringList{archive});
      // A nullopt folder answer and an empty file list each stand for a cancelled dialog.
      if (!cancelFirst) dialogs_->folderAnswers.push_back(std::nullopt);
      w->GTR2Files1->trigger();
    } else {
      dialogs_->folderAnswers.push_back(cancelFirst ? std::nullopt : std::optional<QString>(folder));
      if (!cancelFirst) dialogs_->openAnswers.push_back(QStringList{});
      w->Files2GTR1->trigger();
    }
    // Cancelling the first dialog must stop the command before the second one is opened.
    QCOMPARE(dialogs_->folderTitles.size(), folderDialogs);
    QCOMPARE(dialogs_->openRequests.size(), archiveDialogs);
    // A cancelled command changes neither the source folder nor the existing archive.
    QCOMPARE(FilesIn(folder), QStringList{"X.DDS"});
    QCOMPARE(ArchiveNames(archive), (QStringList{"ONE.BMP", "TWO.GMT", "THREE.DDS"}));
    QCOMPARE(w->StatusText(), QString());
    QVERIFY(dialogs_->errors.empty());
    QVERIFY(DocumentSnapshot::Of(*w) == before);
  }
};

QTEST_MAIN(BulkCommandsTest)
#include "bulk_commands_test.moc"

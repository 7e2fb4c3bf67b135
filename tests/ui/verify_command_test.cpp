// "Verify GTR File ..." driven through the Options menu with scripted dialogs: the
// message of an intact and of a damaged archive, the progress while it runs, and the
// archive being edited, which stays exactly as it was.
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "support/archive_builder.h"
#include "ui/main_window.h"
#include "ui/scripted_dialogs.h"
#include "ui/test_pictures.h"
#include "ui/window_fixtures.h"

using namespace arvenor;
using arvenor::test::BuildArchive;
using arvenor::test::DocumentSnapshot;
using arvenor::test::FixtureEntry;
using arvenor::test::ScriptedDialogs;
using arvenor::test::TestPictures;

class VerifyCommandTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<ScriptedDialogs> dialogs_;

  QString WriteArchive(const QString& name, const std::vector<FixtureEntry>& entries) {
    arvenor::test::WriteFile(dir_->filePath(name).toStdString(), BuildArchive(entries));
    return dir_->filePath(name);
  }
  // The window editing an archive of its own, with a change not yet saved.
  std::unique_ptr<TFArvenorMain> StartEditing() {
    auto w = std::make_unique<TFArvenorMain>(*dialogs_, nullptr, TestPictures());
    w->FormCreate({WriteArchive("edited.gtr", {{.name = "ZETA.DDS", .content = std::string(100, 'z')},
                                               {.name = "alpha.tga", .content = "tga bytes"}})});
    w->show();
    arvenor::test::WriteFile(w->Document().WorkFolder() + "EXTRA.TXT", "added");
    w->Document().MarkModified();
    return w;
  }
  struct Run {
    QStringList seen;  // the window as each progress step shows it
    DocumentSnapshot before, after;
    QStringList recentBefore, recentAfter;
  };
  // Verifies the archive at `path` through the menu item.
  Run Verify(TFArvenorMain& w, const QString& path) {
    Run run;
    run.before = DocumentSnapshot::Of(w);
    run.recentBefore = w.MRUFileList().Items();
    dialogs_->openAnswers.push_back({path});
    const auto connection = connect(w.ProgressBar, &QProgressBar::valueChanged, this, [&](int value) {
      if (value > 0) {
        run.seen << QString("%1/%2 enabled=%3 %4")
                        .arg(value)
                        .arg(w.ProgressBar->maximum())
                        .arg(w.isEnabled())
                        .arg(w.StatusText());
      }
    });
    w.VerifyGTRFile1->trigger();
    disconnect(connection);
    run.after = DocumentSnapshot::Of(w);
    run.recentAfter = w.MRUFileList().Items();
    return run;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    dialogs_ = std::make_unique<ScriptedDialogs>();
  }
  void cleanup() {
    QCOMPARE(dialogs_->unexpected, 0);
    QVERIFY(dialogs_->AllAnswersUsed());
  }

  void anIntactArchive() {
    auto w = StartEditing();
    // At the end of the Options menu, behind a separator; the items before it unchanged.
    QStringList items;
    for (QAction* a : w->Options1->actions()) items << (a->isSeparator() ? "-" : a->text());
    QCOMPARE(items, (QStringList{"GTR2Files ...", "Files2GTR ...", "-", "Register .GTR to Arvenor", "-",
                                 "Verify GTR File ..."}));

    const Run run = Verify(*w, WriteArchive("good.gtr", {{.name = "ONE.BMP", .content = "first"},
                                                         {.name = "TWO.GMT", .content = std::string(300, 't')},
                                                         {.name = "THREE.DDS", .content = "third"}}));

    QCOMPARE(dialogs_->infos, std::vector<std::string>{"All 3 entries of GOOD.GTR are intact."});
    QVERIFY(dialogs_->errors.empty());
    QCOMPARE(run.seen, (QStringList{"1/3 enabled=0 Verifying GOOD.GTR...", "2/3 enabled=0 Verifying GOOD.GTR...",
                                    "3/3 enabled=0 Verifying GOOD.GTR..."}));
    // The archives' open dialog.
    QCOMPARE(dialogs_->openRequests.size(), 1);
    QCOMPARE(dialogs_->openRequests[0].filters[0].patterns, QStringList{"*.GTR"});
    QCOMPARE(dialogs_->openRequests[0].defaultExtension, QString("gtr"));
    QVERIFY(run.after == run.before);
    QCOMPARE(run.recentAfter, run.recentBefore);
    QCOMPARE(w->ProgressBar->value(), 0);
    QCOMPARE(w->StatusText(), QString());
    QVERIFY(w->isEnabled());
  }

  void aDamagedArchiveEntryByEntry() {
    auto w = StartEditing();
    const Run run = Verify(*w, WriteArchive("bad.gtr", {
        {.name = "OK.TGA", .content = "fine"},
        {.name = "CORRUPT", .storage = FixtureEntry::Storage::Raw, .raw = "garbage", .uncompressedSize = 9},
        {.name = "LENGTH", .content = "twelve bytes", .uncompressedSize = 30},
        {.name = "PAST", .content = "x", .offset = 100000},
    }));
    QCOMPARE(dialogs_->errors, std::vector<std::string>{"BAD.GTR has 3 problems:\n\n"
                                                        "Entry 1 \"CORRUPT\": data error\n"
                                                        "Entry 2 \"LENGTH\": inflates to 12 bytes, the table says 30\n"
                                                        "Entry 3 \"PAST\": its data run past the end of the file"});
    QVERIFY(dialogs_->infos.empty());
    QCOMPARE(run.seen.size(), 4);
    QVERIFY(run.after == run.before);
    QVERIFY(w->isEnabled());

    // A long list is cut short so that the box fits on the screen.
    VerifyReport many{.tableRead = true, .entryCount = 50};
    for (int i = 0; i < 45; ++i) many.problems.push_back("Entry " + std::to_string(i));
    const std::string text = VerifyCommand::ResultText("/x/many.gtr", many);
    QVERIFY(text.rfind("MANY.GTR has 45 problems:\n\nEntry 0\n", 0) == 0);
    QVERIFY(text.find("\nEntry 39\n... and 5 more.") != std::string::npos);
  }

  void aFileThatIsNoArchiveOrACancelledDialog() {
    auto w = StartEditing();
    arvenor::test::WriteFile(dir_->filePath("text.gtr").toStdString(), "This is just some text, long enough for a header.");
    const Run run = Verify(*w, dir_->filePath("text.gtr"));
    // The message of opening such a file, and no result.
    QCOMPARE(dialogs_->errors, std::vector<std::string>{"This is not a valid GMOTOR 1.00 Arvenor file."});
    QVERIFY(dialogs_->infos.empty());
    QVERIFY(run.after == run.before);

    dialogs_->errors.clear();
    dialogs_->openAnswers.push_back({});
    w->VerifyGTRFile1->trigger();
    QVERIFY(dialogs_->errors.empty() && dialogs_->infos.empty());

    // An archive without entries: intact, and the bar not left showing itself busy.
    Verify(*w, WriteArchive("empty.gtr", {}));
    QCOMPARE(dialogs_->infos, std::vector<std::string>{"All 0 entries of EMPTY.GTR are intact."});
    QVERIFY(w->ProgressBar->maximum() > w->ProgressBar->minimum());
  }
};

QTEST_MAIN(VerifyCommandTest)
#include "verify_command_test.moc"

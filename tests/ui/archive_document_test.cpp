// The document's states and titles through its transitions, and the document
// commands driven against a document, an entry list and scripted dialogs, with no
// main window.
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "support/archive_builder.h"
#include "ui/archive_document.h"
#include "ui/document_commands.h"
#include "ui/scripted_dialogs.h"

using namespace arvenor;
using arvenor::test::BuildArchive;
using arvenor::test::ScriptedDialogs;

namespace {

TGTREntry Entry(const char* name, int index) {
  TGTREntry e;
  e.Name = name;
  e.Index = index;
  return e;
}

void SetEntries(ArchiveDocument& document, std::initializer_list<const char*> names) {
  ArchiveTable& table = document.Archive();
  table.GTREntries.clear();
  for (const char* name : names) table.GTREntries.push_back(Entry(name, static_cast<int>(table.GTREntries.size())));
  table.GTRHeader.EntryCount = static_cast<std::int32_t>(table.GTREntries.size());
}

struct State {
  QString title;
  bool modified;
  bool untitled;
  DocumentControls controls;
};

void Check(const ArchiveDocument& d, const State& expected) {
  QCOMPARE(d.Title(), expected.title);
  QCOMPARE(d.ArchiveModified(), expected.modified);
  QCOMPARE(d.ArchiveUntitled(), expected.untitled);
  QVERIFY(d.Controls() == expected.controls);
}

}  // namespace

class ArchiveDocumentTest : public QObject {
  Q_OBJECT

 private slots:
  void transitions() {
    ArchiveDocument d;
    QSignalSpy changed(&d, &ArchiveDocument::Changed);
    constexpr DocumentControls none{}, all{true, true, true};

    d.Reset();
    Check(d, {"UNTITLED.GTR - Arvenor", false, true, none});
    QCOMPARE(d.ArchiveFileName(), QString("UNTITLED.GTR"));

    d.Opened("/data/Cars/track.gtr");
    Check(d, {"TRACK.GTR - Arvenor", false, false, all});

    d.MarkModified();
    Check(d, {"TRACK.GTR* - Arvenor", true, false, all});

    // A name chosen for a save shows only with the next change.
    d.SetArchiveFileName("/data/other.gtr");
    QCOMPARE(d.Title(), QString("OTHER.GTR* - Arvenor"));
    const int before = static_cast<int>(changed.count());
    d.SetArchiveFileName("/data/other.gtr");
    QCOMPARE(changed.count(), before);

    d.Saved("/data/other.gtr");
    Check(d, {"OTHER.GTR - Arvenor", false, false, all});

    // Removing some entries, then the last: untitled again, the name kept.
    SetEntries(d, {"A.DDS"});
    d.EntriesRemoved();
    Check(d, {"OTHER.GTR* - Arvenor", true, false, all});
    SetEntries(d, {});
    d.EntriesRemoved();
    Check(d, {"UNTITLED.GTR - Arvenor", false, true, none});
    QCOMPARE(d.ArchiveFileName(), QString("/data/other.gtr"));

    // An import into it: modified under the old name, still untitled; the entry
    // buttons only while entries are there.
    d.EntriesImported();
    Check(d, {"OTHER.GTR* - Arvenor", true, true, DocumentControls{true, true, false}});
    SetEntries(d, {"B.TGA"});
    d.EntriesImported();
    Check(d, {"OTHER.GTR* - Arvenor", true, true, all});

    // New empties the table but keeps the header's other fields.
    d.Archive().GTRHeader.DataSize = 77;
    d.Reset();
    Check(d, {"UNTITLED.GTR - Arvenor", false, true, none});
    QVERIFY(d.Archive().GTREntries.empty());
    QCOMPARE(d.Archive().GTRHeader.EntryCount, 0);
    QCOMPARE(d.Archive().GTRHeader.DataSize, 77);
    QCOMPARE(changed.count(), 9);
  }

  void commandsWithoutAWindow() {
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    ArchiveDocument document;
    QWidget window;
    QProgressBar bar;
    TEntryList list;
    QStringList statuses;
    int resets = 0, shown = 0;
    WorkerRunner runner(&window, &bar, dialogs);
    DocumentCommands commands(document, dialogs, runner,
                              DocumentSurface{&list, [&](const QString& s) { statuses << s; }, [&] { ++resets; },
                                              [&] { ++shown; }});
    commands.Start({});
    QVERIFY(!document.WorkFolder().empty());
    QCOMPARE(document.Title(), QString("UNTITLED.GTR - Arvenor"));
    QCOMPARE(resets, 1);

    // Open: the table, the rows (sorted by name, each holding its table index) and the title.
    const QString a = dir.filePath("a.gtr");
    arvenor::test::WriteFile(a.toStdString(), BuildArchive({{.name = "ZED.DDS", .content = "z"},
                                                            {.name = "ALPHA.TGA", .content = "a"}}));
    dialogs.openAnswers.push_back({a});
    statuses.clear();
    commands.OpenGTRFile1Click();
    QCOMPARE(document.Title(), QString("A.GTR - Arvenor"));
    QCOMPARE(document.Archive().GTREntries.size(), std::size_t{2});
    QCOMPARE(list.Model()->rowCount(), 2);
    QCOMPARE(list.Model()->Row(0).Name.str(), std::string("ALPHA.TGA"));
    QCOMPARE(list.Model()->Row(0).Index, 1);
    QCOMPARE(shown, 1);
    QCOMPARE(statuses, (QStringList{kCleaningUpText, "", "Loading A.GTR...", ""}));
    QCOMPARE(commands.MRUFileList().Items(), QStringList{a});

    // Modified, then a failed open after saving: the save happened, the open fell
    // back to a new document and said why.
    document.MarkModified();
    const QString bad = dir.filePath("bad.gtr");
    arvenor::test::WriteFile(bad.toStdString(), "This is just some text, long enough for a header.");
    dialogs.answers.push_back(TModalResult::Yes);
    dialogs.openAnswers.push_back({bad});
    commands.OpenGTRFile1Click();
    QCOMPARE(dialogs.errors, std::vector<std::string>{"This is not a valid GMOTOR 1.00 Arvenor file."});
    QCOMPARE(document.Title(), QString("UNTITLED.GTR - Arvenor"));
    QVERIFY(document.Controls() == DocumentControls{});
    QCOMPARE(list.Model()->rowCount(), 0);
    QCOMPARE(resets, 2);
    QVERIFY(window.isEnabled());

    commands.Finish();
    QCOMPARE(dialogs.unexpected, 0);
  }
};

QTEST_MAIN(ArchiveDocumentTest)
#include "archive_document_test.moc"

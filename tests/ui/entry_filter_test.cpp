// The filter box: what it matches, how the list, the status bar and the commands
// behave while it hides rows, and that it never changes the archive.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "archive/entry_types.h"
#include "archive/gtr_table.h"
#include "support/archive_builder.h"
#include "support/test_folder.h"
#include "ui/main_window.h"
#include "ui/scripted_dialogs.h"
#include "ui/test_pictures.h"
#include "ui/window_fixtures.h"

using namespace arvenor;
using arvenor::test::BuildArchive;
using arvenor::test::FilesIn;
using arvenor::test::FixtureEntry;
using arvenor::test::ListedNames;
using arvenor::test::ScriptedDialogs;
using arvenor::test::TestPictures;

namespace {

// Collects the names in the archive table's stored order, not the list's display order. This lets
// a test show that the archive itself changed, independently of sorting or filtering.
QStringList TableNames(const ArchiveTable& table) {
  QStringList names;
  for (const TGTREntry& e : table.GTREntries) names << e.Name.str().c_str();
  return names;
}

// Maps each selected display position back to its model row's name, in the order SelectedPositions
// returns them. Hidden rows cannot appear, because positions count only the rows shown.
QStringList SelectedNames(const TFArvenorMain& w) {
  QStringList names;
  for (const int p : w.VST->SelectedPositions()) names << w.VST->Model()->Row(p).Name.str().c_str();
  return names;
}

// Clears any earlier selection, then selects the listed rows by name. The first name goes through
// SelectAndFocus, so it also becomes the focused row, and each later name is added as a whole row.
// A name that is not listed fails the check, and Select returns without selecting the rest.
void Select(TFArvenorMain& w, const QStringList& names) {
  w.VST->selectionModel()->clearSelection();
  for (const QString& name : names) {
    // The index comes from the names as displayed, so it is a display position, and the model
    // index built from it addresses the row currently shown there.
    const int row = ListedNames(w).indexOf(name);
    QVERIFY(row >= 0);
    if (name == names.front()) {
      w.VST->SelectAndFocus(row);
    } else {
      w.VST->selectionModel()->select(w.VST->Model()->index(row, kColumnName),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
}

// Value-initialises the entry so every other field is zero. Only the name and type code are set,
// which is all the filter tests feed to EntryMatchesFilter.
TGTREntry Row(const char* name, std::int32_t typeCode) {
  TGTREntry row{};
  row.Name = name;
  row.TypeCode = typeCode;
  return row;
}

}  // namespace

// Each test gets a fresh temporary folder and scripted dialogs from init. cleanup then fails the
// test if any dialog was raised without a queued answer, or if any error was reported.
class EntryFilterTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<ScriptedDialogs> dialogs_;

  // Every file a test writes lands in the per-test temporary folder, so nothing carries over
  // between tests.
  QString Path(const QString& name) const { return dir_->filePath(name); }
  // Listed by name: BODY.DDS, body_normal.dds, MODEL.GMT, SKY.TGA, wheel.dds
  QString Archive() {
    // The stored order is SKY, BODY, wheel, MODEL, body_normal, with mixed case. TableNames
    // comparisons later rely on this stored order, while the list shows the sorted order noted
    // above.
    const QString path = Path("cars.gtr");
    arvenor::test::WriteFile(path.toStdString(),
                             BuildArchive({{.name = "SKY.TGA", .content = "sky", .typeCode = kTypeTGA},
                                           {.name = "BODY.DDS", .content = arvenor::test::MakeDDS("DXT5")},
                                           {.name = "wheel.dds", .content = arvenor::test::MakeDDS("DXT1")},
                                           {.name = "MODEL.GMT", .content = "gmt", .typeCode = kTypeGMT},
                                           {.name = "body_normal.dds", .content = arvenor::test::MakeDDS("DXT1")}}));
    return path;
  }
  // The window is shown before FormCreate, and the arguments reach it as a command line would, so
  // passing the archive path opens it at start.
  std::unique_ptr<TFArvenorMain> Start(const QStringList& arguments) {
    auto w = std::make_unique<TFArvenorMain>(*dialogs_, nullptr, TestPictures());
    w->show();
    w->FormCreate(arguments);
    return w;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    dialogs_ = std::make_unique<ScriptedDialogs>();
  }
  void cleanup() {
    // A dialog with no scripted answer counts as unexpected. This check makes every test queue
    // exactly the answers its commands need.
    QCOMPARE(dialogs_->unexpected, 0);
    QVERIFY(dialogs_->errors.empty());
  }

  // Each row gives a filter text, an entry name, its type code and whether the entry should stay
  // listed.
  void matching_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("typeCode");
    QTest::addColumn<bool>("shown");
    // The two codes differ only in the bit added to kTypeDDS, so the type-word rows show that the
    // filter reads the type code rather than the name "A.DDS".
    const int dxt5 = kTypeDDS + kTypeDXT5Bit, dxt1 = kTypeDDS + kTypeDXT1Bit;
    QTest::newRow("empty shows all") << "" << "A.DDS" << dxt1 << true;
    QTest::newRow("blanks only show all") << "   " << "A.DDS" << dxt1 << true;
    QTest::newRow("substring, any case") << "ODY" << "body.dds" << dxt1 << true;
    QTest::newRow("substring missing") << "wheel" << "body.dds" << dxt1 << false;
    QTest::newRow("blanks around are dropped") << " body " << "BODY.DDS" << dxt1 << true;
    QTest::newRow("wildcard extension") << "*.dds" << "BODY.DDS" << dxt1 << true;
    QTest::newRow("wildcard is anchored") << "*.dds" << "BODY.DDS.BAK" << dxt1 << false;
    QTest::newRow("wildcard ?") << "b?dy*" << "BODY.DDS" << dxt1 << true;
    QTest::newRow("wildcard ? takes one") << "b?y*" << "BODY.DDS" << dxt1 << false;
    QTest::newRow("type word") << "dxt5" << "A.DDS" << dxt5 << true;
    QTest::newRow("type word of another type") << "dxt5" << "A.DDS" << dxt1 << false;
    // Several words must all match the entry's type, so one missing word hides the row.
    QTest::newRow("every type word") << "gmotor strip" << "CAR.GMT" << kTypeGMT << true;
    QTest::newRow("one type word missing") << "gmotor image" << "CAR.GMT" << kTypeGMT << false;
  }
  void matching() {
    QFETCH(QString, filter);
    QFETCH(QString, name);
    QFETCH(int, typeCode);
    QFETCH(bool, shown);
    // Row takes a C string, so the name goes through Latin-1. Every test name here is plain ASCII.
    const TGTREntry row = Row(name.toLatin1().constData(), typeCode);
    QCOMPARE(EntryMatchesFilter(row, filter), shown);
  }

  void typingFiltersTheListAndCountsInTheStatusBar() {
    auto w = Start({Archive()});
    EntryFilterBox& box = *w->FilterBox();
    QCOMPARE(box.Edit()->placeholderText(), QString("Filter"));
    QVERIFY(!box.CountLabel()->isVisible());

    // Ctrl+F works wherever the focus is in the active window.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QApplication::setActiveWindow(w.get());  // there is no window manager to do it
    w->VST->setFocus();
    QTRY_VERIFY(w->VST->hasFocus());
    // The shortcut is sent to the list, not to the box, to show that focus moves into the edit
    // from elsewhere in the window.
    QTest::keyClick(w->VST, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(box.Edit()->hasFocus());
    QTest::keyClicks(box.Edit(), "*.dds");
    // "*.dds" matches the three .dds names in any case, and hides MODEL.GMT and SKY.TGA. That
    // gives the "3 of 5 entries" count.
    QCOMPARE(ListedNames(*w), (QStringList{"BODY.DDS", "body_normal.dds", "wheel.dds"}));
    QVERIFY(box.CountLabel()->isVisible());
    QCOMPARE(box.CountLabel()->text(), QString("3 of 5 entries"));

    // Sorting and stripes work on the rows shown.
    w->VST->VSTHeaderClick(kColumnName);
    w->VST->VSTHeaderClick(kColumnName);  // the second click turns the order round
    // Names compare case-blind, and '.' sorts below '_', so BODY.DDS comes before body_normal.dds
    // ascending; the descending order puts it last.
    QCOMPARE(ListedNames(*w), (QStringList{"wheel.dds", "body_normal.dds", "BODY.DDS"}));
    // The stripe colour of display position 1 among the filtered rows shows that stripes follow
    // shown positions, not positions in the whole archive.
    QCOMPARE(w->VST->Model()->data(w->VST->Model()->index(1, kColumnName), Qt::BackgroundRole).value<QColor>(),
             VSTStripeColour(1));

    // Escape empties the box, which brings back all five rows and hides the count label.
    QTest::keyClick(box.Edit(), Qt::Key_Escape);
    QCOMPARE(box.Edit()->text(), QString());
    QCOMPARE(ListedNames(*w).size(), 5);
    QVERIFY(!box.CountLabel()->isVisible());
  }

  // MODEL.GMT is hidden by "dds" and drops out of the selection. Clearing the filter afterwards
  // shows it again but does not reselect it. The focus stays on BODY.DDS because Select focused it
  // first.
  void selectionOfRowsStillShownIsKept() {
    auto w = Start({Archive()});
    Select(*w, {"BODY.DDS", "MODEL.GMT", "wheel.dds"});
    w->FilterBox()->Edit()->setText("dds");
    QCOMPARE(SelectedNames(*w), (QStringList{"BODY.DDS", "wheel.dds"}));
    QCOMPARE(w->VST->Model()->Row(w->VST->FocusedPosition()).Name.str(), std::string("BODY.DDS"));
    w->FilterBox()->Edit()->setText("");
    QCOMPARE(SelectedNames(*w), (QStringList{"BODY.DDS", "wheel.dds"}));
  }

  void removeAndExportActOnTheSelectedRowsShown() {
    auto w = Start({Archive()});
    // Everything selected, then the filter hides two rows: only the three shown go.
    w->VST->selectAll();
    // selectAll selected all five rows, but "body" leaves only BODY.DDS and body_normal.dds shown,
    // and the selection shrinks to those two.
    w->FilterBox()->Edit()->setText("body");
    QCOMPARE(SelectedNames(*w), (QStringList{"BODY.DDS", "body_normal.dds"}));

    const QString out = Path("out");
    QDir().mkpath(out);
    // The export asks for a save path. The files land in the folder of the answer, so only "out"
    // matters, and FilesIn shows that just the two shown rows were written.
    dialogs_->saveAnswers.push_back(out + "/ignored");
    w->TBFileExportClick();
    QCOMPARE(FilesIn(out), (QStringList{"BODY.DDS", "body_normal.dds"}));

    // Removing takes out the two shown rows only. The list is empty, the count falls to "0 of 3",
    // and the archive keeps its other three entries in stored order.
    w->TBFileRemoveClick();
    QCOMPARE(ListedNames(*w), QStringList{});
    QCOMPARE(w->FilterBox()->CountLabel()->text(), QString("0 of 3 entries"));
    QCOMPARE(TableNames(w->Document().Archive()), (QStringList{"SKY.TGA", "wheel.dds", "MODEL.GMT"}));
    w->FilterBox()->Edit()->clear();
    // With the filter cleared, the survivors show again in the name order used at start.
    QCOMPARE(ListedNames(*w), (QStringList{"MODEL.GMT", "SKY.TGA", "wheel.dds"}));
  }

  // The filter hides rows only from the list. Saving writes all five entries, and the filter text
  // survives saving, importing, a new archive and opening.
  void saveWritesEveryEntryAndImportAndOpenKeepTheFilter() {
    auto w = Start({Archive()});
    w->FilterBox()->Edit()->setText("*.tga");
    QCOMPARE(ListedNames(*w), QStringList{"SKY.TGA"});

    const QString saved = Path("saved.gtr");
    dialogs_->saveAnswers.push_back(saved);
    w->SaveGTRFileAs1Click();
    ArchiveTable table;
    arvenor::test::RecordingMessages messages;
    QVERIFY(ReadArchiveTable(table, saved.toStdString(), messages));
    // Five entries are saved although only SKY.TGA is shown.
    QCOMPARE(table.GTREntries.size(), std::size_t{5});
    QCOMPARE(w->FilterBox()->Edit()->text(), QString("*.tga"));
    QCOMPARE(ListedNames(*w), QStringList{"SKY.TGA"});

    const QString extra = Path("EXTRA.TGA");
    arvenor::test::WriteFile(extra.toStdString(), "tga");
    const QString other = Path("other.bmp");
    arvenor::test::WriteFile(other.toStdString(), "bmp");
    // Two files are imported, so the archive grows from 5 to 7. Only EXTRA.TGA matches "*.tga",
    // giving "2 of 7 entries", and it is listed after SKY.TGA.
    dialogs_->openAnswers.push_back({extra, other});
    w->TBFileImportClick();
    QCOMPARE(ListedNames(*w), (QStringList{"SKY.TGA", "EXTRA.TGA"}));
    QCOMPARE(w->FilterBox()->CountLabel()->text(), QString("2 of 7 entries"));

    dialogs_->answers.push_back(TModalResult::No);  // the question about the changes
    w->NewGTRFile1Click();
    // The new, empty archive still uses the kept filter, hence "0 of 0".
    QCOMPARE(w->FilterBox()->CountLabel()->text(), QString("0 of 0 entries"));
    dialogs_->openAnswers.push_back({saved});
    // Reopening the saved archive applies the kept "*.tga" again, so only SKY.TGA is listed.
    w->OpenGTRFile1Click();
    QCOMPARE(ListedNames(*w), QStringList{"SKY.TGA"});
    QCOMPARE(w->FilterBox()->Edit()->text(), QString("*.tga"));
  }
};

QTEST_MAIN(EntryFilterTest)
#include "entry_filter_test.moc"

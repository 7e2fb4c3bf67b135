// TShellExt and the freedesktop association: the component's properties, the Exec
// quoting, the mimeapps.list update, and registrations into a temporary home, as
// the window's menu item runs them and as the desktop then sees them.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMetaProperty>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "support/archive_builder.h"
#include "support/test_folder.h"
#include "ui/freedesktop_association.h"
#include "ui/main_window.h"
#include "ui/scripted_dialogs.h"
#include "ui/shell_ext.h"
#include "ui/test_pictures.h"

using namespace arvenor;
using arvenor::test::ScriptedDialogs;

namespace {

// Returns an empty array when the file cannot be opened, so an absent file compares equal to an
// empty one instead of failing here.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file under `root` with its content, by relative path.
QMap<QString, QByteArray> Tree(const QString& root) {
  // Keys are paths relative to `root`, so two walks of the same home compare by content alone,
  // e.g. `<root>/data/mime/mime.cache` is stored as "data/mime/mime.cache".
  QMap<QString, QByteArray> files;
  // QDir::Hidden takes in dot files too and Subdirectories walks the whole tree, so any file a
  // registration leaves anywhere under the home shows up.
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files.insert(QDir(root).relativeFilePath(path), ReadAll(path));
  }
  return files;
}

// The files a registration writes, by the platform's rules.
QStringList ExpectedFiles() {
  // Relative to the home set by UseHome: "data/" is XDG_DATA_HOME and "config/" is
  // XDG_CONFIG_HOME.
  QStringList files{"data/mime/packages/arvenor-gtr.xml", "data/applications/arvenor.desktop",
                    "data/icons/hicolor/scalable/apps/arvenor.svg", "config/mimeapps.list"};
  // One PNG per entry of kIconSizes; both %1 take the same number, so a size of 48 gives
  // data/icons/hicolor/48x48/apps/arvenor.png.
  for (const int size : kIconSizes) files << QString("data/icons/hicolor/%1x%1/apps/arvenor.png").arg(size);
  return files;
}

// A tool runner that records the tools it is asked to run.
class RecordingTools : public ToolRunner {
 public:
  // With `missing` set, every tool comes back as an empty path; otherwise the path under /usr/bin
  // is what Run then receives and records.
  QString Find(const QString& name) const override { return missing ? QString() : "/usr/bin/" + name; }
  bool Run(const QString& program, const QStringList& arguments) override {
    // One string per run, program and arguments joined by spaces, so a test compares whole command
    // lines.
    runs << program + " " + arguments.join(' ');
    // The same result for every run, so a test can make the database refresh fail on purpose.
    return succeed;
  }
  bool missing = false;
  bool succeed = true;
  QStringList runs;
};

FileAssociation GtrAssociation(const QString& program) {
  // The values that ApplyMainWindowSettings stores (checked in the first test), with `program`
  // taking the place of the running program.
  return FileAssociation{".gtr", "GTR File", "gMotor GTR File", program, "%1", 0};
}

}  // namespace

class ShellExtTest : public QObject {
  Q_OBJECT

 private:
  // Made anew by init before each test function; replacing the pointer removes the previous folder
  // with everything written into it.
  std::unique_ptr<QTemporaryDir> dir_;
  QString home_;  // holds data/ and config/

  // Points the user's data and configuration folders into `home`.
  void UseHome(const QString& home) {
    // Kept so the helpers below and the tree walks read from the same home that the variables
    // point to.
    home_ = home;
    // QStandardPaths and every child process (gio, the database tools) read these variables, so a
    // registration made after this call writes only under `home`.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/config"));
  }
  QString DesktopEntry() const { return QString::fromUtf8(ReadAll(home_ + "/data/applications/arvenor.desktop")); }
  // The first Exec= line of the entry, or an empty string when the entry is missing or has no such
  // line.
  QString ExecLine() const {
    for (const QString& line : DesktopEntry().split('\n')) {
      if (line.startsWith("Exec=")) return line;
    }
    return {};
  }
  // The content type that GIO gives `file` with the user's data folder as it is now.
  static QString ContentType(const QString& file) {
    // The child inherits XDG_DATA_HOME, so gio reads the MIME database under the temporary home
    // rather than the user's own.
    QProcess gio;
    gio.start("gio", {"info", "--attributes=standard::content-type", file});
    gio.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(gio.readAllStandardOutput()).split('\n')) {
      // A line such as "  standard::content-type: text/plain" splits at ':' into "  standard", "",
      // "content-type" and " text/plain"; field 3, trimmed, is the type. An empty string comes
      // back when gio gives no such line.
      if (line.trimmed().startsWith("standard::content-type:")) return line.section(':', 3).trimmed();
    }
    return {};
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    UseHome(dir_->path());
  }

  void theComponentsPropertiesAndTheirRules() {
    TShellExt ext;
    // A fresh component starts with OpenWithMe on and OpenWith reading "[Self]".
    QCOMPARE(ext.OpenWith(), QString("[Self]"));  // OpenWithMe set directly
    QVERIFY(ext.OpenWithMe());
    QVERIFY(ext.LargeIcon().isNull() && ext.SmallIcon().isNull());
    ext.SetOpenWith("/somewhere/else");
    // While OpenWithMe is on, SetOpenWith has no effect.
    QCOMPARE(ext.OpenWith(), QString("[Self]"));  // ignored while OpenWithMe
    ext.SetOpenWithMe(false);
    ext.SetOpenWith("/somewhere/else");
    QCOMPARE(ext.OpenWith(), QString("/somewhere/else"));
    ext.SetOpenWithMe(true);
    // Turning OpenWithMe back on replaces the path set before with the running program's path.
    QCOMPARE(ext.OpenWith(), QCoreApplication::applicationFilePath());
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    ext.SetLargeIcon(QIcon(picture));
    // Setting the icon it already holds must leave it in place, not cleared.
    ext.SetLargeIcon(ext.LargeIcon());  // the same object: nothing happens
    QVERIFY(!ext.LargeIcon().isNull());
    // The large icon alone is set; the small one stays null.
    QVERIFY(ext.SmallIcon().isNull());

    // The published properties, in their order.
    QStringList names;
    // Starting at propertyOffset leaves out the base classes' properties, so only TShellExt's own
    // are listed, and the comparison checks their declaration order as well as their names.
    for (int i = ext.metaObject()->propertyOffset(); i < ext.metaObject()->propertyCount(); ++i) {
      names << ext.metaObject()->property(i).name();
    }
    QCOMPARE(names, (QStringList{"LargeIcon", "SmallIcon", "IconIndex", "ExtDescription", "FileDescription",
                                 "Extension", "OpenWith", "OpenWithMe", "ParamString"}));

    // As the main window stores it: the running program, whatever OpenWith said.
    TShellExt stored;
    ApplyMainWindowSettings(stored);
    QCOMPARE(stored.IconIndex(), 0);
    QCOMPARE(stored.ExtDescription(), QString("GTR File"));
    QCOMPARE(stored.FileDescription(), QString("gMotor GTR File"));
    QCOMPARE(stored.Extension(), QString(".gtr"));
    // Here the running program is the test binary itself.
    QCOMPARE(stored.OpenWith(), QCoreApplication::applicationFilePath());
    QCOMPARE(stored.ParamString(), QString("%1"));
  }

  void theExecValueQuotesTheProgram_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("param");
    QTest::addColumn<QString>("exec");
    // The program is always put in double quotes. In the rows below, ", \, $ and ` each get a
    // backslash, and that backslash is doubled again by the entry's string rules: the value in the
    // "double quote" row holds two backslashes before the quote.
    QTest::newRow("plain") << "/usr/bin/arvenor" << "%1" << "\"/usr/bin/arvenor\" %f";
    QTest::newRow("space") << "/opt/My Tools/arvenor" << "%1" << "\"/opt/My Tools/arvenor\" %f";
    QTest::newRow("double quote") << "/opt/a\"b/arvenor" << "%1" << "\"/opt/a\\\\\"b/arvenor\" %f";
    // One backslash in the path becomes four in the value: escaped once for the quoting, then both
    // doubled for the string.
    QTest::newRow("backslash") << "/opt/a\\b/arvenor" << "%1" << "\"/opt/a\\\\\\\\b/arvenor\" %f";
    QTest::newRow("dollar and backtick") << "/opt/$HOME`x`/arvenor" << "%1" << "\"/opt/\\\\$HOME\\\\`x\\\\`/arvenor\" %f";
    // A literal % is doubled so that it is not read as a field code.
    QTest::newRow("percent") << "/opt/100%/arvenor" << "%1" << "\"/opt/100%%/arvenor\" %f";
    QTest::newRow("single quote, semicolon") << "/opt/it's;here/arvenor" << "%1" << "\"/opt/it's;here/arvenor\" %f";
    // An empty parameter adds no field code after the program; "%1" becomes %f.
    QTest::newRow("no argument") << "/usr/bin/arvenor" << "" << "\"/usr/bin/arvenor\"";
  }
  void theExecValueQuotesTheProgram() {
    QFETCH(QString, program);
    QFETCH(QString, param);
    QFETCH(QString, exec);
    QCOMPARE(FreedesktopAssociation::ExecValue(program, param), exec);
  }

  void theDefaultApplicationKeepsTheOtherLines_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    const QString ours = "application/x-gmotor-gtr=arvenor.desktop";
    // An empty input gives a new [Default Applications] group holding only our line.
    QTest::newRow("no file") << "" << "[Default Applications]\n" + ours + "\n";
    // A file without the group gets it appended after one blank line, the other groups untouched.
    QTest::newRow("other group only")
        << "[Added Associations]\ntext/plain=gedit.desktop;\n"
        << "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n" + ours + "\n";
    // A last line without a newline gets one before our line is added.
    QTest::newRow("group with other types, no final newline")
        << "# mine\n[Default Applications]\ntext/plain=gedit.desktop"
        << "# mine\n[Default Applications]\ntext/plain=gedit.desktop\n" + ours + "\n";
    // A line of our type already in the group is overwritten where it stands, so the other lines
    // keep their order.
    QTest::newRow("our type replaced in place")
        << "[Default Applications]\napplication/x-gmotor-gtr=old.desktop\ntext/plain=gedit.desktop\n"
        << "[Default Applications]\n" + ours + "\ntext/plain=gedit.desktop\n";
    // The key is recognised with spaces around '='; the first such line is replaced and any later
    // one is removed.
    QTest::newRow("a second line of our type dropped")
        << "[Default Applications]\napplication/x-gmotor-gtr = old.desktop\nx=y\napplication/x-gmotor-gtr=b\n"
        << "[Default Applications]\n" + ours + "\nx=y\n";
    // Our line goes after the group's last entry, before the blank line and the next group; the
    // line of our type in [Removed Associations] stays as it is.
    QTest::newRow("added at the end of the group, before the next")
        << "[Default Applications]\ntext/plain=gedit.desktop\n\n[Removed Associations]\napplication/x-gmotor-gtr=z\n"
        << "[Default Applications]\ntext/plain=gedit.desktop\n" + ours +
               "\n\n[Removed Associations]\napplication/x-gmotor-gtr=z\n";
    // A commented-out line of our type is not an entry, so it stays and our line is added after
    // it.
    QTest::newRow("a comment of our type kept")
        << "[Default Applications]\n#application/x-gmotor-gtr=old\n"
        << "[Default Applications]\n#application/x-gmotor-gtr=old\n" + ours + "\n";
  }
  void theDefaultApplicationKeepsTheOtherLines() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    // The expected strings spell out kGtrMimeType and kDesktopId, so a change of either constant
    // makes every row fail.
    const QString result = FreedesktopAssociation::WithDefaultApplication(before, kGtrMimeType, kDesktopId);
    QCOMPARE(result, after);
    // Writing it again changes nothing.
    QCOMPARE(FreedesktopAssociation::WithDefaultApplication(result, kGtrMimeType, kDesktopId), after);
  }

  // A byte-for-byte comparison: any difference of spacing or element order between the generated
  // package and the installed file fails here.
  void theMimePackageIsTheInstalledOne() {
    // What a registration writes and what `cmake --install` puts in share/mime/packages.
    QCOMPARE(FreedesktopAssociation::MimePackage(GtrAssociation("/x")).toUtf8(),
             ReadAll(QString(ARVENOR_SOURCE_DIR) + "/resources/desktop/arvenor-gtr.xml"));
  }

  void theWindowsMenuItemRegistersAndSaysSoEachTime() {
    ScriptedDialogs dialogs;
    TFArvenorMain w(dialogs, nullptr, arvenor::test::TestPictures());
    w.FormCreate({});
    // trigger runs the menu item's handler at once, so everything it writes is on disk when the
    // next line reads the tree.
    w.RegisterGTRtoArvenor1->trigger();
    const QMap<QString, QByteArray> first = Tree(home_);
    QStringList written = first.keys();
    // Only containment is checked, since the tree also holds the caches that the database tools
    // write; QVERIFY2 names the missing file.
    for (const QString& file : ExpectedFiles()) QVERIFY2(written.contains(file), qPrintable(file));
    const QString program = QCoreApplication::applicationFilePath();
    QCOMPARE(ExecLine(), "Exec=\"" + program + "\" %f");
    QVERIFY(DesktopEntry().contains("\nMimeType=application/x-gmotor-gtr;\n"));
    QVERIFY(DesktopEntry().contains("\nIcon=arvenor\n"));
    QCOMPARE(ReadAll(home_ + "/config/mimeapps.list"),
             QByteArray("[Default Applications]\napplication/x-gmotor-gtr=arvenor.desktop\n"));
    // The 256-pixel icon is the bundled resource byte for byte, while the 48-pixel one is checked
    // only for its size.
    QCOMPARE(ReadAll(home_ + "/data/icons/hicolor/256x256/apps/arvenor.png"),
             ReadAll(":/icons/hicolor/256x256/apps/arvenor.png"));
    QCOMPARE(QImage(home_ + "/data/icons/hicolor/48x48/apps/arvenor.png").size(), QSize(48, 48));
    // The databases were refreshed.
    QVERIFY(QFile::exists(home_ + "/data/mime/mime.cache"));
    QVERIFY(ReadAll(home_ + "/data/applications/mimeinfo.cache").contains("application/x-gmotor-gtr=arvenor.desktop"));
    QCOMPARE(dialogs.infos, std::vector<std::string>{kRegisteredText});

    w.RegisterGTRtoArvenor1->trigger();
    // The second run writes the same bytes into every file, mimeapps.list and the caches included.
    QCOMPARE(Tree(home_), first);  // the same content again
    QCOMPARE(dialogs.infos, (std::vector<std::string>{kRegisteredText, kRegisteredText}));
    QVERIFY(dialogs.errors.empty());
  }

  void theDesktopSeesTheTypeAndTheDefault() {
    if (QStandardPaths::findExecutable("gio").isEmpty()) QSKIP("gio is not installed");
    // The name has an upper-case extension, so whatever the registered package matches on must
    // accept this name and these bytes.
    arvenor::test::WriteFile((dir_->path() + "/archive.GTR").toStdString(), "GMOTORMAS10");
    const QString before = ContentType(dir_->path() + "/archive.GTR");
    // Before registering, the type must be some other one, so the comparison after it shows the
    // change.
    QVERIFY(before != kGtrMimeType);
    TShellExt ext;
    ApplyMainWindowSettings(ext);
    // The component registers on its own, without the window or its message boxes.
    QVERIFY(ext.RegisterExtension());
    QCOMPARE(ContentType(dir_->path() + "/archive.GTR"), QString(kGtrMimeType));
    QProcess query;
    QProcessEnvironment english = QProcessEnvironment::systemEnvironment();
    english.insert("LC_ALL", "C.UTF-8");  // gio's texts follow the locale
    query.setProcessEnvironment(english);
    query.start("gio", {"mime", kGtrMimeType});
    query.waitForFinished(30000);
    QString defaultLine;
    for (const QString& line : QString::fromUtf8(query.readAllStandardOutput()).split('\n')) {
      // The last line starting "Default application" is kept; with LC_ALL set, gio prints that
      // line in English.
      if (line.startsWith("Default application")) defaultLine = line;
    }
    QVERIFY2(defaultLine.endsWith(": arvenor.desktop"), qPrintable(defaultLine));
  }

  void aMovedProgramIsRegisteredEverywhereAnew() {
    TShellExt ext;
    ApplyMainWindowSettings(ext);
    ext.SetOpenWithMe(false);
    ext.SetOpenWith("/opt/old place/arvenor");
    // A first registration with the old path makes every file mention it before the program moves.
    QVERIFY(ext.RegisterExtension());
    ext.SetOpenWith("/usr/local/new/arvenor");
    QVERIFY(ext.RegisterExtension());
    QCOMPARE(ExecLine(), QString("Exec=\"/usr/local/new/arvenor\" %f"));
    const QMap<QString, QByteArray> tree = Tree(home_);
    for (auto it = tree.begin(); it != tree.end(); ++it) {
      // Each file of the home, the caches included, is scanned, so a copy of the old path left
      // anywhere fails with that file's name.
      QVERIFY2(!it.value().contains("old place"), qPrintable(it.key()));
    }
  }

  void aPathWithASpaceMakesAValidEntry() {
    // A space in the home puts one in every path handed to the database tools and written into the
    // entry.
    UseHome(dir_->path() + "/home with space");
    TShellExt ext;
    ApplyMainWindowSettings(ext);
    ext.SetOpenWithMe(false);
    ext.SetOpenWith("/opt/My \"Tools\"/arvenor");
    QVERIFY(ext.RegisterExtension());
    // The value holds two backslashes before each quote, as in the "double quote" row of the Exec
    // test.
    QCOMPARE(ExecLine(), QString("Exec=\"/opt/My \\\\\"Tools\\\\\"/arvenor\" %f"));
    // The Exec check above runs even where the validator is not installed.
    if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) QSKIP("desktop-file-validate is missing");
    QProcess validate;
    // With the channels merged, warnings printed on either stream count.
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start("desktop-file-validate", {home_ + "/data/applications/arvenor.desktop"});
    QVERIFY(validate.waitForFinished(30000));
    // The validator can warn and still exit with 0, so its output must be empty too.
    QVERIFY2(validate.exitCode() == 0 && validate.readAll().trimmed().isEmpty(), "the desktop entry is not valid");
  }

  void aFolderThatCannotBeWrittenFailsQuietly_data() {
    QTest::addColumn<QString>("blocked");  // "data" or "config"
    QTest::addColumn<bool>("readOnly");    // a read-only folder, else a plain file in its place
    QTest::newRow("read-only data folder") << "data" << true;
    QTest::newRow("read-only configuration folder") << "config" << true;
    QTest::newRow("a file in place of the data folder") << "data" << false;
    QTest::newRow("a file in place of the configuration folder") << "config" << false;
  }
  void aFolderThatCannotBeWrittenFailsQuietly() {
    QFETCH(QString, blocked);
    QFETCH(bool, readOnly);
    // Root can write into a read-only folder, so only those rows are skipped; the rows with a file
    // in place still run.
    if (readOnly && arvenor::test::RunningAsRoot()) QSKIP("root writes into read-only folders");
    const QString path = home_ + "/" + blocked;
    if (readOnly) {
      QVERIFY(QDir().mkpath(path));
      // Owner read and execute only: the folder can be listed but nothing can be created in it.
      QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    } else {
      arvenor::test::WriteFile(path.toStdString(), "not a folder");
    }
    ScriptedDialogs dialogs;
    TFArvenorMain w(dialogs, nullptr, arvenor::test::TestPictures());
    w.FormCreate({});
    w.RegisterGTRtoArvenor1->trigger();
    // Write access is given back before any check, since a failing QVERIFY returns at once and
    // would leave a folder the temporary directory cannot remove.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A failure shows nothing: neither the information box nor an error box.
    QVERIFY(dialogs.infos.empty() && dialogs.errors.empty());
    const QMap<QString, QByteArray> tree = Tree(home_);
    // The MIME package and the entry go into data before the default goes into config, and the
    // refresh comes after it: a blocked config keeps the first two and has no cache, a blocked
    // data stops before mimeapps.list is written.
    if (blocked == "config") {
      // What came before the default stays written; the databases were not refreshed.
      QVERIFY(tree.contains("data/mime/packages/arvenor-gtr.xml"));
      QVERIFY(tree.contains("data/applications/arvenor.desktop"));
      QVERIFY(!tree.contains("data/mime/mime.cache"));
    } else {
      QVERIFY(!tree.contains("config/mimeapps.list"));
    }
  }

  void theDatabasesAreRefreshedWithArgumentLists() {
    RecordingTools tools;
    FreedesktopAssociation platform(&tools);
    QVERIFY(platform.Register(GtrAssociation("/usr/bin/arvenor")));
    // Each tool is run by the path Find returned, with its folder as the only argument: the MIME
    // folder first, then the applications folder.
    QCOMPARE(tools.runs, (QStringList{"/usr/bin/update-mime-database " + home_ + "/data/mime",
                                      "/usr/bin/update-desktop-database " + home_ + "/data/applications"}));
    // A tool that fails fails the registration; missing tools are left out.
    tools.runs.clear();
    tools.succeed = false;
    QVERIFY(!platform.Register(GtrAssociation("/usr/bin/arvenor")));
    // The first failing tool ends the registration, so the second is never run.
    QCOMPARE(tools.runs.size(), 1);
    tools.runs.clear();
    tools.missing = true;
    // With no tool found, the registration still succeeds and nothing is run.
    QVERIFY(platform.Register(GtrAssociation("/usr/bin/arvenor")));
    QVERIFY(tools.runs.isEmpty());
  }
};

// QTEST_MAIN makes the application and runs every private slot as a test; the moc include is
// needed because Q_OBJECT is in this .cpp file.
QTEST_MAIN(ShellExtTest)
#include "shell_ext_test.moc"

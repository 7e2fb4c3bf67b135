// "Export as PNG" on the list's context menu, with scripted dialogs: the files it
// writes (upright, alpha kept), the pictures it cannot decode listed in one message,
// the progress on the status bar, and when the item is enabled.
#include <QImage>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "picture/picture_writer.h"
#include "support/archive_builder.h"
#include "ui/main_window.h"
#include "ui/scripted_dialogs.h"
#include "ui/test_pictures.h"
#include "ui/window_fixtures.h"

using namespace arvenor;
using namespace arvenor::picture;
using arvenor::test::BuildArchive;
using arvenor::test::DocumentSnapshot;
using arvenor::test::FilesIn;
using arvenor::test::ListedNames;
using arvenor::test::ScriptedDialogs;
using arvenor::test::TestPictures;

namespace {

constexpr std::uint32_t kQuadrants[4] = {PackRgba(255, 0, 0, 255), PackRgba(0, 255, 0, 128), PackRgba(0, 0, 255, 0),
                                         PackRgba(255, 255, 0, 255)};

const RgbaImage& Source() {
  static const RgbaImage q = MakeQuadrants(16, 8, kQuadrants);
  return q;
}

// A DXT1 whose header claims 8192 × 8192 pixels, cut short.
std::string DamagedDDS() {
  std::string bytes = EncodeDDS(MakeQuadrants(8, 8, kQuadrants), DdsFormat::DXT1);
  for (int i = 0; i < 4; ++i) bytes[12 + i] = bytes[16 + i] = static_cast<char>(i == 1 ? 0x20 : 0);
  bytes.resize(200);
  return bytes;
}

// The pixels of the PNG file at `path` as 8-bit RGBA, top row first.
RgbaImage ReadPng(const QString& path) {
  QImage image(path, "PNG");
  RgbaImage out;
  if (image.isNull()) return out;
  image = image.convertToFormat(QImage::Format_RGBA8888);
  out.width = image.width();
  out.height = image.height();
  for (int y = 0; y < image.height(); ++y) {
    const uchar* line = image.constScanLine(y);
    out.rgba.insert(out.rgba.end(), line, line + image.width() * 4);
  }
  return out;
}

// What the picture decoder itself makes of `bytes` stored as `name` in `folder`.
RgbaImage Decoded(const QString& folder, const QString& name, const std::string& bytes) {
  const std::string path = (folder + "/ref-" + name).toStdString();
  arvenor::test::WriteFile(path, bytes);
  PictureDecoder decoder(TestPictures());
  const DecodedPicture p = decoder.Decode(path);
  return RgbaImage{p.width, p.height, std::vector<std::uint8_t>(p.rgba.begin(), p.rgba.end())};
}

// The quadrants in their places, with their alpha.
void CheckUpright(const RgbaImage& png) {
  QCOMPARE(png.width, 16);
  QCOMPARE(png.height, 8);
  const auto near = [](const std::uint8_t* p, int r, int g, int b, int a) {
    return std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2 && std::abs(p[3] - a) <= 2;
  };
  QVERIFY(near(png.At(2, 1), 255, 0, 0, 255));
  QVERIFY(near(png.At(13, 2), 0, 255, 0, 128));
  QCOMPARE(png.At(3, 6)[3], 0);
  QVERIFY(near(png.At(12, 6), 255, 255, 0, 255));
}

}  // namespace

class PngExportTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<ScriptedDialogs> dialogs_;

  QString Path(const QString& name) const { return dir_->filePath(name); }
  QString Folder(const QString& name) const {
    QDir().mkpath(Path(name));
    return Path(name);
  }
  static std::string Bytes(const QString& name) {
    if (name == "ALPHA.DDS") return EncodeDDS(Source(), DdsFormat::DXT5);
    if (name == "BottomUp.tga") return EncodeTGA(Source(), TgaOrigin::BottomLeft, false);
    if (name == "BROKEN.DDS") return DamagedDDS();
    return "not a picture";
  }
  // Listed by name: ALPHA.DDS, BottomUp.tga, BROKEN.DDS, NOTES.TXT.
  std::unique_ptr<TFArvenorMain> Start() {
    std::vector<arvenor::test::FixtureEntry> entries;
    for (const char* name : {"NOTES.TXT", "BROKEN.DDS", "BottomUp.tga", "ALPHA.DDS"}) {
      entries.push_back({.name = name, .content = Bytes(name)});
    }
    arvenor::test::WriteFile(Path("pictures.gtr").toStdString(), BuildArchive(entries));
    auto w = std::make_unique<TFArvenorMain>(*dialogs_, nullptr, TestPictures());
    w->FormCreate({Path("pictures.gtr")});
    w->show();
    return w;
  }
  // Selects the rows of `names`, the first one focused.
  static void Select(TFArvenorMain& w, const QStringList& names) {
    w.VST->clearSelection();
    for (const QString& name : names) {
      const int row = ListedNames(w).indexOf(name);
      QVERIFY(row >= 0);
      w.VST->selectionModel()->select(w.VST->Model()->index(row, kColumnName),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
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

  void onePictureThroughTheSaveDialog_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<bool>("exact");  // the PNG holds the source's own pixels
    QTest::newRow("DXT5 with alpha") << "ALPHA.DDS" << "ALPHA.png" << false;
    QTest::newRow("bottom-up TGA") << "BottomUp.tga" << "BottomUp.png" << true;
  }
  void onePictureThroughTheSaveDialog() {
    QFETCH(QString, entry);
    QFETCH(QString, proposed);
    QFETCH(bool, exact);
    auto w = Start();
    const DocumentSnapshot before = DocumentSnapshot::Of(*w);
    Select(*w, {entry});
    QAction* item = w->PngExport().ExportAsPNG1;
    QVERIFY(item->isEnabled());
    const QString target = Folder("out") + "/chosen.png";
    dialogs_->saveAnswers.push_back(target);

    item->trigger();

    QCOMPARE(dialogs_->saveRequests.size(), 1);
    const FileDialogRequest& request = dialogs_->saveRequests[0];
    QCOMPARE(request.fileName, proposed);
    QCOMPARE(request.defaultExtension, QString("png"));
    QCOMPARE(request.filters.size(), 1);
    QCOMPARE(request.filters[0].patterns, QStringList{"*.PNG"});
    QCOMPARE(FilesIn(Folder("out")), QStringList{"chosen.png"});
    const RgbaImage png = ReadPng(target);
    CheckUpright(png);
    const RgbaImage expected = exact ? Source() : Decoded(Folder("ref"), entry, Bytes(entry));
    QVERIFY(png.rgba == expected.rgba);
    QVERIFY(dialogs_->errors.empty());
    // Export's own save dialog keeps its settings.
    QVERIFY(w->Entries().SDExport().fileName.isEmpty());
    QVERIFY(DocumentSnapshot::Of(*w) == before);
  }

  void severalPicturesIntoAFolderWithTheDamagedOneReported() {
    auto w = Start();
    const DocumentSnapshot before = DocumentSnapshot::Of(*w);
    const QString out = Folder("out");
    arvenor::test::WriteFile((out + "/ALPHA.png").toStdString(), "an older file");
    Select(*w, {"ALPHA.DDS", "BottomUp.tga", "BROKEN.DDS", "NOTES.TXT"});
    dialogs_->folderAnswers.push_back(out);
    QStringList seen;  // the window as each progress step shows it
    connect(w->ProgressBar, &QProgressBar::valueChanged, this, [&](int value) {
      if (value > 0) seen << QString("%1/%2 enabled=%3").arg(value).arg(w->ProgressBar->maximum()).arg(w->isEnabled());
    });

    w->PngExport().ExportAsPNG1->trigger();

    QCOMPARE(dialogs_->folderTitles, QStringList{kPngFolderTitle});
    QCOMPARE(seen, (QStringList{"1/3 enabled=0", "2/3 enabled=0", "3/3 enabled=0"}));
    QCOMPARE(FilesIn(out), (QStringList{"ALPHA.png", "BottomUp.png"}));
    CheckUpright(ReadPng(out + "/ALPHA.png"));
    QVERIFY(ReadPng(out + "/BottomUp.png").rgba == Source().rgba);
    // One message at the end names the damaged picture only.
    QCOMPARE(dialogs_->errors.size(), std::size_t{1});
    const QString message = QString::fromStdString(dialogs_->errors[0]);
    QVERIFY2(message.startsWith(QString(kPngFailuresText) + "\n\nBROKEN.DDS: "), qPrintable(message));
    QCOMPARE(message.count('\n'), 2);
    QCOMPARE(w->ProgressBar->value(), 0);
    QCOMPARE(w->StatusText(), QString());
    QVERIFY(w->isEnabled());
    QVERIFY(DocumentSnapshot::Of(*w) == before);
  }

  void enabledWhileAPictureIsSelected() {
    auto w = Start();
    // The last item of the list's menu.
    QCOMPARE(w->Entries().VSTPopupMenu->actions().last(), w->PngExport().ExportAsPNG1);

    QAction* item = w->PngExport().ExportAsPNG1;
    Select(*w, {});
    QVERIFY(!item->isEnabled());
    Select(*w, {"NOTES.TXT"});
    QVERIFY(!item->isEnabled());
    // One picture among other rows: the save dialog for that picture.
    Select(*w, {"NOTES.TXT", "BottomUp.tga"});
    QVERIFY(item->isEnabled());
    dialogs_->saveAnswers.push_back(std::nullopt);
    item->trigger();
    QCOMPARE(dialogs_->saveRequests.size(), 1);
    QCOMPARE(dialogs_->saveRequests[0].fileName, QString("BottomUp.png"));
    // A new archive has no rows to select.
    w->NewGTRFile1Click();
    QVERIFY(!item->isEnabled());
  }
};

QTEST_MAIN(PngExportTest)
#include "png_export_test.moc"

// The image view and the preview dispatch in the main window: properties, upright
// pictures, zoom, entries that are not pictures, multiple selections, animations,
// missing files, pictures that crash or hang the decoder, and the View menu's items
// for pictures (alpha over a checkerboard, mip levels).
#include <QMenuBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
#include <memory>

#include "picture/picture_protocol.h"
#include "picture/picture_writer.h"
#include "support/archive_builder.h"
#include "ui/main_window.h"
#include "ui/scripted_dialogs.h"
#include "ui/test_pictures.h"

using namespace arvenor;
using arvenor::test::BuildArchive;
using arvenor::test::FixtureEntry;
using arvenor::test::ScriptedDialogs;
using namespace arvenor::picture;

namespace {

// Packed RGBA colours of the four quadrants, given to MakeQuadrants in this order: index 0 red, 1
// green, 2 blue, 3 yellow. kQuadrantColours below holds the same colours as QColor, for comparing
// decoded pixels.
constexpr std::uint32_t kQuadrants[4] = {PackRgba(255, 0, 0, 255), PackRgba(0, 255, 0, 255),
                                         PackRgba(0, 0, 255, 255), PackRgba(255, 255, 0, 255)};
const QColor kQuadrantColours[4] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 0)};

// Makes a one-colour DDS by passing the same colour for all four quadrants. levels goes straight
// to EncodeDDS, so Flat(512, 256, green, DXT1, 3) yields a file whose properties show "MIPMAP
// Levels: 2".
std::string Flat(int width, int height, std::uint32_t colour, DdsFormat format, int levels = 1) {
  const std::uint32_t all[4] = {colour, colour, colour, colour};
  return EncodeDDS(MakeQuadrants(width, height, all), format, levels);
}

// The damaged DDS of the issue: a header promising 8192 x 8192 in a 200-byte file.
std::string DamagedDDS() {
  // Starts from a valid 8 x 8 DXT1 file, so only the size fields written below disagree with the
  // rest of the file.
  std::string bytes = Flat(8, 8, kQuadrants[0], DdsFormat::DXT1);
  // Writes v as four little-endian bytes starting at byte offset at, overwriting what the encoder
  // put there.
  const auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
  };
  put(12, 8192);
  put(16, 8192);
  // Pads with zero bytes, or cuts, the file to exactly 200 bytes, far short of the pixel data an
  // 8192 x 8192 picture would need.
  bytes.resize(200, '\0');
  return bytes;
}

// Shown opaque: within `tolerance` of `expected` in each channel.
bool Near(const QColor& got, const QColor& expected, int tolerance = 3) {
  // Alpha is not compared, so a pixel drawn over a checkerboard is judged only by the colour that
  // reached the screen.
  return std::abs(got.red() - expected.red()) <= tolerance && std::abs(got.green() - expected.green()) <= tolerance &&
         std::abs(got.blue() - expected.blue()) <= tolerance;
}

// Collects the texts of the image-properties labels in the order the panel returns them: name
// first, then format, type, size, height, width, bit depth and mip levels.
QStringList Labels(const TFArvenorMain& w) {
  QStringList texts;
  for (QLabel* label : w.PImageProperties->Labels()) texts << label->text();
  return texts;
}

}  // namespace

class ImageViewTest : public QObject {
  Q_OBJECT

 private:
  // Recreated in init before each test, so each test writes its own pictures.gtr and opens it in
  // its own window.
  std::unique_ptr<QTemporaryDir> dir_;
  // Records every error box and question the window raises; cleanup fails the test if any error is
  // left in it.
  std::unique_ptr<ScriptedDialogs> dialogs_;

  // Writes the entries as an archive and opens it through FormCreate, as a command-line argument
  // would, so the top row is already shown on return. timeLimit bounds how long the decoder may
  // spend on one picture.
  std::unique_ptr<TFArvenorMain> Open(const std::vector<FixtureEntry>& entries,
                                      std::chrono::milliseconds timeLimit = std::chrono::milliseconds(5000)) {
    const QString path = dir_->filePath("pictures.gtr");
    arvenor::test::WriteFile(path.toStdString(), BuildArchive(entries));
    PictureDecoderOptions options = arvenor::test::TestPictures();
    options.timeLimit = timeLimit;
    // The parent is null, so the returned unique_ptr alone owns the window.
    auto w = std::make_unique<TFArvenorMain>(*dialogs_, nullptr, options);
    w->FormCreate({path});
    return w;
  }

  // Selects and focuses the row of `name` alone and clicks it.
  static void Click(TFArvenorMain& w, const char* name) {
    // Looks the name up among the list's rows. Rows are listed sorted, so their positions can
    // differ from the order the entries were given to Open.
    for (int i = 0; i < w.VST->Model()->rowCount(); ++i) {
      if (w.VST->Model()->Row(i).Name == name) {
        w.VST->SelectAndFocus(i);
        w.VSTClick();
        return;
      }
    }
    // Records a failure naming the entry and returns from Click only; the calling test goes on
    // with whatever was shown before.
    QFAIL(name);
  }

  // Samples the centre of each quadrant, at a quarter and three quarters of the width and height,
  // and expects kQuadrantColours[q] there in reading order. A picture read upside down would swap
  // the top pair with the bottom pair. The tolerance of 12 per channel allows for block
  // compression loss.
  static void CheckQuadrants(const QImage& picture) {
    const int w = picture.width(), h = picture.height();
    const QPoint at[4] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    for (int q = 0; q < 4; ++q) {
      const QColor got = picture.pixelColor(at[q]);
      QVERIFY2(std::abs(got.red() - kQuadrantColours[q].red()) < 12 &&
                   std::abs(got.green() - kQuadrantColours[q].green()) < 12 &&
                   std::abs(got.blue() - kQuadrantColours[q].blue()) < 12,
               qPrintable(QString("quadrant %1: %2").arg(q).arg(got.name())));
    }
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    dialogs_ = std::make_unique<ScriptedDialogs>();
  }
  void cleanup() {
    // A test that expects an error box must clear dialogs_->errors itself, as dispatch does after
    // the model entry.
    QVERIFY(dialogs_->errors.empty());
    QCOMPARE(dialogs_->unexpected, 0);
  }

  void propertiesOfATexture() {
    auto w = Open({{.name = "WIDE.DDS", .content = Flat(512, 256, kQuadrants[1], DdsFormat::DXT1, 3)},
                   {.name = "RGBA.DDS", .content = Flat(256, 256, kQuadrants[2], DdsFormat::DXT5)}});
    // The top row is shown at once.
    QCOMPARE(Labels(*w), (QStringList{"RGBA.DDS", "Format: 6408", "Type: 5121", "Size: 262144", "Height: 256",
                                      "Width: 256", "Bit Depth: 4", "MIPMAP Levels: 0"}));
    // WIDE.DDS sorts after RGBA.DDS, so it is shown only once clicked. Size is width × height ×
    // bit depth: 512 × 256 × 4 = 524288 here and 256 × 256 × 4 = 262144 for RGBA.DDS. The mip
    // label counts the levels below the full size, so three levels show 2 and one level shows 0.
    Click(*w, "WIDE.DDS");
    QCOMPARE(Labels(*w), (QStringList{"WIDE.DDS", "Format: 6408", "Type: 5121", "Size: 524288", "Height: 256",
                                      "Width: 512", "Bit Depth: 4", "MIPMAP Levels: 2"}));
    // The decoded picture keeps the file's own size, whatever the size of the view.
    QCOMPARE(w->PImageViewer->Picture().size(), QSize(512, 256));
    QCOMPARE(w->viewStack->currentWidget(), w->PImageViewer);
    QCOMPARE(w->propertiesStack->currentWidget(), w->PImageProperties);
    // TBViewer is on for pictures; dispatch shows that a model turns it off.
    QVERIFY(w->TBViewer->isEnabled());
  }

  void picturesAreUpright_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // Four different colours in a 64 x 32 picture, so a picture read flipped or mirrored fails
    // CheckQuadrants.
    const RgbaImage q = MakeQuadrants(64, 32, kQuadrants);
    const auto add = [](const char* name, const std::string& bytes) {
      QTest::newRow(name) << QString(name) << QByteArray::fromStdString(bytes);
    };
    // The two TGA rows store their rows in opposite orders, so both of the decoder's row-order
    // paths must give the same upright picture.
    add("BOTTOMUP.TGA", EncodeTGA(q, TgaOrigin::BottomLeft, false));
    add("TOPDOWN.TGA", EncodeTGA(q, TgaOrigin::TopLeft, true));
    add("QUADS.DDS", EncodeDDS(q, DdsFormat::DXT5));
    add("QUADS.BMP", EncodeBMP(q, 24));
  }
  void picturesAreUpright() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    auto w = Open({{.name = name.toStdString(), .content = bytes.toStdString()}});
    // The window is much larger than 64 x 32, so the whole picture fits and PictureRect covers it
    // at scale 1.
    w->resize(900, 700);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    CheckQuadrants(w->PImageViewer->Picture());
    // On screen too: the picture is centred in the view, drawn as stored.
    const QRect shown = w->PImageViewer->PictureRect().toRect();
    QCOMPARE(shown.size(), QSize(64, 32));
    // Grabbing the viewport inside PictureRect checks what was painted, not only what was decoded.
    CheckQuadrants(w->PImageViewer->viewport()->grab(shown).toImage());
  }

  void zoom() {
    auto w = Open({{.name = "A.DDS", .content = Flat(64, 32, kQuadrants[0], DdsFormat::DXT1)},
                   {.name = "B.DDS", .content = Flat(16, 16, kQuadrants[1], DdsFormat::DXT1)}});
    // Joins the zoom scale and the enabled state of the three zoom buttons into one string, so
    // each step is checked with a single comparison.
    const auto state = [&] {
      return QString("%1 in=%2 out=%3 reset=%4")
          .arg(static_cast<double>(w->Images().ZoomScale()))
          .arg(w->TBZoomIn->isEnabled())
          .arg(w->TBZoomOut->isEnabled())
          .arg(w->TBZoomReset->isEnabled());
    };
    // At scale 1, reset is off because it would change nothing.
    QCOMPARE(state(), QString("1 in=1 out=1 reset=0"));
    QStringList seen;
    for (int i = 0; i < 2; ++i) {
      w->TBZoomIn->click();
      seen << state();
    }
    for (int i = 0; i < 4; ++i) {
      w->TBZoomOut->click();
      seen << state();
    }
    // Each click doubles or halves the scale: 1, 2, 4, where zoom in turns off; then 4, 2, 1, 0.5,
    // 0.25, where zoom out turns off. Reset is on at every scale except 1.
    QCOMPARE(seen, (QStringList{"2 in=1 out=1 reset=1", "4 in=0 out=1 reset=1", "2 in=1 out=1 reset=1",
                                "1 in=1 out=1 reset=0", "0.5 in=1 out=1 reset=1", "0.25 in=1 out=0 reset=1"}));
    w->TBZoomResetClick();
    QCOMPARE(state(), QString("1 in=1 out=1 reset=0"));
    // A new picture is shown at the current zoom.
    w->TBZoomInClick();
    // Zoom in from 1 gives 2, so the 16 x 16 B.DDS is drawn 32 x 32: the scale outlives the change
    // of picture.
    Click(*w, "B.DDS");
    QCOMPARE(w->PImageViewer->Scale(), 2.0f);
    QCOMPARE(w->PImageViewer->PictureRect().size(), QSizeF(32, 32));
  }

  void dispatch() {
    // Listed sorted as A.DDS, B.TGA, CAR.GMT, GONE.DDS, NOTES.TXT, WAVE.ANM, so row 0 is A.DDS.
    auto w = Open({{.name = "A.DDS", .content = Flat(32, 32, kQuadrants[0], DdsFormat::DXT1)},
                   {.name = "B.TGA", .content = EncodeTGA(MakeQuadrants(8, 8, kQuadrants), TgaOrigin::TopLeft, false)},
                   {.name = "NOTES.TXT", .content = "just some text"},
                   {.name = "WAVE.ANM", .content = "anm"},
                   {.name = "GONE.DDS", .content = "x"},
                   {.name = "CAR.GMT", .content = "not really a model"}});
    // Deletes the unpacked copy after the archive was opened, so the entry stays listed while its
    // file is gone from the work folder.
    QFile::remove(QString::fromStdString(w->Document().WorkFolder()) + "GONE.DDS");
    QCOMPARE(w->PImageProperties->LImageName->text(), QString("A.DDS"));
    const QStringList shownA = Labels(*w);

    // An animation after a picture: the picture stays.
    Click(*w, "WAVE.ANM");
    QCOMPARE(Labels(*w), shownA);
    QCOMPARE(w->viewStack->currentWidget(), w->PImageViewer);
    // A missing file changes nothing.
    Click(*w, "GONE.DDS");
    QCOMPARE(Labels(*w), shownA);

    // Not a picture at all: what the library says of it, and no message.
    Click(*w, "NOTES.TXT");
    QCOMPARE(w->PImageProperties->LImageName->text(), QString("NOTES.TXT"));
    // Only the prefix is checked; the value is whatever the picture library reports for plain
    // text.
    QVERIFY(w->PImageProperties->LImageWidth->text().startsWith("Width: "));
    QVERIFY(w->StatusBar->currentMessage().isEmpty());

    // Two rows: "<Multiple Selected>", the other labels empty, a blank picture.
    Click(*w, "B.TGA");
    // Adds row 0, A.DDS, to the selection without clearing B.TGA, and the click that follows sees
    // two selected rows.
    w->VST->selectionModel()->select(w->VST->Model()->index(0, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w->VSTClick();
    QCOMPARE(Labels(*w), (QStringList{"<Multiple Selected>", "", "", "", "", "", "", ""}));
    const QImage blank = w->PImageViewer->Picture();
    QCOMPARE(blank.size(), QSize(8, 8));
    QCOMPARE(blank.pixelColor(4, 4), kAppWorkspaceColour);

    // A model: the model view and the material panel in front, the zoom bar off;
    // an animation then brings the image view back as it was.
    Click(*w, "CAR.GMT");
    // The model view reports what does not decode, and comes forward all the same.
    QCOMPARE(dialogs_->errors.size(), std::size_t{1});
    QVERIFY(dialogs_->errors[0].starts_with(kGMTDecoderErrorPrefix));
    // Cleared here because cleanup fails on any error left in the list.
    dialogs_->errors.clear();
    QCOMPARE(w->viewStack->currentWidget(), w->POpenGLViewer);
    QCOMPARE(w->propertiesStack->currentWidget(), w->PModelProperties);
    QVERIFY(!w->TBViewer->isEnabled());
    Click(*w, "WAVE.ANM");
    QCOMPARE(w->viewStack->currentWidget(), w->PImageViewer);
    // The image labels are those shown before the model, the multiple selection, not anything
    // about CAR.GMT.
    QCOMPARE(w->PImageProperties->LImageName->text(), QString("<Multiple Selected>"));

    // Shift released alone shows the focused entry again.
    Click(*w, "A.DDS");
    // Reset clears what the image view shows, so the labels can only match shownA again if the
    // Shift release shows A.DDS anew.
    w->Images().Reset();
    QTest::keyRelease(w->VST, Qt::Key_Shift);
    QCOMPARE(Labels(*w), shownA);
  }

  void viewMenuFollowsOptions() {
    auto w = Open({});
    QStringList menus;
    for (QAction* menu : w->menuBar()->actions()) menus << menu->text();
    QCOMPARE(menus, (QStringList{"File", "Options", "View", "Help"}));
    QCOMPARE(w->View1->objectName(), QString("View1"));
    QStringList items;
    // Each entry joins object name, text and shortcut with spaces, so an item without a shortcut
    // ends in a space; only the first three View items are compared.
    for (QAction* item : w->View1->actions()) items << item->objectName() + " " + item->text() + " " + item->shortcut().toString();
    QCOMPARE(items.mid(0, 3), (QStringList{"ShowAlpha1 Show Alpha ", "NextMipLevel1 Next Mip Level PgDown",
                                           "PreviousMipLevel1 Previous Mip Level PgUp"}));
    // Show Alpha is a toggle and starts off, so pictures are drawn opaque until it is triggered.
    QVERIFY(w->ImageViewItems->ShowAlpha1->isCheckable());
    QVERIFY(!w->ImageViewItems->ShowAlpha1->isChecked());
  }

  void showAlphaDrawsTheAlphaOverACheckerboard() {
    // Left half transparent red, right half opaque green.
    const std::uint32_t halves[4] = {PackRgba(255, 0, 0, 0), PackRgba(0, 255, 0, 255), PackRgba(255, 0, 0, 0),
                                     PackRgba(0, 255, 0, 255)};
    // RGBA32 stores alpha exactly, unlike the block formats, so the left half's alpha is exactly
    // 0.
    auto w = Open({{.name = "ALPHA.DDS", .content = EncodeDDS(MakeQuadrants(64, 32, halves), DdsFormat::RGBA32)}});
    w->resize(900, 700);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Grabs the painted pixels inside PictureRect. At scale 1 the 64 x 32 picture maps one to one,
    // so x = 2 lies in the transparent half and x = 50 in the opaque half.
    const auto shown = [&] { return w->PImageViewer->viewport()->grab(w->PImageViewer->PictureRect().toRect()).toImage(); };

    // Opaque, as the view always drew: the transparent half in its colour.
    QImage opaque = shown();
    QVERIFY2(Near(opaque.pixelColor(2, 2), Qt::red), qPrintable(opaque.pixelColor(2, 2).name()));
    QVERIFY(Near(opaque.pixelColor(50, 2), Qt::green));

    w->ImageViewItems->ShowAlpha1->trigger();
    QImage alpha = shown();
    QVERIFY2(Near(alpha.pixelColor(2, 2), kCheckerLight), qPrintable(alpha.pixelColor(2, 2).name()));
    // The checkerboard's squares are kCheckerSquare pixels wide and start light at the picture's
    // top-left corner: one square to the right is dark, one square right and one down is light
    // again.
    QVERIFY(Near(alpha.pixelColor(kCheckerSquare + 2, 2), kCheckerDark));
    QVERIFY(Near(alpha.pixelColor(kCheckerSquare + 2, kCheckerSquare + 2), kCheckerLight));
    QVERIFY(Near(alpha.pixelColor(50, 2), Qt::green));
    // The picture itself keeps its alpha; another picture is shown the same way.
    QCOMPARE(w->PImageViewer->Picture().pixelColor(2, 2).alpha(), 0);

    // A second trigger turns the toggle off, and the transparent half is drawn red again.
    w->ImageViewItems->ShowAlpha1->trigger();
    QVERIFY(Near(shown().pixelColor(2, 2), Qt::red));
  }

  void mipLevelsAreWalked() {
    // A levels argument of 0 gives the full chain: 256 x 128 halves eight times down to 1 x 1,
    // nine levels in all, which the properties show as "MIPMAP Levels: 8".
    auto w = Open({{.name = "MIPS.DDS", .content = EncodeDDS(MakeQuadrants(256, 128, kQuadrants), DdsFormat::DXT5, 0)},
                   {.name = "OTHER.DDS", .content = Flat(16, 16, kQuadrants[1], DdsFormat::DXT1)}});
    w->show();
    w->activateWindow();
    // Key clicks reach the view's shortcuts only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    Click(*w, "MIPS.DDS");
    const QStringList labels = Labels(*w);
    QCOMPARE(labels.last(), QString("MIPMAP Levels: 8"));
    // Page Up and Page Down step through mip levels while the image view has focus; the list keeps
    // its own Page Down, checked further on.
    w->PImageViewer->setFocus();
    const auto state = [&] {
      return QString("%1 x %2 | %3")
          .arg(w->PImageViewer->Picture().width())
          .arg(w->PImageViewer->Picture().height())
          .arg(w->StatusBar->currentMessage());
    };

    QTest::keyClick(w->PImageViewer, Qt::Key_PageUp);  // at the first level: nothing
    QCOMPARE(state(), QString("256 x 128 | "));
    QStringList seen;
    for (int i = 0; i < 9; ++i) {  // the last one is past the last level: nothing
      QTest::keyClick(w->PImageViewer, Qt::Key_PageDown);
      seen << state();
      QCOMPARE(Labels(*w), labels);
      if (i == 1) CheckQuadrants(w->PImageViewer->Picture());  // level 2, still upright
    }
    // The status numbers levels from 0 and counts all nine. The ninth Page Down, at level 8,
    // leaves both picture and message unchanged.
    QCOMPARE(seen, (QStringList{"128 x 64 | Mip level 1 of 9: 128 x 64", "64 x 32 | Mip level 2 of 9: 64 x 32",
                                "32 x 16 | Mip level 3 of 9: 32 x 16", "16 x 8 | Mip level 4 of 9: 16 x 8",
                                "8 x 4 | Mip level 5 of 9: 8 x 4", "4 x 2 | Mip level 6 of 9: 4 x 2",
                                "2 x 1 | Mip level 7 of 9: 2 x 1", "1 x 1 | Mip level 8 of 9: 1 x 1",
                                "1 x 1 | Mip level 8 of 9: 1 x 1"}));
    QTest::keyClick(w->PImageViewer, Qt::Key_PageUp);
    QCOMPARE(state(), QString("2 x 1 | Mip level 7 of 9: 2 x 1"));
    // The menu item steps back one level just as Page Up does: level 7 to level 6.
    w->ImageViewItems->PreviousMipLevel1->trigger();
    QCOMPARE(state(), QString("4 x 2 | Mip level 6 of 9: 4 x 2"));

    // Page Down in the list keeps its own meaning: the list's last row, shown.
    w->VST->setFocus();
    // OTHER.DDS is the last of the two rows, and moving there shows it at its own 16 x 16 size.
    QTest::keyClick(w->VST, Qt::Key_PageDown);
    QCOMPARE(w->PImageProperties->LImageName->text(), QString("OTHER.DDS"));
    QCOMPARE(w->PImageViewer->Picture().size(), QSize(16, 16));

    // A new picture starts at the full size.
    Click(*w, "MIPS.DDS");
    QCOMPARE(w->PImageViewer->Picture().size(), QSize(256, 128));
    // Showing a picture resets the mip level to 0, whatever level the previous one was at.
    QCOMPARE(w->Images().MipLevel(), 0);
    w->ImageViewItems->NextMipLevel1->trigger();
    QCOMPARE(state(), QString("128 x 64 | Mip level 1 of 9: 128 x 64"));
    QCOMPARE(Labels(*w), labels);
  }

  void undecodablePicturesCostOnlyThemselves() {
    // Set before Open, so the decoder built for this window acts on the crash and hang markers.
    qputenv(protocol::kTestFaultsVariable, "1");
    auto w = Open({{.name = "A.DDS", .content = Flat(32, 32, kQuadrants[0], DdsFormat::DXT1)},
                   {.name = "CRASH.DDS", .content = std::string(protocol::kCrashMarker) + " and more"},
                   {.name = "DAMAGED.DDS", .content = DamagedDDS()},
                   {.name = "HANG.DDS", .content = std::string(protocol::kHangMarker) + " and more"}},
                  std::chrono::milliseconds(800));
    w->show();
    for (const char* name : {"CRASH.DDS", "DAMAGED.DDS", "HANG.DDS"}) {
      // Showing A.DDS first means the size check below proves that the failed picture replaced it
      // on screen.
      Click(*w, "A.DDS");
      QCOMPARE(w->PImageViewer->Picture().size(), QSize(32, 32));
      Click(*w, name);
      QCOMPARE(w->PImageProperties->LImageName->text(), QString(name));
      QCOMPARE(w->StatusBar->currentMessage(), QString("The picture %1 could not be decoded").arg(name));
      const QImage picture = w->PImageViewer->Picture();
      QVERIFY(picture.size() != QSize(32, 32));
      // A failed decode leaves either no picture at all or a blank one in the workspace colour.
      if (!picture.isNull()) QCOMPARE(picture.pixelColor(0, 0), kAppWorkspaceColour);
    }
    // The editor and its document carry on.
    Click(*w, "A.DDS");
    QCOMPARE(w->PImageProperties->LImageWidth->text(), QString("Width: 32"));
    // Failed pictures do not take their entries out of the archive: all four remain.
    QCOMPARE(w->Document().Archive().GTREntries.size(), std::size_t{4});
    qunsetenv(protocol::kTestFaultsVariable);
  }
};

QTEST_MAIN(ImageViewTest)
#include "image_view_test.moc"

// Selecting a 4096 x 4096 DXT5 DDS with 13 mip levels in the editor, from the mouse click
// on its row until the image view holds its picture, ready to paint, against DevIL's
// decode alone in this process (ilLoadImage and the conversion to RGBA), measured in
// the same run in alternating rounds. Also shown: the first selection (the decoder's
// memory still cold) and the view's first paint after a selection.
//   gui_picture_bench [ROUNDS] [SIZE]
#include <IL/il.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "picture/picture_writer.h"
#include "bench_hosts.h"
#include "ui/main_window.h"
#include "workers/workers.h"

using namespace arvenor;
using arvenor::bench::SilentDialogs;
using arvenor::bench::NoHost;

namespace {

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// Takes the upper middle value for an even count; every vector passed here holds at least one
// value, since rounds must be positive.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Reads the first three fields of /proc/loadavg, the 1, 5 and 15 minute load averages on Linux, so
// a busy machine shows in the report; without that file the result is just two spaces.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

// encodeName gives the path in the system's local file-name encoding.
void Write(const QString& path, const std::string& bytes) {
  std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// DevIL alone, in this process: load and convert to RGBA.
bool DevilDecode(const std::string& path) {
  ILuint image = 0;
  ilGenImages(1, &image);
  ilBindImage(image);
  ilLoadImage(path.c_str());
  // The conversion runs only when loading left no error, and the image is deleted either way, so
  // repeated rounds do not pile up images.
  const bool ok = ilGetError() == IL_NO_ERROR && ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE);
  ilDeleteImages(1, &image);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  const int size = argc > 2 ? std::atoi(argv[2]) : 4096;
  // Sizes below 4 are refused, since DXT5 encodes pixels in 4 x 4 blocks.
  if (rounds <= 0 || size < 4) {
    std::fprintf(stderr, "usage: gui_picture_bench [ROUNDS] [SIZE]\n");
    return 2;
  }
  std::printf("load average at start: %s\n", LoadAverage().c_str());

  QTemporaryDir scratch;
  const QString files = scratch.filePath("files"), archive = scratch.filePath("pictures.gtr");
  QDir().mkpath(files);
  Write(QDir(files).filePath("BIG.DDS"),
        picture::EncodeDDS(picture::MakePattern(size, size), picture::DdsFormat::DXT5, 0));
  // The small entry is where each timed selection starts from, so that clicking the big one always
  // changes the selection.
  Write(QDir(files).filePath("SMALL.DDS"),
        picture::EncodeDDS(picture::MakePattern(64, 64), picture::DdsFormat::DXT5, 0));
  {
    // These objects live only for the packing and are gone before the window is built.
    ArchiveTable table;
    NoHost host;
    WorkerFlags flags;
    if (!RunFiles2GTR(WorkerContext{table, host, flags}, files.toStdString(), archive.toStdString())) {
      std::fprintf(stderr, "cannot make the archive\n");
      return 1;
    }
  }

  // DevIL must be initialised before DevilDecode's first call.
  ilInit();
  SilentDialogs dialogs;
  picture::PictureDecoderOptions pictures;
  pictures.helperPath = ARVENOR_PICTURE_HELPER;
  TFArvenorMain window(dialogs, nullptr, pictures);
  window.resize(1000, 760);
  window.show();
  // Waits until the window is exposed, so that the rows have on-screen rectangles to click.
  if (!QTest::qWaitForWindowExposed(&window)) {
    std::fprintf(stderr, "the window was not shown\n");
    return 1;
  }
  window.FormCreate({archive});
  QApplication::processEvents();
  // DevIL decodes the same unpacked file that the editor shows, taken from the editor's work
  // folder.
  const std::string bigFile = window.Document().WorkFolder() + "BIG.DDS";

  // Searches the model's rows by name and returns the cell rectangle in the name column; an empty
  // QRect means the name was not found, which the check below turns into a failure.
  const auto rowOf = [&](const char* name) {
    for (int i = 0; i < window.VST->Model()->rowCount(); ++i)
      if (window.VST->Model()->Row(i).Name == name) return window.VST->visualRect(window.VST->Model()->index(i, kColumnName));
    return QRect();
  };
  const QRect big = rowOf("BIG.DDS"), small = rowOf("SMALL.DDS");
  if (big.isNull() || small.isNull()) {
    std::fprintf(stderr, "the entries are not listed (%d rows)\n", window.VST->Model()->rowCount());
    return 1;
  }
  const auto click = [&](const QRect& row) { QTest::mouseClick(window.VST->viewport(), Qt::LeftButton, {}, row.center()); };

  // One selection: the click on the row until the view holds the picture.
  const auto select = [&](double& paint) {
    click(small);
    // Handles the first click's events before the timer starts, so the small picture's work is not
    // counted.
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    click(big);
    // The timer stops as soon as the click returns; the size check then requires the big picture
    // to be in the view already, so the time covers all the work the click did.
    const double ms = Ms(t);
    if (window.PImageViewer->Picture().size() != QSize(size, size)) {
      std::fprintf(stderr, "the picture was not shown\n");
      std::exit(1);
    }
    t.restart();
    // Painting is timed on its own, right after the selection.
    window.PImageViewer->viewport()->repaint();
    paint = Ms(t);
    return ms;
  };

  double paint = 0;
  // The first selection runs with DevIL's and the editor's memory still cold and stays out of the
  // medians.
  const double first = select(paint);
  std::vector<double> devil, selection, paints;
  for (int round = 0; round < rounds; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      // Alternates which one goes first: in even rounds DevIL runs on turn 0 and the editor on
      // turn 1, in odd rounds the other way round.
      if ((turn == 0) == (round % 2 == 0)) {
        QElapsedTimer t;
        t.start();
        if (!DevilDecode(bigFile)) {
          std::fprintf(stderr, "DevIL cannot decode %s\n", bigFile.c_str());
          return 1;
        }
        devil.push_back(Ms(t));
      } else {
        selection.push_back(select(paint));
        paints.push_back(paint);
      }
    }
  }
  const double d = Median(devil), s = Median(selection);
  std::printf("picture: %d x %d DXT5 with all mip levels\n", size, size);
  std::printf("DevIL in process (load, convert to RGBA):      %8.1f ms (median of %d)\n", d, rounds);
  std::printf("editor: click until the picture is ready:      %8.1f ms (median of %d)\n", s, rounds);
  std::printf("editor: the first selection after start:       %8.1f ms\n", first);
  std::printf("editor: the view's first paint afterwards:     %8.1f ms (median)\n", Median(paints));
  // The ratio is only printed; the exit code is 0 whenever the run gets this far.
  std::printf("ratio: %.2fx DevIL's decode (target: at most 1.5x)\n", s / d);
  std::printf("load average at end: %s\n", LoadAverage().c_str());
  return 0;
}

// Makes the demo archive that the run script opens: a GMT model of four materials
// with its DDS textures (DXT1 and DXT5, all mip levels), a TGA, a BMP, a JPG and an
// ANM entry, packed by the pack worker. Some names hold underscores, as game files'
// names do, so that the entry list shows them.
//   make_demo_archive OUT.gtr
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "image_writers.h"
#include "model/gmt_builder.h"
#include "cli/console_host.h"
#include "workers/workers.h"

using namespace arvenor;
using namespace arvenor::demo;

namespace {

bool Write(const QString& path, const std::string& bytes) {
  std::ofstream out(path.toStdString(), std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

QImage Checker(int size, QColor a, QColor b, const QString& label) {
  QImage image(size, size, QImage::Format_ARGB32);
  QPainter p(&image);
  const int cell = size / 8;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) p.fillRect(x * cell, y * cell, cell, cell, (x + y) % 2 ? a : b);
  }
  p.setPen(Qt::white);
  p.setFont(QFont("DejaVu Sans", size / 6, QFont::Bold));
  p.drawText(image.rect(), Qt::AlignCenter, label);
  return image;
}

QImage Glass(int size) {
  // Blue glass whose alpha falls from opaque at the edge to clear in the middle.
  QImage image(size, size, QImage::Format_ARGB32);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double dx = (x - size / 2.0) / (size / 2.0), dy = (y - size / 2.0) / (size / 2.0);
      const double r = std::min(1.0, std::sqrt(dx * dx + dy * dy));
      image.setPixel(x, y, qRgba(90, 160, 230, static_cast<int>(60 + 195 * r)));
    }
  }
  return image;
}

QImage Chrome(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, size);
  g.setColorAt(0, QColor(250, 250, 255));
  g.setColorAt(0.5, QColor(120, 120, 130));
  g.setColorAt(1, QColor(220, 220, 230));
  p.fillRect(image.rect(), g);
  return image;
}

QImage Sky(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, QColor(20, 30, 90));
  g.setColorAt(1, QColor(240, 150, 60));
  p.fillRect(image.rect(), g);
  p.setBrush(QColor(255, 250, 220));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(w * 0.75, h * 0.3), h * 0.12, h * 0.12);
  return image;
}

QImage Logo(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(250, 250, 245));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(160, 30, 30), 4));
  p.drawRect(image.rect().adjusted(4, 4, -5, -5));
  p.setPen(QColor(40, 40, 60));
  p.setFont(QFont("DejaVu Sans", h / 4, QFont::Bold));
  p.drawText(image.rect(), Qt::AlignCenter, "ARVENOR");
  return image;
}

QImage Photo(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, QColor(110, 170, 240));
  sky.setColorAt(0.6, QColor(200, 225, 250));
  sky.setColorAt(0.61, QColor(70, 130, 60));
  sky.setColorAt(1, QColor(40, 90, 40));
  p.fillRect(image.rect(), sky);
  p.setBrush(QColor(60, 60, 70));
  p.setPen(Qt::NoPen);
  p.drawPolygon(QPolygonF{{0.0, h * 0.62}, {w * 0.3, h * 0.25}, {w * 0.55, h * 0.62}});
  p.drawPolygon(QPolygonF{{w * 0.4, h * 0.62}, {w * 0.7, h * 0.32}, {w * 1.0, h * 0.62}});
  return image;
}

std::string Jpeg(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 85);
  return bytes.toStdString();
}

// A small key-frame animation: a header, then frames of bone rotations.
std::string Animation() {
  std::string out = "ANM1";
  const int frames = 30, bones = 4;
  for (int v : {frames, bones}) out.append(reinterpret_cast<const char*>(&v), 4);
  for (int f = 0; f < frames; ++f) {
    for (int b = 0; b < bones; ++b) {
      const float angle = static_cast<float>(std::sin(f * 0.2 + b) * 45.0);
      out.append(reinterpret_cast<const char*>(&angle), 4);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_archive OUT.gtr\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTemporaryDir folder;
  if (!folder.isValid()) {
    std::fprintf(stderr, "cannot make a temporary folder\n");
    return 1;
  }
  const auto at = [&](const char* name) { return folder.filePath(name); };

  // The model: four tori, one per material; the rim's bitmap is named as a TGA and
  // found as RIM.DDS, the chrome gets a second bitmap that asks for the
  // environment pass.
  GeneratedModelOptions options;
  options.materialCount = 4;
  options.facesPerObject = 512;
  options.textures = {"body.dds", "glass.dds", "rim.tga", "chrome.dds"};
  TGMT100 model = GenerateModel(options);
  // The view looks at the origin from 4 units whatever the model's size: scale the
  // ring of tori (about 10 units across) to fit it.
  for (TGMT_ObjectHeader& object : model.Cube.Objects)
    for (TGMT_Vertex& vertex : object.Vertices)
      for (float& coordinate : vertex.Position) coordinate *= 0.3f;
  TGMT100_Bitmap env = MakeBitmap("envmap");
  env.Params[0] = 0x800000;
  model.Materials[3].Bitmaps.push_back(env);
  model.Materials[3].BitmapCount = static_cast<std::int32_t>(model.Materials[3].Bitmaps.size());

  bool ok = Write(at("DEMO.GMT"), BuildGMT100(model));
  ok = ok && Write(at("BODY.DDS"), EncodeDDS(Checker(128, QColor(180, 40, 40), QColor(230, 200, 60), "BODY"),
                                             DxtFormat::DXT1));
  ok = ok && Write(at("GLASS.DDS"), EncodeDDS(Glass(64), DxtFormat::DXT5));
  ok = ok && Write(at("RIM.DDS"), EncodeDDS(Checker(64, QColor(30, 30, 30), QColor(90, 90, 90), ""), DxtFormat::DXT1));
  ok = ok && Write(at("CHROME.DDS"), EncodeDDS(Chrome(64), DxtFormat::DXT1));
  ok = ok && Write(at("BG_SKY.TGA"), EncodeTGA(Sky(128, 64)));
  ok = ok && Write(at("ARVENOR_LOGO.BMP"), EncodeBMP(Logo(160, 60)));
  ok = ok && Write(at("PHOTO.JPG"), Jpeg(Photo(200, 120)));
  ok = ok && Write(at("FLAG_WAVE.ANM"), Animation());
  if (!ok) {
    std::fprintf(stderr, "cannot write the demo files\n");
    return 1;
  }

  ArchiveTable table;
  ConsoleHost host(std::cerr, false);
  WorkerFlags flags;
  if (!RunFiles2GTR(WorkerContext{table, host, flags}, folder.path().toStdString(), argv[1])) {
    std::fprintf(stderr, "packing %s failed\n", argv[1]);
    return 1;
  }
  std::printf("%s: %d entries\n", argv[1], table.GTRHeader.EntryCount);
  return 0;
}

// Draws the application icon: a blue tile holding a stack of three archive slabs.
// One drawing, written as PNG pictures of every size the program carries and as an
// SVG picture, in the icon-theme layout. The output is committed under
// resources/icons/; run this again after changing the drawing:
//   make_app_icon resources/icons
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <vector>

namespace {

// Each size gets its own hicolor/NxN/apps folder in main.
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// All rectangles below are in these units; Draw scales them by size/256, so 16 px gives 0.0625.
constexpr double kUnits = 256;  // the drawing's own size

struct Slab {
  QRectF rect;
  QColor fill;
};

// Leaves a 12-unit margin on every side, since 12 + 232 = 244.
const QRectF kTile(12, 12, 232, 232);
constexpr double kTileRadius = 44;
const QColor kTileTop(58, 110, 196);
const QColor kTileBottom(24, 52, 110);
const QColor kOutline(20, 28, 48);
constexpr double kOutlineWidth = 8;
constexpr double kSlabRadius = 14;
// Listed from the bottom up, each 48 high and touching the next at y = 160 and 112. They are drawn
// in this order, so each upper slab's outline covers the shared edge.
const std::vector<Slab> kSlabs = {
    {QRectF(52, 160, 152, 48), QColor(214, 120, 28)},
    {QRectF(52, 112, 152, 48), QColor(238, 160, 48)},
    {QRectF(52, 64, 152, 48), QColor(252, 206, 92)},
};
// The label on the top slab.
const QRectF kLabel(100, 80, 56, 16);
const QColor kLabelColour(255, 252, 240);

QString Colour(const QColor& c) { return c.name(QColor::HexRgb); }

// Paints in premultiplied ARGB, the format QPainter handles best, then converts to plain ARGB32
// for saving. Order: gradient tile, outlined slabs, then the label without a pen.
QImage Draw(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / kUnits, size / kUnits);
  QLinearGradient gradient(kTile.topLeft(), kTile.bottomLeft());
  gradient.setColorAt(0, kTileTop);
  gradient.setColorAt(1, kTileBottom);
  p.setPen(Qt::NoPen);
  p.setBrush(gradient);
  p.drawRoundedRect(kTile, kTileRadius, kTileRadius);
  // Small pictures get thicker lines, so that the slabs stay apart.
  const double outline = size <= 24 ? kOutlineWidth * 1.6 : kOutlineWidth;
  p.setPen(QPen(kOutline, outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  for (const Slab& slab : kSlabs) {
    p.setBrush(slab.fill);
    p.drawRoundedRect(slab.rect, kSlabRadius, kSlabRadius);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(kLabelColour);
  p.drawRoundedRect(kLabel, 6, 6);
  p.end();
  return image.convertToFormat(QImage::Format_ARGB32);
}

// Built from the same constants as Draw, but always with the normal outline width. Its gradient's
// 0-to-1 coordinates span the tile's own box, top to bottom, matching the QLinearGradient.
QString Svg() {
  QString svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
  svg += "  <defs>\n    <linearGradient id=\"tile\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n";
  svg += QString("      <stop offset=\"0\" stop-color=\"%1\"/>\n").arg(Colour(kTileTop));
  svg += QString("      <stop offset=\"1\" stop-color=\"%1\"/>\n").arg(Colour(kTileBottom));
  svg += "    </linearGradient>\n  </defs>\n";
  // style is inserted as given, so it must already be valid attribute text.
  const auto rect = [](const QRectF& r, double radius, const QString& style) {
    return QString("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" %6/>\n")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .arg(radius)
        .arg(style);
  };
  svg += rect(kTile, kTileRadius, "fill=\"url(#tile)\"");
  for (const Slab& slab : kSlabs) {
    svg += rect(slab.rect, kSlabRadius,
                QString("fill=\"%1\" stroke=\"%2\" stroke-width=\"%3\" stroke-linejoin=\"round\"")
                    .arg(Colour(slab.fill), Colour(kOutline))
                    .arg(kOutlineWidth));
  }
  svg += rect(kLabel, 6, QString("fill=\"%1\"").arg(Colour(kLabelColour)));
  svg += "</svg>\n";
  return svg;
}

}  // namespace

// Exits with 2 on wrong usage, 1 when a folder or file cannot be written, and 0 otherwise.
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_app_icon OUTPUT_FOLDER\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  for (const int size : kSizes) {
    // out goes to %1 and size fills both %2, for example out/hicolor/48x48/apps.
    const QString folder = QString("%1/hicolor/%2x%2/apps").arg(out).arg(size);
    if (!QDir().mkpath(folder) || !Draw(size).save(folder + "/arvenor.png", "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(folder));
      return 1;
    }
  }
  const QString scalable = out + "/hicolor/scalable/apps";
  QFile svg(scalable + "/arvenor.svg");
  // The checks run in order, so nothing is opened if the folder cannot be made; write returns -1
  // on failure.
  if (!QDir().mkpath(scalable) || !svg.open(QIODevice::WriteOnly) || svg.write(Svg().toUtf8()) < 0) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(svg.fileName()));
    return 1;
  }
  return 0;
}

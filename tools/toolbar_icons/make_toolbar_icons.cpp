// Draws the tool-bar icon strip: 15 icons of 16 x 16 pixels side by side in one
// 240 x 16 picture with alpha, icon k at x = 16 k. The strip is committed as
// resources/toolbar.png; run this again after changing a drawing:
//   make_toolbar_icons resources/toolbar.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Shared colours, so the parts that several icons reuse look the same in each.
const QColor kOutline(40, 40, 48);
const QColor kPaper(252, 252, 252);
const QColor kFolder(236, 190, 70);
const QColor kFolderDark(190, 140, 30);
const QColor kDisk(58, 96, 170);
const QColor kDiskLabel(235, 235, 240);
const QColor kGreen(40, 150, 60);
const QColor kRed(200, 40, 40);
const QColor kBlue(40, 90, 200);
const QColor kGlass(210, 230, 250);

// Draws a page whose top-right corner is folded by 3 pixels; the defaults fill most of the 16 x 16
// cell, and the copy and paste icons pass smaller boxes. Half-pixel coordinates keep 1-pixel
// antialiased outlines on whole pixels instead of smearing them across two.
void Page(QPainter& p, double x0 = 3.5, double y0 = 1.5, double w = 9, double h = 13) {
  QPainterPath path;
  path.moveTo(x0, y0);
  path.lineTo(x0 + w - 3, y0);
  path.lineTo(x0 + w, y0 + 3);
  path.lineTo(x0 + w, y0 + h);
  path.lineTo(x0, y0 + h);
  path.closeSubpath();
  p.setPen(QPen(kOutline, 1));
  p.setBrush(kPaper);
  p.drawPath(path);
  // The crease of the fold, drawn over the filled outline.
  p.drawLine(QPointF(x0 + w - 3, y0), QPointF(x0 + w - 3, y0 + 3));
  p.drawLine(QPointF(x0 + w - 3, y0 + 3), QPointF(x0 + w, y0 + 3));
}

void Floppy(QPainter& p) {
  p.setPen(QPen(kOutline, 1));
  p.setBrush(kDisk);
  p.drawRect(QRectF(1.5, 1.5, 13, 13));
  p.setBrush(kDiskLabel);
  p.drawRect(QRectF(3.5, 1.5, 9, 5));
  p.setBrush(QColor(30, 30, 30));
  p.drawRect(QRectF(4.5, 9.5, 7, 5));
  p.fillRect(QRectF(9, 2.5, 2, 3), kDisk);
}

// Draws a 2-pixel shaft and a filled triangular head whose tip sits 2 pixels beyond `to`. For
// example, (8, 11) to (8, 3) gives u = (0, -1), n = (1, 0), a tip at (8, 1) and base corners at
// (11, 5.5) and (5, 5.5). from and to must differ, because the direction is divided by their
// distance.
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour) {
  p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(from, to);
  QPointF d = to - from;
  double len = std::sqrt(d.x() * d.x() + d.y() * d.y());
  QPointF u = d / len, n(-u.y(), u.x());
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(QPolygonF{to + u * 2.0, to - u * 2.5 + n * 3.0, to - u * 2.5 - n * 3.0});
}

void Tray(QPainter& p) {
  p.setPen(QPen(kOutline, 1));
  p.setBrush(QColor(200, 200, 205));
  // The top edge dips between x 4.5 and 11.5 down to y 11.5, leaving the opening that the export
  // and import arrows cross.
  QPolygonF tray{{1.5, 9.5}, {1.5, 14.5}, {14.5, 14.5}, {14.5, 9.5}, {11.5, 9.5}, {10.5, 11.5}, {5.5, 11.5}, {4.5, 9.5}};
  p.drawPolygon(tray);
}

// Draws the handle first, then the lens over its inner end; the mark inside is green, red or blue
// by sign.
void Magnifier(QPainter& p, int sign) {  // +1 in, -1 out, 0 reset
  p.setPen(QPen(kOutline, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
  p.setPen(QPen(kOutline, 1.2));
  p.setBrush(kGlass);
  p.drawEllipse(QPointF(6.5, 6.5), 5, 5);
  p.setPen(QPen(sign == 0 ? kBlue : (sign > 0 ? kGreen : kRed), 1.6));
  if (sign == 0) {
    p.setFont(QFont("DejaVu Sans", 6, QFont::Bold));
    p.drawText(QRectF(1.5, 1.5, 10, 10), Qt::AlignCenter, "1");
  } else {
    p.drawLine(QPointF(4, 6.5), QPointF(9, 6.5));
    // The bar alone reads as minus; zooming in adds the upright to make a plus.
    if (sign > 0) p.drawLine(QPointF(6.5, 4), QPointF(6.5, 9));
  }
}

void Clipboard(QPainter& p) {
  p.setPen(QPen(kOutline, 1));
  p.setBrush(QColor(170, 120, 70));
  p.drawRoundedRect(QRectF(2.5, 2.5, 11, 12.5), 1, 1);
  p.setBrush(QColor(190, 190, 195));
  p.drawRect(QRectF(5.5, 1.5, 5, 3));
}

using Drawing = std::function<void(QPainter&)>;

// An icon's place in this list is its index: drawing k lands at x = 16 k, and the list's length
// sets the strip's width, so 15 icons give 240 pixels. Each drawing works in its own 16 x 16
// space.
std::vector<Drawing> Icons() {
  return {
      // 0 new: a blank page with a spark
      [](QPainter& p) {
        Page(p);
        // Three strokes crossing near (13.5, 11.5) make the spark at the page's lower right.
        p.setPen(QPen(QColor(240, 170, 0), 1.4));
        p.drawLine(QPointF(12, 10), QPointF(15, 13));
        p.drawLine(QPointF(15, 10), QPointF(12, 13));
        p.drawLine(QPointF(13.5, 9.5), QPointF(13.5, 13.5));
      },
      // 1 open: an open folder
      [](QPainter& p) {
        p.setPen(QPen(kOutline, 1));
        p.setBrush(kFolderDark);
        p.drawPolygon(QPolygonF{{1.5, 3.5}, {5.5, 3.5}, {6.5, 5.5}, {12.5, 5.5}, {12.5, 13.5}, {1.5, 13.5}});
        p.setBrush(kFolder);
        // The lighter front flap is drawn after the back, so it covers the back's lower part.
        p.drawPolygon(QPolygonF{{3.5, 7.5}, {15.5, 7.5}, {12.5, 13.5}, {1.5, 13.5}});
      },
      // 2 save: a floppy disk
      [](QPainter& p) { Floppy(p); },
      // 3 save as: a floppy disk with a pen
      [](QPainter& p) {
        Floppy(p);
        p.setPen(QPen(QColor(30, 30, 30), 1));
        p.setBrush(QColor(250, 210, 60));
        p.drawPolygon(QPolygonF{{9.5, 14.5}, {10.5, 11.5}, {15.5, 6.5}, {16, 9}, {12.5, 12.5}});
      },
      // 4 export: an arrow leaving a tray
      [](QPainter& p) {
        Tray(p);
        Arrow(p, QPointF(8, 11), QPointF(8, 3), kGreen);
      },
      // 5 import: an arrow entering a tray
      [](QPainter& p) {
        Tray(p);
        Arrow(p, QPointF(8, 1), QPointF(8, 8.5), kBlue);
      },
      // 6 entry: a page with lines of text
      [](QPainter& p) {
        Page(p);
        p.setPen(QPen(QColor(120, 120, 130), 1));
        for (double y = 6.5; y < 14; y += 2) p.drawLine(QPointF(5, y), QPointF(11, y));
      },
      // 7 remove: a red cross
      [](QPainter& p) {
        p.setPen(QPen(kRed, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
      },
      // 8 zoom in, 9 zoom out, 10 reset zoom
      [](QPainter& p) { Magnifier(p, +1); },
      [](QPainter& p) { Magnifier(p, -1); },
      [](QPainter& p) { Magnifier(p, 0); },
      // 11 about: a blue disc with an "i"
      [](QPainter& p) {
        p.setPen(QPen(QColor(20, 50, 130), 1));
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 4.8), 1.2, 1.2);
        p.drawRect(QRectF(7, 7, 2, 5.5));
      },
      // 12 copy: two overlapping pages
      [](QPainter& p) {
        Page(p, 1.5, 1.5, 8, 10);
        // The second page is drawn last, so it hides the part of the first that it overlaps.
        Page(p, 6.5, 4.5, 8, 10);
      },
      // 13 paste: a clipboard with a page
      [](QPainter& p) {
        Clipboard(p);
        Page(p, 6.5, 6.5, 8, 9);
      },
      // 14 save to model: a floppy disk with a small cube
      [](QPainter& p) {
        Floppy(p);
        p.setPen(QPen(kOutline, 1));
        p.setBrush(QColor(220, 60, 60));
        // Top, left and right faces in three shades, the top lightest, so the cube reads as solid.
        p.drawPolygon(QPolygonF{{9.5, 10.5}, {12.5, 9}, {15.5, 10.5}, {12.5, 12}});
        p.setBrush(QColor(160, 30, 30));
        p.drawPolygon(QPolygonF{{9.5, 10.5}, {12.5, 12}, {12.5, 15.5}, {9.5, 14}});
        p.setBrush(QColor(190, 45, 45));
        p.drawPolygon(QPolygonF{{12.5, 12}, {15.5, 10.5}, {15.5, 14}, {12.5, 15.5}});
      },
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_toolbar_icons OUT.png\n");
    return 2;
  }
  // The offscreen platform lets the tool run with no display. It must be set before
  // QGuiApplication is built, and text drawing, used by icon 10, needs that application.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const std::vector<Drawing> icons = Icons();
  QImage strip(16 * static_cast<int>(icons.size()), 16, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  for (std::size_t k = 0; k < icons.size(); ++k) {
    // Each icon gets its own transparent image, so antialiased edges cannot spill into a
    // neighbouring cell.
    QImage icon(16, 16, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    icons[k](p);
    // Painting on the icon has to end before the icon is read.
    p.end();
    QPainter s(&strip);
    // Source mode copies the icon's pixels, alpha included, instead of blending them onto the
    // strip.
    s.setCompositionMode(QPainter::CompositionMode_Source);
    s.drawImage(static_cast<int>(16 * k), 0, icon);
  }
  if (!strip.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

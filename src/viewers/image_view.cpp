/*
 * Draws one picture inside a scroll area. SetPicture stores the picture and, while the alpha is
 * hidden, builds an opaque RGB32 copy of it. paintEvent draws either that copy or the picture over
 * a checker brush, at the rectangle that PictureRect derives from the scale, the viewport size and
 * the scroll bar values. The scroll ranges are worked out again after every new picture, scale
 * change and resize. opaqueCurrent_ records whether opaque_ matches picture_, so turning the alpha
 * off only rebuilds the copy when a picture arrived while the alpha was shown.
 */
#include "viewers/image_view.h"

#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "picture/picture_decoder.h"

namespace arvenor {

namespace {

// A 32-bit picture in memory of its own (large ones backed by huge pages where the system
// has them: much cheaper to bring in than page by page).
QImage NewRgb32(QSize size) {
  // Each pixel takes four bytes and the rows are packed, matching the stride given to QImage
  // below: a 100 x 50 picture needs 20000 bytes. The sizes are multiplied as size_t, not int.
  const std::size_t bytes = static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height()) * 4;
  void* memory = picture::AllocatePixelMemory(bytes);
  struct Memory {
    void* data;
    std::size_t bytes;
  };
  // The cleanup function receives this record, so the pixels are freed with the same byte count
  // they were allocated with once no QImage shares them.
  auto* owner = new Memory{memory, bytes};
  QImage image(
      static_cast<uchar*>(memory), size.width(), size.height(), static_cast<qsizetype>(size.width()) * 4,
      QImage::Format_RGB32,
      [](void* info) {
        auto* m = static_cast<Memory*>(info);
        picture::FreePixelMemory(m->data, m->bytes);
        delete m;
      },
      owner);
  // On a null image, the memory and its record are released here and the failure is reported as
  // bad_alloc.
  if (image.isNull()) {
    picture::FreePixelMemory(memory, bytes);
    delete owner;
    throw std::bad_alloc();
  }
  return image;
}

// `rgba` (8-bit RGBA) into `out` (RGB32 of the same size) with every pixel opaque.
void CopyWithoutAlpha(const QImage& rgba, QImage& out) {
  const int width = rgba.width();
  uchar* target = out.bits();
  for (int y = 0; y < rgba.height(); ++y) {
    const uchar* from = rgba.constScanLine(y);
    // Each row is addressed through the stride of its own image.
    auto* to = reinterpret_cast<std::uint32_t*>(target + out.bytesPerLine() * y);
    for (int x = 0; x < width; ++x) {
      std::uint32_t v;  // R, G, B, A in memory
      std::memcpy(&v, from + 4 * x, 4);
      // On little-endian, the word holds A, B, G, R from the high byte down, so R moves to bits
      // 16-23, B moves to bits 0-7 and G stays. On big-endian, the word holds R, G, B, A, and a
      // shift right by 8 drops A. In both cases the top byte is forced to 0xFF.
      if constexpr (std::endian::native == std::endian::little)
        to[x] = 0xFF000000u | ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
      else
        to[x] = 0xFF000000u | (v >> 8);
    }
  }
}

QBrush CheckerBrush() {
  // The tile is two squares on a side: light, with dark squares at top-right and bottom-left.
  // Repeating it gives the checkerboard.
  QPixmap tile(2 * kCheckerSquare, 2 * kCheckerSquare);
  tile.fill(kCheckerLight);
  QPainter painter(&tile);
  painter.fillRect(kCheckerSquare, 0, kCheckerSquare, kCheckerSquare, kCheckerDark);
  painter.fillRect(0, kCheckerSquare, kCheckerSquare, kCheckerSquare, kCheckerDark);
  return QBrush(tile);
}

}  // namespace

TImageView::TImageView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QPalette workspace = palette();
  workspace.setColor(QPalette::Window, kAppWorkspaceColour);
  workspace.setColor(QPalette::Base, kAppWorkspaceColour);
  setPalette(workspace);
  // paintEvent fills the whole viewport with the workspace colour itself.
  viewport()->setAutoFillBackground(false);
  checker_ = CheckerBrush();
}

void TImageView::SetPicture(const QImage& picture) {
  picture_ = picture;
  // The old opaque copy belongs to the previous picture. It is rebuilt now if the alpha is hidden;
  // otherwise it is rebuilt on the next SetShowAlpha(false).
  opaqueCurrent_ = false;
  if (!showAlpha_) MakeOpaque();
  UpdateScrollBars();
  viewport()->update();
}

void TImageView::MakeOpaque() {
  opaqueCurrent_ = true;
  // A picture without alpha is shared as it is, with no pixels copied.
  if (!picture_.hasAlphaChannel()) {
    opaque_ = picture_;
  } else if (picture_.format() == QImage::Format_RGBA8888) {
    // The usual case, decoded pictures: one pass into pixels of our own, reused while
    // the size stays.
    if (opaque_.size() != picture_.size() || opaque_.format() != QImage::Format_RGB32 || !opaque_.isDetached() ||
        opaque_.constBits() == picture_.constBits()) {
      // The old pixels are dropped before the new allocation, so two buffers are not held at once.
      // A new buffer is needed on a change of size or format, when the pixels are shared with
      // another image, or when opaque_ is the picture itself, as it is after the branch above.
      opaque_ = QImage();
      opaque_ = NewRgb32(picture_.size());
    }
    CopyWithoutAlpha(picture_, opaque_);
  } else {
    // Other formats with alpha go through Qt's conversion, which yields a new image on every call.
    opaque_ = picture_.convertToFormat(QImage::Format_RGB32);
  }
}

void TImageView::Blank() {
  // A null picture stays null, and filling it does nothing, so only the background is drawn
  // afterwards.
  QImage blank = picture_.isNull() ? QImage() : QImage(picture_.size(), QImage::Format_RGB32);
  blank.fill(kAppWorkspaceColour);
  picture_ = blank;
  opaque_ = blank;
  opaqueCurrent_ = true;
  viewport()->update();
}

void TImageView::SetShowAlpha(bool show) {
  showAlpha_ = show;
  // The copy is built only if a picture came in while the alpha was shown.
  if (!showAlpha_ && !opaqueCurrent_) MakeOpaque();
  viewport()->update();
}

void TImageView::SetScale(float scale) {
  scale_ = scale;
  UpdateScrollBars();
  viewport()->update();
}

QRectF TImageView::PictureRect() const {
  const double w = picture_.width() * static_cast<double>(scale_);
  const double h = picture_.height() * static_cast<double>(scale_);
  const QSize area = viewport()->size();
  // floor keeps a centred picture on whole pixels. For example, a picture 200 wide at scale 0.5 in
  // a viewport 300 wide is 100 wide and starts at 100. A picture wider than the viewport starts at
  // minus the scroll value, so a value of 40 gives x = -40.
  const double x = w < area.width() ? std::floor((area.width() - w) / 2) : -horizontalScrollBar()->value();
  const double y = h < area.height() ? std::floor((area.height() - h) / 2) : -verticalScrollBar()->value();
  return {x, y, w, h};
}

void TImageView::UpdateScrollBars() {
  const QSize area = viewport()->size();
  // ceil counts a partly shown last pixel: 101 pixels at 0.5 is 50.5, which becomes 51, so a
  // viewport 40 wide scrolls from 0 to 11.
  const int w = static_cast<int>(std::ceil(picture_.width() * static_cast<double>(scale_)));
  const int h = static_cast<int>(std::ceil(picture_.height() * static_cast<double>(scale_)));
  horizontalScrollBar()->setRange(0, std::max(0, w - area.width()));
  horizontalScrollBar()->setPageStep(area.width());
  verticalScrollBar()->setRange(0, std::max(0, h - area.height()));
  verticalScrollBar()->setPageStep(area.height());
}

void TImageView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), kAppWorkspaceColour);
  if (picture_.isNull()) return;
  const QRectF shown = PictureRect();
  if (showAlpha_) {
    // Setting the brush origin at the picture's corner starts the checkerboard at the picture's
    // top-left, whatever the centring or scroll position.
    painter.setBrushOrigin(shown.topLeft());
    painter.fillRect(shown, checker_);
    painter.drawImage(shown, picture_);
  } else {
    painter.drawImage(shown, opaque_);
  }
}

void TImageView::resizeEvent(QResizeEvent* event) {
  // The base handler runs first, so the ranges use the new viewport size.
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

// PictureRect reads the scroll bar values itself, so scrolling only needs a repaint.
void TImageView::scrollContentsBy(int, int) { viewport()->update(); }

}  // namespace arvenor

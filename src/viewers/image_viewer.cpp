#include "viewers/image_viewer.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <new>

#include "viewers/hour_glass.h"

namespace arvenor {

namespace {

// The decoded picture as the view shows it: the decoded pixels, or, for a file that
// did not decode, a picture of the size the library reports (black, as the library's
// empty image converts, or blank when the decoder itself failed).
QImage PictureOf(const picture::DecodedPicture& decoded) {
  if (decoded.ok()) {
    QImage image(decoded.width, decoded.height, QImage::Format_RGBA8888);
    if (image.isNull()) throw std::bad_alloc();
    const std::size_t rowBytes = static_cast<std::size_t>(decoded.width) * 4;
    for (int y = 0; y < decoded.height; ++y) {
      std::memcpy(image.scanLine(y), decoded.rgba.data() + rowBytes * static_cast<std::size_t>(y), rowBytes);
    }
    return image;
  }
  const int width = std::max(decoded.query.width, 0), height = std::max(decoded.query.height, 0);
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull() && width > 0 && height > 0) throw std::bad_alloc();
  const bool libraryAnswered = decoded.status == picture::PictureStatus::LoadFailed ||
                               decoded.status == picture::PictureStatus::NoSuchMipLevel;
  image.fill(libraryAnswered ? QColor(Qt::black) : kAppWorkspaceColour);
  return image;
}

bool DecoderFailed(picture::PictureStatus status) {
  switch (status) {
    case picture::PictureStatus::Crashed:
    case picture::PictureStatus::TimedOut:
    case picture::PictureStatus::Refused:
    case picture::PictureStatus::HelperUnavailable:
      return true;
    default:
      return false;
  }
}

}  // namespace

ImageViewer::ImageViewer(ImageViewerControls controls, picture::PictureDecoder& decoder, UserMessages& messages,
                         QObject* parent)
    : QObject(parent), controls_(controls), decoder_(decoder), messages_(messages) {
  controls_.TBZoomReset->setEnabled(false);
  connect(controls_.TBZoomIn, &QToolButton::clicked, this, &ImageViewer::TBZoomInClick);
  connect(controls_.TBZoomOut, &QToolButton::clicked, this, &ImageViewer::TBZoomOutClick);
  connect(controls_.TBZoomReset, &QToolButton::clicked, this, &ImageViewer::TBZoomResetClick);
}

void ImageViewer::ShowImageEntry(const QString& path) {
  HourGlass hourGlass;
  const QString name = QFileInfo(path).fileName();
  try {
    const picture::DecodedPicture decoded = decoder_.Decode(QFile::encodeName(path).toStdString());
    const QImage image = PictureOf(decoded);
    ImagePropertiesPanel& p = *controls_.PImageProperties;
    const picture::PictureQuery& q = decoded.query;
    p.LImageName->setText(name);
    p.LImageFormat->setText("Format: " + QString::number(q.format));
    p.LImageType->setText("Type: " + QString::number(q.type));
    p.LImageSize->setText("Size: " + QString::number(q.sizeOfData));
    p.LImageHeight->setText("Height: " + QString::number(q.height));
    p.LImageWidth->setText("Width: " + QString::number(q.width));
    p.LImageBitDepth->setText("Bit Depth: " + QString::number(q.bpp));
    p.LImageMIPMAPLevels->setText("MIPMAP Levels: " + QString::number(q.numMipmaps));
    controls_.PImageViewer->SetPicture(image);
    if (DecoderFailed(decoded.status)) emit PictureNotDecoded(name);
  } catch (const std::bad_alloc&) {
    // The view keeps its previous picture.
    messages_.ShowError("Out of memory");
  }
}

void ImageViewer::Reset() {
  controls_.PImageViewer->Blank();
  controls_.PImageProperties->Clear();
}

void ImageViewer::ShowMultipleSelected() {
  controls_.PImageProperties->Clear();
  controls_.PImageProperties->LImageName->setText(kMultipleSelectedText);
  controls_.PImageViewer->Blank();
}

void ImageViewer::SetZoomScale(float scale) {
  zoomScale_ = scale;
  controls_.TBZoomIn->setEnabled(zoomScale_ < kMaxZoomScale);
  controls_.TBZoomOut->setEnabled(zoomScale_ > kMinZoomScale);
  controls_.TBZoomReset->setEnabled(zoomScale_ != 1.0f);
  controls_.PImageViewer->SetScale(zoomScale_);
}

void ImageViewer::TBZoomInClick() { SetZoomScale(std::min(zoomScale_ * 2.0f, kMaxZoomScale)); }

void ImageViewer::TBZoomOutClick() { SetZoomScale(std::max(zoomScale_ / 2.0f, kMinZoomScale)); }

void ImageViewer::TBZoomResetClick() { SetZoomScale(1.0f); }

}  // namespace arvenor

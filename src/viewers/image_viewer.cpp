/*
 * Shows a picture file in the image view and its properties panel. ShowImageEntry decodes the file
 * through the picture decoder, turns the result into a QImage with PictureOf, fills the labels
 * from the library's query values, and remembers the path and the number of mip levels.
 * ShowMipLevel decodes the same path again at another level. Both run under an hourglass and turn
 * bad_alloc into an error message; the remembered path and level change only after the view has
 * taken the picture. The zoom buttons double or halve the scale within kMinZoomScale and
 * kMaxZoomScale.
 */
#include "viewers/image_viewer.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <new>

#include "viewers/hour_glass.h"

namespace arvenor {

namespace {

// The decoded picture as the view shows it: the decoded pixels (taken over from
// `decoded`, in place, not copied), or, for a file that did not decode, a picture of the
// size the library reports (black, as the library's empty image converts, or blank when
// the decoder itself failed).
QImage PictureOf(picture::DecodedPicture& decoded) {
  if (decoded.ok()) {
    // The decoder's buffer is moved onto the heap so that the QImage can own it. Rows are packed
    // RGBA, four bytes per pixel.
    auto pixels = std::make_unique<picture::PixelBuffer>(std::move(decoded.rgba));
    QImage image(
        pixels->data(), decoded.width, decoded.height, static_cast<qsizetype>(decoded.width) * 4,
        QImage::Format_RGBA8888, [](void* buffer) { delete static_cast<picture::PixelBuffer*>(buffer); },
        pixels.get());
    // Here the unique_ptr still owns the buffer and frees it as the exception leaves.
    if (image.isNull()) throw std::bad_alloc();
    // The buffer is released only once the image is known to be good, so the buffer has one owner
    // at every step.
    pixels.release();  // the picture owns it now
    return image;
  }
  // Negative query sizes count as zero, which gives a null image that fill leaves null. Only a
  // non-empty size that fails to allocate is reported as out of memory.
  const int width = std::max(decoded.query.width, 0), height = std::max(decoded.query.height, 0);
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull() && width > 0 && height > 0) throw std::bad_alloc();
  // Any status not listed here gives the workspace colour, including the statuses that
  // DecoderFailed names.
  const bool libraryAnswered = decoded.status == picture::PictureStatus::LoadFailed ||
                               decoded.status == picture::PictureStatus::NoSuchMipLevel;
  image.fill(libraryAnswered ? QColor(Qt::black) : kAppWorkspaceColour);
  return image;
}

// Only these statuses make ShowImageEntry emit PictureNotDecoded.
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
  // The scale starts at 1.0, where a reset has nothing to do.
  controls_.TBZoomReset->setEnabled(false);
  connect(controls_.TBZoomIn, &QToolButton::clicked, this, &ImageViewer::TBZoomInClick);
  connect(controls_.TBZoomOut, &QToolButton::clicked, this, &ImageViewer::TBZoomOutClick);
  connect(controls_.TBZoomReset, &QToolButton::clicked, this, &ImageViewer::TBZoomResetClick);
}

void ImageViewer::ShowImageEntry(const QString& path) {
  // The hourglass lasts until the method returns, including when it returns through the catch.
  HourGlass hourGlass;
  const QString name = QFileInfo(path).fileName();
  try {
    picture::DecodedPicture decoded = decoder_.Decode(QFile::encodeName(path).toStdString());
    // A failed decode leaves zero levels, so the mip level actions do nothing for that file.
    const int mipLevels = decoded.ok() ? decoded.mipLevels : 0;
    // The image is built before any label changes, so a failed allocation here leaves the panel
    // untouched.
    const QImage image = PictureOf(decoded);
    ImagePropertiesPanel& p = *controls_.PImageProperties;
    const picture::PictureQuery& q = decoded.query;
    p.LImageName->setText(name);
    // These are the query's raw numbers, shown even when the decode failed.
    p.LImageFormat->setText("Format: " + QString::number(q.format));
    p.LImageType->setText("Type: " + QString::number(q.type));
    p.LImageSize->setText("Size: " + QString::number(q.sizeOfData));
    p.LImageHeight->setText("Height: " + QString::number(q.height));
    p.LImageWidth->setText("Width: " + QString::number(q.width));
    p.LImageBitDepth->setText("Bit Depth: " + QString::number(q.bpp));
    p.LImageMIPMAPLevels->setText("MIPMAP Levels: " + QString::number(q.numMipmaps));
    controls_.PImageViewer->SetPicture(image);
    path_ = path;
    // Every new file starts at level 0.
    mipLevel_ = 0;
    mipLevels_ = mipLevels;
    if (DecoderFailed(decoded.status)) emit PictureNotDecoded(name);
  } catch (const std::bad_alloc&) {
    // The view keeps its previous picture.
    messages_.ShowError("Out of memory");
  }
}

void ImageViewer::NextMipLevel() { ShowMipLevel(mipLevel_ + 1); }

void ImageViewer::PreviousMipLevel() { ShowMipLevel(mipLevel_ - 1); }

void ImageViewer::ShowMipLevel(int level) {
  // For example, with 9 levels, Next at level 8 asks for level 9 and returns here, as does
  // Previous at level 0.
  if (path_.isEmpty() || level < 0 || level >= mipLevels_ || level == mipLevel_) return;
  HourGlass hourGlass;
  try {
    picture::DecodedPicture decoded = decoder_.Decode(QFile::encodeName(path_).toStdString(), level);
    // On failure, the labels and the picture stay as they were.
    if (!decoded.ok()) {
      // The level shown stays.
      emit PictureNotDecoded(QFileInfo(path_).fileName());
      return;
    }
    const int width = decoded.width, height = decoded.height;
    controls_.PImageViewer->SetPicture(PictureOf(decoded));
    mipLevel_ = level;
    // The level counts from zero and the total counts levels, so the last of 9 reads "Mip level 8
    // of 9".
    emit MipLevelShown(QString("Mip level %1 of %2: %3 x %4").arg(level).arg(mipLevels_).arg(width).arg(height));
  } catch (const std::bad_alloc&) {
    messages_.ShowError("Out of memory");
  }
}

// With no path, the mip level actions do nothing until the next ShowImageEntry.
void ImageViewer::ForgetPicture() {
  path_.clear();
  mipLevel_ = 0;
  mipLevels_ = 0;
}

void ImageViewer::Reset() {
  ForgetPicture();
  controls_.PImageViewer->Blank();
  controls_.PImageProperties->Clear();
}

void ImageViewer::ShowMultipleSelected() {
  ForgetPicture();
  controls_.PImageProperties->Clear();
  controls_.PImageProperties->LImageName->setText(kMultipleSelectedText);
  controls_.PImageViewer->Blank();
}

void ImageViewer::SetZoomScale(float scale) {
  zoomScale_ = scale;
  // At 4.0, Zoom In is disabled; at 0.25, Zoom Out is disabled.
  controls_.TBZoomIn->setEnabled(zoomScale_ < kMaxZoomScale);
  controls_.TBZoomOut->setEnabled(zoomScale_ > kMinZoomScale);
  controls_.TBZoomReset->setEnabled(zoomScale_ != 1.0f);
  controls_.PImageViewer->SetScale(zoomScale_);
}

// From 1.0, doubling gives 2 and then 4, where it is clamped; halving gives 0.5 and then 0.25. The
// steps are powers of two, so the scale lands exactly back on 1.0 for the comparison in
// SetZoomScale.
void ImageViewer::TBZoomInClick() { SetZoomScale(std::min(zoomScale_ * 2.0f, kMaxZoomScale)); }

void ImageViewer::TBZoomOutClick() { SetZoomScale(std::max(zoomScale_ / 2.0f, kMinZoomScale)); }

void ImageViewer::TBZoomResetClick() { SetZoomScale(1.0f); }

}  // namespace arvenor

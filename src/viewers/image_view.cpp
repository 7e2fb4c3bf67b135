#include "viewers/image_view.h"

#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace arvenor {

TImageView::TImageView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QPalette workspace = palette();
  workspace.setColor(QPalette::Window, kAppWorkspaceColour);
  workspace.setColor(QPalette::Base, kAppWorkspaceColour);
  setPalette(workspace);
  viewport()->setAutoFillBackground(false);
}

void TImageView::SetPicture(const QImage& picture) {
  // RGB32 ignores alpha: the picture is drawn opaque.
  picture_ = picture.convertToFormat(QImage::Format_RGB32);
  UpdateScrollBars();
  viewport()->update();
}

void TImageView::Blank() {
  picture_.fill(kAppWorkspaceColour);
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
  const double x = w < area.width() ? std::floor((area.width() - w) / 2) : -horizontalScrollBar()->value();
  const double y = h < area.height() ? std::floor((area.height() - h) / 2) : -verticalScrollBar()->value();
  return {x, y, w, h};
}

void TImageView::UpdateScrollBars() {
  const QSize area = viewport()->size();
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
  painter.drawImage(PictureRect(), picture_);
}

void TImageView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void TImageView::scrollContentsBy(int, int) { viewport()->update(); }

}  // namespace arvenor

// PImageViewer: a scrolling, zoomable view of one picture. The background is the
// workspace colour; the picture is scaled by the view's scale, centred while it is
// smaller than the view and scrolled while it is larger, and drawn opaque (an alpha
// channel has no visible effect). The view keeps its own copy of the picture.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>

#include "viewers/system_colours.h"

namespace arvenor {

class TImageView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TImageView(QWidget* parent = nullptr);

  // Takes a copy of `picture`, drawn without its alpha.
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }
  // Fills every pixel of the picture with the workspace colour; the size stays.
  void Blank();

  float Scale() const { return scale_; }
  void SetScale(float scale);

  // Where the picture lies in the viewport.
  QRectF PictureRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void UpdateScrollBars();

  QImage picture_;
  float scale_ = 1.0f;
};

}  // namespace arvenor

// PImageViewer: a scrolling, zoomable view of one picture. The background is the
// workspace colour; the picture is scaled by the view's scale, centred while it is
// smaller than the view and scrolled while it is larger, and drawn opaque (an alpha
// channel has no visible effect) unless the alpha is to be shown, when it is drawn with
// its alpha over a grey checkerboard. The view keeps its own copy of the picture.
#pragma once

#include <QAbstractScrollArea>
#include <QBrush>
#include <QColor>
#include <QImage>

#include "viewers/system_colours.h"

namespace arvenor {

// The checkerboard behind a picture shown with its alpha: squares of this size, in
// these two greys, the first at the picture's top-left corner.
inline constexpr int kCheckerSquare = 8;
inline const QColor kCheckerLight(204, 204, 204);
inline const QColor kCheckerDark(153, 153, 153);

class TImageView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TImageView(QWidget* parent = nullptr);

  // Takes `picture` (implicitly shared, so its pixels are not copied).
  void SetPicture(const QImage& picture);
  // The picture as given, with its alpha.
  const QImage& Picture() const { return picture_; }
  // Fills every pixel of the picture with the workspace colour; the size stays.
  void Blank();

  float Scale() const { return scale_; }
  void SetScale(float scale);

  bool ShowAlpha() const { return showAlpha_; }
  void SetShowAlpha(bool show);

  // Where the picture lies in the viewport.
  QRectF PictureRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void UpdateScrollBars();
  // opaque_ from picture_.
  void MakeOpaque();

  QImage picture_;
  // What is drawn while the alpha is not shown: the picture's colours, alpha ignored.
  // Its pixels are reused for the next picture of the same size.
  QImage opaque_;
  bool opaqueCurrent_ = true;
  bool showAlpha_ = false;
  QBrush checker_;
  float scale_ = 1.0f;
};

}  // namespace arvenor

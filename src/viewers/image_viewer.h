// The image view with its properties panel and zoom buttons: shows one picture
// file (ShowImageEntry) and zooms it. Pictures are decoded by the picture helper, so
// a file that crashes or hangs the image library costs only its own picture.
#pragma once

#include <QObject>
#include <QString>
#include <QToolButton>

#include "archive/user_messages.h"
#include "picture/picture_decoder.h"
#include "viewers/image_properties.h"
#include "viewers/image_view.h"

namespace arvenor {

inline constexpr float kMinZoomScale = 0.25f;
inline constexpr float kMaxZoomScale = 4.0f;
inline constexpr char kMultipleSelectedText[] = "<Multiple Selected>";

struct ImageViewerControls {
  TImageView* PImageViewer;
  ImagePropertiesPanel* PImageProperties;
  QToolButton *TBZoomIn, *TBZoomOut, *TBZoomReset;
};

class ImageViewer : public QObject {
  Q_OBJECT

 public:
  // `messages` reports a picture that cannot be built in memory.
  ImageViewer(ImageViewerControls controls, picture::PictureDecoder& decoder, UserMessages& messages,
              QObject* parent = nullptr);

  // Decodes the file at `path` and shows it with its properties, at the current
  // zoom. A file the image library cannot read shows the values the library reports
  // for it, with nothing said; one that crashed or hung the decoder shows the values
  // of a failed load over a blank picture, and PictureNotDecoded is emitted.
  void ShowImageEntry(const QString& path);
  // Blank picture (its size kept) and empty labels, as for a new archive.
  void Reset();
  // Blank picture, "<Multiple Selected>" and the other labels empty.
  void ShowMultipleSelected();

  void TBZoomInClick();
  void TBZoomOutClick();
  void TBZoomResetClick();
  float ZoomScale() const { return zoomScale_; }

 signals:
  void PictureNotDecoded(const QString& name);

 private:
  void SetZoomScale(float scale);

  ImageViewerControls controls_;
  picture::PictureDecoder& decoder_;
  UserMessages& messages_;
  float zoomScale_ = 1.0f;
};

}  // namespace arvenor

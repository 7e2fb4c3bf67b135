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
  // Shows the next (smaller) or the previous mip level of the picture shown, decoded
  // from its file; the labels keep the values of the whole picture, MipLevelShown tells
  // the level. Nothing happens past the last or the first level, or without a picture.
  // A new picture starts at level 0, the full-size picture.
  void NextMipLevel();
  void PreviousMipLevel();
  int MipLevel() const { return mipLevel_; }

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
  // "Mip level 2 of 9: 128 x 64": the level shown (0 is the full-size picture), the
  // number of levels and the level's size.
  void MipLevelShown(const QString& text);

 private:
  void SetZoomScale(float scale);
  void ShowMipLevel(int level);
  void ForgetPicture();

  ImageViewerControls controls_;
  picture::PictureDecoder& decoder_;
  UserMessages& messages_;
  float zoomScale_ = 1.0f;
  // The file of the picture shown, its level and its number of levels (0 when it did
  // not decode).
  QString path_;
  int mipLevel_ = 0;
  int mipLevels_ = 0;
};

}  // namespace arvenor

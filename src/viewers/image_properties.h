// PImageProperties: the panel of the picture's properties beside the image view,
// eight labels one under the other.
#pragma once

#include <QLabel>
#include <QWidget>
#include <array>

namespace arvenor {

class ImagePropertiesPanel : public QWidget {
 public:
  explicit ImagePropertiesPanel(QWidget* parent = nullptr);

  // Empties every label.
  void Clear();

  QLabel *LImageName, *LImageFormat, *LImageType, *LImageSize, *LImageHeight, *LImageWidth, *LImageBitDepth,
      *LImageMIPMAPLevels;

  std::array<QLabel*, 8> Labels() const {
    return {LImageName, LImageFormat, LImageType, LImageSize, LImageHeight, LImageWidth, LImageBitDepth,
            LImageMIPMAPLevels};
  }
};

}  // namespace arvenor

/*
 * Builds the properties panel as a vertical column of eight labels with no margins, created in the
 * order that Labels() returns them. A stretch below the labels keeps them packed at the top, and
 * Clear empties all of them in one pass.
 */
#include "viewers/image_properties.h"

#include <QVBoxLayout>

namespace arvenor {

namespace {

// The label is a child of `parent`, so it is freed with the panel. Its object name is the name of
// the member that holds it.
QLabel* MakeLabel(QWidget* parent, QLayout* layout, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  layout->addWidget(label);
  return label;
}

}  // namespace

ImagePropertiesPanel::ImagePropertiesPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("PImageProperties");
  auto* labels = new QVBoxLayout(this);
  labels->setContentsMargins(0, 0, 0, 0);
  LImageName = MakeLabel(this, labels, "LImageName");
  QFont bold = LImageName->font();
  bold.setBold(true);
  LImageName->setFont(bold);
  LImageFormat = MakeLabel(this, labels, "LImageFormat");
  LImageType = MakeLabel(this, labels, "LImageType");
  LImageSize = MakeLabel(this, labels, "LImageSize");
  LImageHeight = MakeLabel(this, labels, "LImageHeight");
  LImageWidth = MakeLabel(this, labels, "LImageWidth");
  LImageBitDepth = MakeLabel(this, labels, "LImageBitDepth");
  LImageMIPMAPLevels = MakeLabel(this, labels, "LImageMIPMAPLevels");
  labels->addStretch(1);
}

void ImagePropertiesPanel::Clear() {
  for (QLabel* label : Labels()) label->clear();
}

}  // namespace arvenor

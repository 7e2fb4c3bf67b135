// The image view's items of the "View" menu: "Show Alpha" (the picture drawn with its
// alpha over a checkerboard), "Next Mip Level" (Page Down) and "Previous Mip Level"
// (Page Up). The keys work while the image view has the focus, so Page Up and Page Down
// keep their usual meaning everywhere else.
#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>

#include "viewers/image_view.h"
#include "viewers/image_viewer.h"

namespace arvenor {

class ImageViewActions : public QObject {
  Q_OBJECT

 public:
  ImageViewActions(ImageViewer& viewer, TImageView* view, QObject* parent = nullptr);

  // Appends the items, in their order, to `menu`.
  void AddTo(QMenu* menu);

  QAction *ShowAlpha1, *NextMipLevel1, *PreviousMipLevel1;
};

}  // namespace arvenor

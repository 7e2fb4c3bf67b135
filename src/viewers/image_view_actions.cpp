/*
 * Creates three actions owned by this object and connects them directly: the alpha toggle to
 * TImageView::SetShowAlpha, and the two mip level actions to ImageViewer's NextMipLevel and
 * PreviousMipLevel.
 */
#include "viewers/image_view_actions.h"

namespace arvenor {

ImageViewActions::ImageViewActions(ImageViewer& viewer, TImageView* view, QObject* parent) : QObject(parent) {
  ShowAlpha1 = new QAction("Show Alpha", this);
  ShowAlpha1->setObjectName("ShowAlpha1");
  ShowAlpha1->setCheckable(true);
  ShowAlpha1->setChecked(false);
  connect(ShowAlpha1, &QAction::toggled, view, &TImageView::SetShowAlpha);

  NextMipLevel1 = new QAction("Next Mip Level", this);
  NextMipLevel1->setObjectName("NextMipLevel1");
  NextMipLevel1->setShortcut(QKeySequence(Qt::Key_PageDown));
  connect(NextMipLevel1, &QAction::triggered, &viewer, &ImageViewer::NextMipLevel);

  PreviousMipLevel1 = new QAction("Previous Mip Level", this);
  PreviousMipLevel1->setObjectName("PreviousMipLevel1");
  PreviousMipLevel1->setShortcut(QKeySequence(Qt::Key_PageUp));
  connect(PreviousMipLevel1, &QAction::triggered, &viewer, &ImageViewer::PreviousMipLevel);

  // The keys belong to the image view (and the menu shows them); the view takes the
  // focus when clicked.
  for (QAction* action : {NextMipLevel1, PreviousMipLevel1}) {
    // With this context, the Page keys fire only while the focus is inside the view. That needs
    // the action added to the view and a focus policy that lets a click give it the focus.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    view->addAction(action);
  }
  view->setFocusPolicy(Qt::StrongFocus);
}

void ImageViewActions::AddTo(QMenu* menu) { menu->addActions({ShowAlpha1, NextMipLevel1, PreviousMipLevel1}); }

}  // namespace arvenor

// The model view's items of the View menu: "Wireframe" and "Textures" (checkable),
// "Reset View" and "Frame Model".
#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>

#include "viewers/model_viewer.h"

namespace arvenor {

class ModelViewActions : public QObject {
  Q_OBJECT

 public:
  ModelViewActions(ModelViewer& viewer, QObject* parent = nullptr);

  // Appends a separator and the items to `menu`: Wireframe, Textures, a separator,
  // Reset View, Frame Model.
  void AddTo(QMenu* menu);

  // Checkable, off: the triangles' edges only.
  QAction* Wireframe1;
  // Checkable, on: off draws the model lit and untextured, without the environment pass.
  QAction* Textures1;
  // The model view's initial angles and distance.
  QAction* ResetView1;
  // The distance that brings the whole model into sight; the turn stays.
  QAction* FrameModel1;

 private:
  ModelViewer& viewer_;
};

}  // namespace arvenor

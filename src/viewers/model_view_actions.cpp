/*
 * Builds four actions owned by this object. The two checkable ones start from the renderer's
 * current options, so the menu matches what is drawn. Each toggle or trigger is forwarded to the
 * matching ModelViewer method through a lambda.
 */
#include "viewers/model_view_actions.h"

namespace arvenor {

ModelViewActions::ModelViewActions(ModelViewer& viewer, QObject* parent) : QObject(parent), viewer_(viewer) {
  const auto make = [this](const char* text, const char* name) {
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    return action;
  };
  Wireframe1 = make("Wireframe", "Wireframe1");
  Wireframe1->setCheckable(true);
  Wireframe1->setChecked(viewer_.Renderer().Options().Wireframe);
  Textures1 = make("Textures", "Textures1");
  Textures1->setCheckable(true);
  Textures1->setChecked(viewer_.Renderer().Options().Textures);
  ResetView1 = make("Reset View", "ResetView1");
  FrameModel1 = make("Frame Model", "FrameModel1");
  // With `this` as context, the connections end with this object. viewer_ is a reference and has
  // to outlive it.
  connect(Wireframe1, &QAction::toggled, this, [this](bool on) { viewer_.SetWireframe(on); });
  connect(Textures1, &QAction::toggled, this, [this](bool on) { viewer_.SetTextures(on); });
  connect(ResetView1, &QAction::triggered, this, [this] { viewer_.ResetView(); });
  connect(FrameModel1, &QAction::triggered, this, [this] { viewer_.FrameModel(); });
}

void ModelViewActions::AddTo(QMenu* menu) {
  menu->addSeparator();
  menu->addAction(Wireframe1);
  menu->addAction(Textures1);
  menu->addSeparator();
  menu->addAction(ResetView1);
  menu->addAction(FrameModel1);
}

}  // namespace arvenor

/*
 * Connects an OpenGL window to a ModelRenderer. BindHandlers points the window's callbacks at this
 * object. The init handler prepares each rendering context and builds any model loaded before a
 * context existed. The mouse handlers change the renderer's camera and redraw. LoadModelView
 * decodes a GMT file into the shared model, then either builds and draws it at once or sets
 * buildPending_ for the next init. The window is held through a QPointer, and the destructor and
 * the option setters check it for null.
 */
#include "viewers/model_viewer.h"

#include <QFile>
#include <QStringList>
#include <cstddef>

#include "viewers/hour_glass.h"

namespace arvenor {

QString ModelCountsText(const TGMT100& model) {
  // Vertices are summed over all objects, while faces are counted for the cube as a whole.
  std::size_t vertices = 0;
  for (const TGMT_ObjectHeader& object : model.Cube.Objects) vertices += object.Vertices.size();
  // The singular form is used only for exactly one, so zero reads "0 objects".
  const auto counted = [](std::size_t n, const char* one, const char* many) {
    return QString("%1 %2").arg(n).arg(n == 1 ? one : many);
  };
  return QStringList{counted(model.Cube.Objects.size(), "object", "objects"),
                     counted(vertices, "vertex", "vertices"), counted(model.Cube.Faces.size(), "face", "faces"),
                     counted(model.Materials.size(), "material", "materials")}
      .join(", ");
}

ModelViewer::ModelViewer(TglWindow* view, LoadedGMTModel& model, picture::PictureDecoder& decoder,
                         UserMessages& messages, ModelViewerHost host)
    : view_(view), model_(model), decoder_(decoder), messages_(messages), host_(std::move(host)), renderer_(decoder) {}

ModelViewer::~ModelViewer() {
  // A destroyed window leaves the QPointer null, so there is nothing to unbind.
  if (view_ == nullptr) return;
  // Every callback is replaced, so none still captures this object.
  view_->OnInit = [](QObject*) {};
  view_->OnResize = [](QObject*) {};
  view_->OnDraw = [](QObject*) {};
  view_->OnMouseDown = nullptr;
  view_->OnMouseMove = nullptr;
  view_->OnMouseUp = nullptr;
}

void ModelViewer::BindHandlers() {
  // Each lambda captures `this`, so the destructor's unbinding is what stops the window calling
  // into a destroyed viewer.
  view_->OnInit = [this](QObject* Sender) { POpenGLViewerInit(Sender); };
  view_->OnResize = [this](QObject* Sender) { POpenGLViewerResize(Sender); };
  view_->OnDraw = [this](QObject* Sender) { POpenGLViewerDraw(Sender); };
  view_->OnMouseDown = [this](QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
    POpenGLViewerMouseDown(Sender, Button, Shift, X, Y);
  };
  view_->OnMouseMove = [this](QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y) {
    POpenGLViewerMouseMove(Sender, Shift, X, Y);
  };
  view_->OnMouseUp = [this](QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
    POpenGLViewerMouseUp(Sender, Button, Shift, X, Y);
  };
}

// ---------------------------------------------------------------------------------------------
// Textures

bool ModelViewer::LoadTextureFromFile(const std::string& path, std::uint32_t& texture) {
  return renderer_.LoadTextureFromFile(path, texture);
}

bool ModelViewer::LoadTextureFromResource(int resource, std::uint32_t& texture) {
  QFile file(":/rcdata/" + QString::number(resource));
  // A missing resource leaves `texture` unchanged and still returns true.
  if (!file.open(QIODevice::ReadOnly)) return true;
  const QByteArray bytes = file.readAll();
  // The kind of picture is found from its bytes.
  return renderer_.LoadTextureFromPicture(
      decoder_.DecodeBytes(bytes.constData(), static_cast<std::size_t>(bytes.size())), texture,
      TextureRows::BottomFirst);
}

// ---------------------------------------------------------------------------------------------
// The view's handlers

void ModelViewer::POpenGLViewerInit(QObject*) {
  renderer_.InitContext();
  // The first context sets the initial camera, and later contexts keep the angles the user has
  // turned.
  if (!initialised_) {
    renderer_.Camera() = kInitialCamera;
    initialised_ = true;
  } else {
    // A new rendering context: the names of the old one are gone with it, and the
    // model on show is built again in this one.
    buildPending_ = buildPending_ || !renderer_.ModelLists().empty();
    renderer_.ForgetContextObjects();
  }
  // Reset to zero before loading, so a failed decode leaves 0 and not a name from an old context.
  renderer_.EnvTextureName() = 0;
  LoadTextureFromResource(kEnvironmentResource, renderer_.EnvTextureName());
  // The flag is cleared before the build, in the current context.
  if (buildPending_) {
    buildPending_ = false;
    BuildView();
  }
}

void ModelViewer::POpenGLViewerResize(QObject*) {
  // The renderer works in device pixels: a 400 x 300 widget at a ratio of 2 gives 800 x 600.
  const qreal ratio = view_->devicePixelRatioF();
  renderer_.Resize(static_cast<int>(view_->width() * ratio), static_cast<int>(view_->height() * ratio));
}

void ModelViewer::POpenGLViewerDraw(QObject*) { renderer_.Draw(); }

void ModelViewer::BeginEnvPass() { renderer_.BeginEnvPass(); }

void ModelViewer::EndEnvPass() { renderer_.EndEnvPass(); }

void ModelViewer::POpenGLViewerMouseDown(QObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
  // A left press turns and a right press zooms; other buttons leave the mode as it was.
  if (Button == Qt::LeftButton) {
    mouseMode_ = 1;
    lastMouseX_ = X;
    lastMouseY_ = Y;
  } else if (Button == Qt::RightButton) {
    mouseMode_ = 2;
    lastZoomY_ = Y;
  }
}

void ModelViewer::POpenGLViewerMouseMove(QObject*, Qt::KeyboardModifiers Shift, int X, int Y) {
  ViewCamera& camera = renderer_.Camera();
  if (mouseMode_ == 1) {
    // Each pixel adds 0.5 to the angle, so 20 pixels down adds 10 to RotX. Horizontal movement
    // turns RotY, or RotZ when Shift is held.
    camera.RotX += static_cast<float>(Y - lastMouseY_) / 2;
    if (Shift.testFlag(Qt::ShiftModifier)) {
      camera.RotZ += static_cast<float>(X - lastMouseX_) / 2;
    } else {
      camera.RotY += static_cast<float>(X - lastMouseX_) / 2;
    }
    lastMouseX_ = X;
    lastMouseY_ = Y;
  } else if (mouseMode_ == 2) {
    // Each pixel dragged down takes a fifth off Distance, so 25 pixels down gives 5 less.
    camera.Distance -= static_cast<float>(Y - lastZoomY_) / 5;
    lastZoomY_ = Y;
  }
  // Renders on every move, even when no button is held.
  view_->Render();
}

// Releasing any button ends the drag.
void ModelViewer::POpenGLViewerMouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { mouseMode_ = 0; }

// ---------------------------------------------------------------------------------------------
// View options

void ModelViewer::SetWireframe(bool on) {
  renderer_.Options().Wireframe = on;
  if (view_ != nullptr) view_->Render();
}

void ModelViewer::SetTextures(bool on) {
  renderer_.Options().Textures = on;
  if (view_ != nullptr) view_->Render();
}

void ModelViewer::ResetView() {
  renderer_.Camera() = kInitialCamera;
  if (view_ != nullptr) view_->Render();
}

void ModelViewer::FrameModel() {
  // Renders only when the renderer reports that it changed the view.
  if (renderer_.FrameModel() && view_ != nullptr) view_->Render();
}

// ---------------------------------------------------------------------------------------------
// Loading a model

void ModelViewer::LoadModelView(const std::string& path) {
  HourGlass hourGlass;
  // The model is cleared before decoding, whatever the result.
  model_.Clear();
  if (!LoadGMT100File(path, model_, messages_)) return;  // the view keeps what it shows
  if (view_ != nullptr) view_->setToolTip(ModelCountsText(model_.GMTModel));
  // Without a window, or before its context is active, the build waits for POpenGLViewerInit.
  if (view_ == nullptr || !view_->Active()) {
    // No rendering context yet: the lists are built when it comes.
    buildPending_ = true;
    return;
  }
  // BuildView needs the context to be current.
  view_->makeCurrent();
  BuildView();
  view_->Render();
}

void ModelViewer::BuildView() {
  // Without a workFolder callback, the folder is empty.
  const std::string folder = host_.workFolder ? host_.workFolder() : std::string();
  renderer_.Build(model_.GMTModel, TexturesInFolder(decoder_, folder), [this](const std::string& text) {
    // The status callback is optional.
    if (host_.setStatus) host_.setStatus(QString::fromStdString(text));
  });
}

}  // namespace arvenor

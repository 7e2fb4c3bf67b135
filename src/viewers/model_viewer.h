// The 3D model view: draws the model of the GMT entry last shown in POpenGLViewer
// through a ModelRenderer (the drawing that `gtrtool render` shares); the mouse
// turns and zooms it. This class holds the widget's side: the handlers, the mouse,
// the status text and the loading step.
//
// The camera is set once, by the initialisation handler, and survives from model to
// model.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/user_messages.h"
#include "model/gmt_file.h"
#include "picture/picture_decoder.h"
#include "render/model_renderer.h"
#include "viewers/gl_window.h"

namespace arvenor {

// The resource number of the environment picture (":/rcdata/102").
inline constexpr int kEnvironmentResource = 102;

// The model's counts as the view's tooltip gives them, e.g. "2 objects, 48 vertices,
// 24 faces, 2 materials".
QString ModelCountsText(const TGMT100& model);

// What the model view needs of the window around it.
struct ModelViewerHost {
  // Sets the status text (the second panel of the status bar).
  std::function<void(const QString&)> setStatus;
  // The work folder, with a trailing delimiter.
  std::function<std::string()> workFolder;
};

class ModelViewer {
 public:
  // `view` is POpenGLViewer; `model` the document's model, which the view draws and
  // the loading step replaces; `messages` shows the decoder's errors.
  ModelViewer(TglWindow* view, LoadedGMTModel& model, picture::PictureDecoder& decoder, UserMessages& messages,
              ModelViewerHost host);
  // Unbinds the handlers from the view, if the view still exists.
  ~ModelViewer();
  ModelViewer(const ModelViewer&) = delete;
  ModelViewer& operator=(const ModelViewer&) = delete;

  // Binds the six handlers of the view to this object (before the view is set up).
  void BindHandlers();

  // The handlers of POpenGLViewer.
  void POpenGLViewerInit(QObject* Sender);
  void POpenGLViewerResize(QObject* Sender);
  void POpenGLViewerDraw(QObject* Sender);
  void POpenGLViewerMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void POpenGLViewerMouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
  void POpenGLViewerMouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

  // Decodes the GMT file at `path` into the model, loads its textures from the work
  // folder, compiles its lists and draws it. A file that does not decode leaves the
  // view as it was (the decoder has shown its message).
  void LoadModelView(const std::string& path);

  // The View menu's options. Each draws the view at once when it can draw.
  void SetWireframe(bool on);
  void SetTextures(bool on);
  // The initial angles and distance.
  void ResetView();
  // The distance that brings the whole model into sight, its turn unchanged; nothing
  // changes while no model is drawn.
  void FrameModel();

  // Always true; `texture` receives the new texture's name when the picture decoded
  // and is left unchanged otherwise.
  bool LoadTextureFromFile(const std::string& path, std::uint32_t& texture);
  bool LoadTextureFromResource(int resource, std::uint32_t& texture);

  void BeginEnvPass();
  void EndEnvPass();

  // The drawing: lists, textures, camera and draw options.
  ModelRenderer& Renderer() { return renderer_; }
  const ModelRenderer& Renderer() const { return renderer_; }

  // State, for the window and the tests.
  const std::vector<std::uint32_t>& ModelLists() const { return renderer_.ModelLists(); }
  const std::vector<std::uint32_t>& ModelTextures() const { return renderer_.ModelTextures(); }
  const std::vector<bool>& EnvPassFlags() const { return renderer_.EnvPassFlags(); }
  std::uint32_t EnvTexture() const { return renderer_.EnvTexture(); }
  float ViewDistance() const { return renderer_.Camera().Distance; }
  float ViewRotX() const { return renderer_.Camera().RotX; }
  float ViewRotY() const { return renderer_.Camera().RotY; }
  float ViewRotZ() const { return renderer_.Camera().RotZ; }
  int MouseMode() const { return mouseMode_; }

 private:
  // Replaces the lists, textures and flags with those of the model now held. The
  // context must be current.
  void BuildView();

  QPointer<TglWindow> view_;
  LoadedGMTModel& model_;
  picture::PictureDecoder& decoder_;
  UserMessages& messages_;
  ModelViewerHost host_;

  ModelRenderer renderer_;
  int mouseMode_ = 0;
  int lastMouseX_ = 0;
  int lastMouseY_ = 0;
  int lastZoomY_ = 0;

  bool initialised_ = false;  // the camera has been set
  // A model was decoded while the view had no rendering context yet; its lists are
  // built when the context comes.
  bool buildPending_ = false;
};

}  // namespace arvenor

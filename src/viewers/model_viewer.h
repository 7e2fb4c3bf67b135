// The 3D model view: draws the model of the GMT entry last shown in POpenGLViewer,
// one display list per material with its texture and, where the material asks for
// it, a second environment-mapped pass; the mouse turns and zooms it.
//
// Textures are decoded by the picture helper (never by the image library in this
// process) and uploaded with a full mipmap chain. The camera is set once, by the
// initialisation handler, and survives from model to model.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/user_messages.h"
#include "model/draw_lists.h"
#include "model/gmt_file.h"
#include "picture/picture_decoder.h"
#include "viewers/gl_window.h"

namespace arvenor {

// The resource number of the environment picture (":/rcdata/102").
inline constexpr int kEnvironmentResource = 102;
inline constexpr char kLoadingTexturesText[] = "Loading textures";

// Bit 23 of Params[0] of a material's second bitmap: draw the environment pass.
inline constexpr std::int32_t kEnvPassBit = 0x800000;

// The name of the texture file of a bitmap: its name, with the first frame number
// as "%2.2d.DDS" appended when it has frames, then its extension replaced by ".dds"
// ("lava" with first frame 3 gives "lava03.dds", "wheel.tga" gives "wheel.dds").
std::string TextureFileName(const TGMT100_Bitmap& bitmap);

// Compiles one display list per draw list (GL_COMPILE, triangles with texture
// coordinate, normal and position per corner). The context must be current.
// Returns the list names, 0 where no list could be made.
std::vector<std::uint32_t> CompileDrawLists(const std::vector<MaterialDrawList>& lists);

// The same lists built the plain way, one scan of the whole face table per material
// with one call per vertex attribute; kept to measure the linear build against.
std::vector<std::uint32_t> CompileListsByMaterialScan(const TGMT100& model);

// Which picture row becomes row 0 of a texture (texture coordinate t = 0).
enum class TextureRows {
  TopFirst,     // model textures: v = 0 is the picture's top row, as the engine means it
  BottomFirst,  // the environment picture: sphere-map t grows upward, so the sky is on top
};

// Uploads 8-bit RGBA pixels (top row first) as a new texture with a full mipmap
// chain and the filtering of a mipmapped texture (linear, trilinear when minified,
// repeating), as the image library's mipmapped textures have. Returns its name, 0
// when the picture is empty or could not be uploaded.
std::uint32_t UploadMipmappedTexture(const std::uint8_t* rgba, int width, int height,
                                     TextureRows rows = TextureRows::TopFirst);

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

  // Always true; `texture` receives the new texture's name when the picture decoded
  // and is left unchanged otherwise.
  bool LoadTextureFromFile(const std::string& path, std::uint32_t& texture);
  bool LoadTextureFromResource(int resource, std::uint32_t& texture);

  void BeginEnvPass();
  void EndEnvPass();

  // State, for the window and the tests.
  const std::vector<std::uint32_t>& ModelLists() const { return modelLists_; }
  const std::vector<std::uint32_t>& ModelTextures() const { return modelTextures_; }
  const std::vector<bool>& EnvPassFlags() const { return envPassFlags_; }
  std::uint32_t EnvTexture() const { return envTexture_; }
  float ViewDistance() const { return viewDistance_; }
  float ViewRotX() const { return viewRotX_; }
  float ViewRotY() const { return viewRotY_; }
  float ViewRotZ() const { return viewRotZ_; }
  int MouseMode() const { return mouseMode_; }

 private:
  // Replaces the lists, textures and flags with those of the model now held. The
  // context must be current.
  void BuildView();
  void DeleteViewObjects();

  QPointer<TglWindow> view_;
  LoadedGMTModel& model_;
  picture::PictureDecoder& decoder_;
  UserMessages& messages_;
  ModelViewerHost host_;

  std::vector<std::uint32_t> modelLists_;
  std::vector<std::uint32_t> modelTextures_;
  std::vector<bool> envPassFlags_;
  std::uint32_t envTexture_ = 0;
  float viewDistance_ = 0;
  float viewRotX_ = 0;
  float viewRotY_ = 0;
  float viewRotZ_ = 0;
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

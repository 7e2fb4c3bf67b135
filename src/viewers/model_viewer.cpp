#include "viewers/model_viewer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QFile>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <exception>

#include "archive/work_folder.h"
#include "viewers/hour_glass.h"

namespace arvenor {

namespace {

// Fixed drawing values.
constexpr GLfloat kClearColour[4] = {0.2f, 0.2f, 0.4f, 0.0f};
constexpr GLfloat kLightPosition[4] = {0, 0, 0, 1};  // at the eye
constexpr GLfloat kMaterialDiffuse[4] = {1, 1, 1, 1};
constexpr GLfloat kMaterialSpecular[4] = {1, 1, 1, 1};
constexpr GLfloat kMaterialShininess = 45.0f;
constexpr double kFieldOfView = 45.0, kNearPlane = 1.0, kFarPlane = 2000.0;
constexpr float kInitialDistance = -4.0f, kInitialRotX = 20.0f, kInitialRotY = -45.0f;

}  // namespace

std::string TextureFileName(const TGMT100_Bitmap& bitmap) {
  std::string name = NameText(bitmap.Name);
  if (bitmap.FrameCount > 0 && !bitmap.FrameNumbers.empty()) {
    char frame[24];
    std::snprintf(frame, sizeof frame, "%2.2d.DDS", static_cast<int>(bitmap.FrameNumbers[0]));
    name += frame;
  }
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name + ".dds";
}

std::vector<std::uint32_t> CompileDrawLists(const std::vector<MaterialDrawList>& lists) {
  std::vector<std::uint32_t> names(lists.size(), 0);
  for (std::size_t i = 0; i < lists.size(); ++i) {
    const GLuint list = glGenLists(1);
    if (list == 0) continue;
    names[i] = list;
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (const DrawVertex& v : lists[i].Vertices) {
      glTexCoord2fv(v.TexCoord.data());
      glNormal3fv(v.Normal.data());
      glVertex3fv(v.Position.data());
    }
    glEnd();
    glEndList();
  }
  return names;
}

std::vector<std::uint32_t> CompileListsByMaterialScan(const TGMT100& model) {
  std::vector<std::uint32_t> names(model.Materials.size(), 0);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const GLuint list = glGenLists(1);
    names[i] = list;
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    if (i < model.Cube.Objects.size()) {
      const std::vector<TGMT_Vertex>& vertices = model.Cube.Objects[i].Vertices;
      for (const TGMT_Face& face : model.Cube.Faces) {
        if (face.ObjectIndex < 0 || static_cast<std::size_t>(face.ObjectIndex) != i) continue;
        if (face.VertexIndex[0] >= vertices.size() || face.VertexIndex[1] >= vertices.size() ||
            face.VertexIndex[2] >= vertices.size())
          continue;
        for (std::uint16_t index : face.VertexIndex) {
          const TGMT_Vertex& v = vertices[index];
          const GLfloat normal[3] = {v.Normal[0], v.Normal[1], -v.Normal[2]};
          const GLfloat position[3] = {v.Position[0], v.Position[1], -v.Position[2]};
          glTexCoord2fv(v.TexCoord.data());
          glNormal3fv(normal);
          glVertex3fv(position);
        }
      }
    }
    glEnd();
    glEndList();
  }
  return names;
}

std::uint32_t UploadMipmappedTexture(const std::uint8_t* rgba, int width, int height, TextureRows rows) {
  if (rgba == nullptr || width <= 0 || height <= 0) return 0;
  std::vector<std::uint8_t> flipped;
  if (rows == TextureRows::BottomFirst) {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    flipped.resize(row * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
      std::memcpy(flipped.data() + row * static_cast<std::size_t>(height - 1 - y),
                  rgba + row * static_cast<std::size_t>(y), row);
    rgba = flipped.data();
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  const GLint failed = gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glPopClientAttrib();
  if (failed != 0) {
    glDeleteTextures(1, &texture);
    return 0;
  }
  return texture;
}

ModelViewer::ModelViewer(TglWindow* view, LoadedGMTModel& model, picture::PictureDecoder& decoder,
                         UserMessages& messages, ModelViewerHost host)
    : view_(view), model_(model), decoder_(decoder), messages_(messages), host_(std::move(host)) {}

ModelViewer::~ModelViewer() {
  if (view_ == nullptr) return;
  view_->OnInit = [](QObject*) {};
  view_->OnResize = [](QObject*) {};
  view_->OnDraw = [](QObject*) {};
  view_->OnMouseDown = nullptr;
  view_->OnMouseMove = nullptr;
  view_->OnMouseUp = nullptr;
}

void ModelViewer::BindHandlers() {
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
  const picture::DecodedPicture picture = decoder_.Decode(path);
  if (picture.ok()) {
    if (const std::uint32_t name = UploadMipmappedTexture(picture.rgba.data(), picture.width, picture.height))
      texture = name;
  }
  return true;
}

bool ModelViewer::LoadTextureFromResource(int resource, std::uint32_t& texture) {
  QFile file(":/rcdata/" + QString::number(resource));
  if (!file.open(QIODevice::ReadOnly)) return true;
  const QByteArray bytes = file.readAll();
  // The kind of picture is found from its bytes.
  const picture::DecodedPicture picture =
      decoder_.DecodeBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (picture.ok()) {
    if (const std::uint32_t name = UploadMipmappedTexture(picture.rgba.data(), picture.width, picture.height,
                                                          TextureRows::BottomFirst))
      texture = name;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The view's handlers

void ModelViewer::POpenGLViewerInit(QObject*) {
  glClearColor(kClearColour[0], kClearColour[1], kClearColour[2], kClearColour[3]);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glEnable(GL_NORMALIZE);
  if (!initialised_) {
    viewDistance_ = kInitialDistance;
    viewRotX_ = kInitialRotX;
    viewRotY_ = kInitialRotY;
    initialised_ = true;
  } else {
    // A new rendering context: the names of the old one are gone with it, and the
    // model on show is built again in this one.
    buildPending_ = buildPending_ || !modelLists_.empty();
    modelLists_.clear();
    modelTextures_.clear();
    envPassFlags_.clear();
  }
  envTexture_ = 0;
  LoadTextureFromResource(kEnvironmentResource, envTexture_);
  if (buildPending_) {
    buildPending_ = false;
    BuildView();
  }
}

void ModelViewer::POpenGLViewerResize(QObject*) {
  const qreal ratio = view_->devicePixelRatioF();
  const int width = static_cast<int>(view_->width() * ratio);
  const int height = static_cast<int>(view_->height() * ratio);
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // A view without height keeps the aspect of a square.
  gluPerspective(kFieldOfView, height > 0 ? static_cast<double>(width) / height : 1.0, kNearPlane, kFarPlane);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void ModelViewer::POpenGLViewerDraw(QObject*) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glLightfv(GL_LIGHT0, GL_POSITION, kLightPosition);  // before any transform: the light sits at the eye
  glEnable(GL_LIGHT0);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kMaterialDiffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kMaterialSpecular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, kMaterialShininess);
  glTranslatef(0, 0, viewDistance_);
  glRotatef(viewRotX_, 1, 0, 0);
  glRotatef(viewRotZ_, 0, 0, 1);
  glRotatef(viewRotY_, 0, 1, 0);
  glEnable(GL_TEXTURE_2D);
  for (std::size_t i = 0; i < modelLists_.size(); ++i) {
    glBindTexture(GL_TEXTURE_2D, modelTextures_[i]);
    glCallList(modelLists_[i]);
    if (envPassFlags_[i]) {
      glBindTexture(GL_TEXTURE_2D, envTexture_);
      BeginEnvPass();
      glCallList(modelLists_[i]);
      EndEnvPass();
    }
  }
}

void ModelViewer::BeginEnvPass() {
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glBlendFunc(GL_SRC_COLOR, GL_ONE);
}

void ModelViewer::EndEnvPass() {
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void ModelViewer::POpenGLViewerMouseDown(QObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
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
  if (mouseMode_ == 1) {
    viewRotX_ += static_cast<float>(Y - lastMouseY_) / 2;
    if (Shift.testFlag(Qt::ShiftModifier)) {
      viewRotZ_ += static_cast<float>(X - lastMouseX_) / 2;
    } else {
      viewRotY_ += static_cast<float>(X - lastMouseX_) / 2;
    }
    lastMouseX_ = X;
    lastMouseY_ = Y;
  } else if (mouseMode_ == 2) {
    viewDistance_ -= static_cast<float>(Y - lastZoomY_) / 5;
    lastZoomY_ = Y;
  }
  view_->Render();
}

void ModelViewer::POpenGLViewerMouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { mouseMode_ = 0; }

// ---------------------------------------------------------------------------------------------
// Loading a model

void ModelViewer::LoadModelView(const std::string& path) {
  HourGlass hourGlass;
  model_.Clear();
  if (!LoadGMT100File(path, model_, messages_)) return;  // the view keeps what it shows
  if (view_ == nullptr || !view_->Active()) {
    // No rendering context yet: the lists are built when it comes.
    buildPending_ = true;
    return;
  }
  view_->makeCurrent();
  BuildView();
  view_->Render();
}

void ModelViewer::DeleteViewObjects() {
  for (std::uint32_t list : modelLists_)
    if (list != 0) glDeleteLists(list, 1);
  for (std::uint32_t texture : modelTextures_) {
    const GLuint name = texture;
    if (name != 0) glDeleteTextures(1, &name);
  }
  modelLists_.clear();
  modelTextures_.clear();
  envPassFlags_.clear();
}

void ModelViewer::BuildView() {
  DeleteViewObjects();
  const TGMT100& model = model_.GMTModel;
  const std::size_t count = model.Materials.size();
  try {
    modelLists_.assign(count, 0);
    modelTextures_.assign(count, 0);
    envPassFlags_.assign(count, false);
    if (host_.setStatus) host_.setStatus(kLoadingTexturesText);
    const std::string folder = host_.workFolder ? host_.workFolder() : std::string();
    for (std::size_t i = 0; i < count; ++i) {
      const TGMT100_MatObject& material = model.Materials[i];
      if (material.BitmapCount <= 0 || material.Bitmaps.empty()) continue;
      const std::string name = TextureFileName(material.Bitmaps[0]);
      // Found whatever the case of the stored file's name.
      if (IsPlainFileName(name) && !folder.empty()) {
        if (const std::optional<std::string> file = FindEntryFile(folder, name))
          LoadTextureFromFile(*file, modelTextures_[i]);
      }
      if (material.BitmapCount > 1 && material.Bitmaps.size() > 1 && (material.Bitmaps[1].Params[0] & kEnvPassBit) != 0)
        envPassFlags_[i] = true;
    }
    if (host_.setStatus) host_.setStatus(QString());
    // Everything that can fail is done before the first list is opened.
    const std::vector<MaterialDrawList> lists = BuildDrawLists(model);
    const std::vector<std::uint32_t> names = CompileDrawLists(lists);
    modelLists_ = names;
  } catch (const std::exception&) {
    // The view draws what was built; the arrays keep their common length.
    if (host_.setStatus) host_.setStatus(QString());
    modelLists_.resize(modelTextures_.size(), 0);
    envPassFlags_.resize(modelTextures_.size(), false);
  }
}

}  // namespace arvenor

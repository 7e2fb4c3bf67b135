/*
 * Turns a TGMT100 model into OpenGL display lists and mipmapped textures and draws them with the
 * fixed-function pipeline. ModelRenderer keeps three arrays indexed by material: display list,
 * texture name, and whether to add a sphere-mapped environment pass. Build fills these together
 * and Draw walks them together. InitContext and Resize set up the context and projection, and
 * Build needs a current context to create objects. FrameModel uses the corner positions Build
 * recorded, and textures arrive through a TextureFinder that maps a texture file name to a decoded
 * picture.
 */
#include "render/model_renderer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>

#include "archive/work_folder.h"

namespace arvenor {

namespace {

// Fixed drawing values.
constexpr GLfloat kClearColour[4] = {0.2f, 0.2f, 0.4f, 0.0f};
// w = 1 makes a positional light; Draw sets it under an identity modelview, so it stays at the
// eye.
constexpr GLfloat kLightPosition[4] = {0, 0, 0, 1};  // at the eye
constexpr GLfloat kMaterialDiffuse[4] = {1, 1, 1, 1};
constexpr GLfloat kMaterialSpecular[4] = {1, 1, 1, 1};
constexpr GLfloat kMaterialShininess = 45.0f;

}  // namespace

std::string TextureFileName(const TGMT100_Bitmap& bitmap) {
  std::string name = NameText(bitmap.Name);
  if (bitmap.FrameCount > 0 && !bitmap.FrameNumbers.empty()) {
    char frame[24];
    // %2.2d pads to at least two digits: frame 3 gives "03".
    std::snprintf(frame, sizeof frame, "%2.2d.DDS", static_cast<int>(bitmap.FrameNumbers[0]));
    name += frame;
  }
  // Replaces the last extension with ".dds": "fire" with frame 3 becomes "fire03.DDS", then
  // "fire03.dds"; "Rock.bmp" without frames becomes "Rock.dds".
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name + ".dds";
}

std::vector<std::uint32_t> CompileDrawLists(const std::vector<MaterialDrawList>& lists) {
  std::vector<std::uint32_t> names(lists.size(), 0);
  for (std::size_t i = 0; i < lists.size(); ++i) {
    const GLuint list = glGenLists(1);
    // A list that cannot be generated keeps name 0 and nothing is compiled for it.
    if (list == 0) continue;
    names[i] = list;
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    // Texture coordinate and normal are set before each glVertex, which uses the current ones.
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
    // A material with no object of the same index gets an empty list.
    if (i < model.Cube.Objects.size()) {
      const std::vector<TGMT_Vertex>& vertices = model.Cube.Objects[i].Vertices;
      for (const TGMT_Face& face : model.Cube.Faces) {
        // Faces are scanned once per material; only faces of object i whose three indices are all
        // in range are drawn.
        if (face.ObjectIndex < 0 || static_cast<std::size_t>(face.ObjectIndex) != i) continue;
        if (face.VertexIndex[0] >= vertices.size() || face.VertexIndex[1] >= vertices.size() ||
            face.VertexIndex[2] >= vertices.size())
          continue;
        for (std::uint16_t index : face.VertexIndex) {
          const TGMT_Vertex& v = vertices[index];
          // Z of both position and normal is negated.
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
  // Bottom-first rows are copied in reverse into `flipped`, so the upload always gets the same row
  // order as a top-first picture.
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
  // Saves and later restores the caller's pixel-store state; alignment 1 and row length 0 read
  // rows packed at width × 4 bytes.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // gluBuild2DMipmaps returns 0 on success; on failure the new texture is deleted and 0 returned,
  // which callers take as no texture.
  const GLint failed = gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glPopClientAttrib();
  if (failed != 0) {
    glDeleteTextures(1, &texture);
    return 0;
  }
  return texture;
}

TextureFinder TexturesInFolder(picture::PictureDecoder& decoder, std::string folder) {
  // The decoder is captured by reference and must outlive the finder; the folder is moved into it.
  return [&decoder, folder = std::move(folder)](const std::string& name) {
    if (IsPlainFileName(name) && !folder.empty()) {
      // Found whatever the case of the stored file's name.
      if (const std::optional<std::string> file = FindEntryFile(folder, name)) return decoder.Decode(*file);
    }
    // An empty folder, a name IsPlainFileName rejects, or no matching file all give a default
    // DecodedPicture.
    return picture::DecodedPicture{};
  };
}

// ---------------------------------------------------------------------------------------------
// Textures

bool ModelRenderer::LoadTextureFromFile(const std::string& path, std::uint32_t& texture) {
  return LoadTextureFromPicture(decoder_.Decode(path), texture);
}

bool ModelRenderer::LoadTextureFromPicture(const picture::DecodedPicture& picture, std::uint32_t& texture,
                                           TextureRows rows) {
  // When decoding or uploading fails, `texture` is left unchanged; the result is true in every
  // case.
  if (picture.ok()) {
    if (const std::uint32_t name = UploadMipmappedTexture(picture.rgba.data(), picture.width, picture.height, rows))
      texture = name;
  }
  return true;
}

void ModelRenderer::LoadEnvironment(const void* bytes, std::size_t size) {
  // Cleared first, so a failed load leaves 0 and not an earlier name.
  envTexture_ = 0;
  // The kind of picture is found from its bytes.
  LoadTextureFromPicture(decoder_.DecodeBytes(bytes, size), envTexture_, TextureRows::BottomFirst);
}

// ---------------------------------------------------------------------------------------------
// Context, projection and frame

void ModelRenderer::InitContext() {
  glClearColor(kClearColour[0], kClearColour[1], kClearColour[2], kClearColour[3]);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glEnable(GL_NORMALIZE);
}

void ModelRenderer::ForgetContextObjects() {
  // Only drops the names; no delete calls are made.
  modelLists_.clear();
  modelTextures_.clear();
  envPassFlags_.clear();
  envTexture_ = 0;
}

void ModelRenderer::Resize(int width, int height) {
  viewWidth_ = width;
  viewHeight_ = height;
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // A view without height keeps the aspect of a square.
  gluPerspective(kFieldOfView, height > 0 ? static_cast<double>(width) / height : 1.0, kNearPlane, kFarPlane);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void ModelRenderer::Draw() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The camera transform is rebuilt from identity every frame.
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
  // Translate, then rotate about X, Z and Y: the model turns about its own origin before being
  // pushed Distance along Z.
  glTranslatef(0, 0, camera_.Distance);
  glRotatef(camera_.RotX, 1, 0, 0);
  glRotatef(camera_.RotZ, 0, 0, 1);
  glRotatef(camera_.RotY, 0, 1, 0);
  if (options_.Textures) {
    glEnable(GL_TEXTURE_2D);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  if (options_.Wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  for (std::size_t i = 0; i < modelLists_.size(); ++i) {
    // Name 0 binds no texture image, for materials without one.
    glBindTexture(GL_TEXTURE_2D, modelTextures_[i]);
    glCallList(modelLists_[i]);
    // Draws the same list a second time with sphere-mapped coordinates and additive blending, only
    // while textures are on.
    if (envPassFlags_[i] && options_.Textures) {
      glBindTexture(GL_TEXTURE_2D, envTexture_);
      BeginEnvPass();
      glCallList(modelLists_[i]);
      EndEnvPass();
    }
  }
  if (options_.Wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void ModelRenderer::BeginEnvPass() {
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  // Adds the source colour onto what is already drawn; EndEnvPass must follow to restore the blend
  // function Draw set.
  glBlendFunc(GL_SRC_COLOR, GL_ONE);
}

void ModelRenderer::EndEnvPass() {
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

bool ModelRenderer::FrameModel() {
  // The same aspect rule as Resize.
  const double aspect = viewHeight_ > 0 ? static_cast<double>(viewWidth_) / viewHeight_ : 1.0;
  const std::optional<float> distance = FrameDistance(drawnPositions_, camera_, aspect);
  // The camera stays as it was when FrameDistance gives no distance.
  if (!distance) return false;
  camera_.Distance = *distance;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Building a model's lists and textures

void ModelRenderer::DeleteModelObjects() {
  // Name 0 marks an entry with no object and is skipped.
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

void ModelRenderer::Build(const TGMT100& model, const TextureFinder& findTexture,
                          const std::function<void(const std::string&)>& status) {
  // Old lists and textures are deleted first, so a rebuild does not keep them.
  DeleteModelObjects();
  drawnPositions_.clear();
  const std::size_t count = model.Materials.size();
  try {
    modelLists_.assign(count, 0);
    modelTextures_.assign(count, 0);
    envPassFlags_.assign(count, false);
    if (status) status(kLoadingTexturesText);
    for (std::size_t i = 0; i < count; ++i) {
      const TGMT100_MatObject& material = model.Materials[i];
      // A material without a bitmap keeps texture 0 and no environment pass.
      if (material.BitmapCount <= 0 || material.Bitmaps.empty()) continue;
      if (findTexture) LoadTextureFromPicture(findTexture(TextureFileName(material.Bitmaps[0])), modelTextures_[i]);
      // Only the first bitmap is loaded as a texture; a set kEnvPassBit in the second bitmap's
      // Params[0] marks the environment pass.
      if (material.BitmapCount > 1 && material.Bitmaps.size() > 1 && (material.Bitmaps[1].Params[0] & kEnvPassBit) != 0)
        envPassFlags_[i] = true;
    }
    // An empty status text clears the loading message.
    if (status) status(std::string());
    // Everything that can fail is done before the first list is opened.
    const std::vector<MaterialDrawList> lists = BuildDrawLists(model);
    // Collects every corner position in draw order for FrameModel; it reaches drawnPositions_ only
    // after the lists compile, so a failure leaves it empty.
    std::size_t corners = 0;
    for (const MaterialDrawList& list : lists) corners += list.Vertices.size();
    std::vector<std::array<float, 3>> positions;
    positions.reserve(corners);
    for (const MaterialDrawList& list : lists)
      for (const DrawVertex& v : list.Vertices) positions.push_back(v.Position);
    modelLists_ = CompileDrawLists(lists);
    drawnPositions_ = std::move(positions);
  } catch (const std::exception&) {
    // The view draws what was built; the arrays keep their common length.
    if (status) status(std::string());
    // After an exception modelLists_ may be shorter; padding with 0 keeps the three arrays the
    // same length, since Draw indexes the other two by modelLists_'s index.
    modelLists_.resize(modelTextures_.size(), 0);
    envPassFlags_.resize(modelTextures_.size(), false);
  }
}

}  // namespace arvenor

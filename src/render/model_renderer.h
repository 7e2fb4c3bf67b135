// Drawing a GMT model the way the model view draws it, with plain OpenGL and no
// window system: one display list per material with its texture and, where the
// material asks for it, a second environment-mapped pass; a fixed light at the eye
// and a fixed white material. The editor's view and `gtrtool render` both draw
// through a ModelRenderer, each on a context of its own.
//
// Textures are decoded by the picture helper (never by the image library in this
// process) and uploaded with a full mipmap chain. Every call that issues OpenGL
// calls needs the renderer's context current on the calling thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/draw_lists.h"
#include "model/gmt100.h"
#include "picture/picture_decoder.h"
#include "render/view_camera.h"

namespace arvenor {

inline constexpr char kLoadingTexturesText[] = "Loading textures";

// Bit 23 of Params[0] of a material's second bitmap: draw the environment pass.
inline constexpr std::int32_t kEnvPassBit = 0x800000;

// The name of the texture file of a bitmap: its name, with the first frame number
// as "%2.2d.DDS" appended when it has frames, then its extension replaced by ".dds"
// ("lava" with first frame 3 gives "lava03.dds", "wheel.tga" gives "wheel.dds").
std::string TextureFileName(const TGMT100_Bitmap& bitmap);

// Compiles one display list per draw list (GL_COMPILE, triangles with texture
// coordinate, normal and position per corner). Returns the list names, 0 where no
// list could be made.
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

// Finds the texture file of the given name (e.g. "lava03.dds") and decodes it; a
// picture that is not ok() leaves its material untextured, without a message.
using TextureFinder = std::function<picture::DecodedPicture(const std::string& fileName)>;

// Textures as the editor finds them: the file of that name in `folder` (a path with
// a trailing delimiter), whatever the case of the stored name, decoded by `decoder`.
// Names that are not plain file names find nothing.
TextureFinder TexturesInFolder(picture::PictureDecoder& decoder, std::string folder);

// What a frame shows besides the model and the camera.
struct DrawOptions {
  bool Wireframe = false;  // the triangles' edges only
  bool Textures = true;    // off: lit, untextured, without the environment pass
};

class ModelRenderer {
 public:
  explicit ModelRenderer(picture::PictureDecoder& decoder) : decoder_(decoder) {}
  ModelRenderer(const ModelRenderer&) = delete;
  ModelRenderer& operator=(const ModelRenderer&) = delete;

  // The fixed state of a new context: clear colour and depth, depth test with
  // GL_LEQUAL, nicest perspective correction, normalised normals.
  void InitContext();
  // A new context replaced the old one, whose lists and textures went with it: the
  // names are forgotten (not deleted), the drawn positions kept.
  void ForgetContextObjects();

  // Viewport and projection for a frame buffer of `width` x `height` pixels.
  void Resize(int width, int height);
  // One frame with the camera and options held.
  void Draw();

  // Replaces the lists, textures and flags with those of `model`, its textures found
  // by `findTexture`. `status` (may be empty) receives "Loading textures" before
  // the textures and an empty text after them. A failure in the middle leaves what
  // was built, the three arrays of one length.
  void Build(const TGMT100& model, const TextureFinder& findTexture,
             const std::function<void(const std::string&)>& status = {});
  // Deletes the lists and textures of the model (not the environment texture).
  void DeleteModelObjects();

  // Decodes the picture file at `path` into a new texture; `texture` receives its
  // name when the picture decoded and is left unchanged otherwise. Always true.
  bool LoadTextureFromFile(const std::string& path, std::uint32_t& texture);
  // The same for a picture given as `picture`.
  bool LoadTextureFromPicture(const picture::DecodedPicture& picture, std::uint32_t& texture,
                              TextureRows rows = TextureRows::TopFirst);
  // Decodes the environment picture from the bytes of its file (the kind found from
  // the bytes) into EnvTexture, replacing the name held (not deleting it).
  void LoadEnvironment(const void* bytes, std::size_t size);

  void BeginEnvPass();
  void EndEnvPass();

  // Sets the camera's distance so that the whole model drawn is in sight, turned as
  // it is now, on the view of the last Resize. False (nothing changed) when nothing is
  // drawn.
  bool FrameModel();

  ViewCamera& Camera() { return camera_; }
  const ViewCamera& Camera() const { return camera_; }
  DrawOptions& Options() { return options_; }
  const DrawOptions& Options() const { return options_; }

  const std::vector<std::uint32_t>& ModelLists() const { return modelLists_; }
  const std::vector<std::uint32_t>& ModelTextures() const { return modelTextures_; }
  const std::vector<bool>& EnvPassFlags() const { return envPassFlags_; }
  std::uint32_t EnvTexture() const { return envTexture_; }
  std::uint32_t& EnvTextureName() { return envTexture_; }
  // Every corner of every triangle drawn, as drawn (z turned into OpenGL's direction).
  const std::vector<std::array<float, 3>>& DrawnPositions() const { return drawnPositions_; }
  int ViewWidth() const { return viewWidth_; }
  int ViewHeight() const { return viewHeight_; }

 private:
  picture::PictureDecoder& decoder_;
  std::vector<std::uint32_t> modelLists_;
  std::vector<std::uint32_t> modelTextures_;
  std::vector<bool> envPassFlags_;
  std::uint32_t envTexture_ = 0;
  std::vector<std::array<float, 3>> drawnPositions_;
  ViewCamera camera_;
  DrawOptions options_;
  int viewWidth_ = 0;
  int viewHeight_ = 0;
};

}  // namespace arvenor

// An OpenGL context that draws into a frame buffer of its own, with no display and
// no window system: EGL on Mesa's surfaceless platform, a desktop OpenGL context
// with fixed-function drawing and display lists (a compatibility context), and a
// pbuffer as its frame buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace arvenor {

class OffscreenGL {
 public:
  // Makes a context whose frame buffer is `width` x `height` pixels (8 bits per colour
  // channel, a depth buffer) and makes it current on the calling thread. Nothing, and
  // why in `error`, when that cannot be done.
  static std::unique_ptr<OffscreenGL> Create(int width, int height, std::string& error);
  ~OffscreenGL();
  OffscreenGL(const OffscreenGL&) = delete;
  OffscreenGL& operator=(const OffscreenGL&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The frame buffer's pixels as 8-bit RGBA, top row first, opaque (the alpha the
  // drawing left is not part of what a window shows).
  std::vector<std::uint8_t> ReadPixels() const;
  // GL_VERSION and GL_RENDERER, e.g. "4.5 (Compatibility Profile) Mesa 22.3.6, llvmpipe ...".
  std::string Description() const;

  struct Handles;

 private:
  OffscreenGL() = default;
  std::unique_ptr<Handles> handles_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace arvenor

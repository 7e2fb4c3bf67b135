/*
 * Gives the renderer an OpenGL context with no display, through EGL on Mesa's surfaceless
 * platform. Create checks the size, the client extension and the platform-display entry point
 * before it allocates anything. It then builds display, config, context and pbuffer in that order
 * and makes them current on the calling thread. The destructor releases whatever part of that
 * chain was made. ReadPixels turns the bottom-up frame buffer into top-first opaque RGBA.
 */
#include "render/offscreen_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace arvenor {

// The destructor treats a display of EGL_NO_DISPLAY as "nothing to release", so each handle keeps
// its "no" value until it is really created.
struct OffscreenGL::Handles {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;
};

namespace {

// Matches whole space-separated names only: in the list "EGL_EXT_a EGL_EXT_ab", the name
// "EGL_EXT_a" is found, while "EGL_EXT" is not. A null list holds nothing.
bool HasExtension(const char* list, std::string_view name) {
  if (list == nullptr) return false;
  std::string_view rest(list);
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    if (rest.substr(0, space) == name) return true;
    if (space == std::string_view::npos) break;
    rest.remove_prefix(space + 1);
  }
  return false;
}

std::string EglErrorText(const std::string& what) {
  char code[16];
  // The error code is printed as hexadecimal, padded to at least four digits.
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
  return what + " (EGL error " + code + ")";
}

}  // namespace

std::unique_ptr<OffscreenGL> OffscreenGL::Create(int width, int height, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "The picture needs a width and a height of at least one pixel.";
    return nullptr;
  }
  // Client extensions are asked of no display.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    error = "OpenGL without a display needs EGL with Mesa's surfaceless platform, which is not available.";
    return nullptr;
  }
  const auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) {
    error = "EGL offers no eglGetPlatformDisplayEXT.";
    return nullptr;
  }

  // From here on, every early return destroys `gl`, whose destructor releases the handles created
  // so far.
  std::unique_ptr<OffscreenGL> gl(new OffscreenGL);
  gl->handles_ = std::make_unique<Handles>();
  Handles& h = *gl->handles_;
  h.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (h.display == EGL_NO_DISPLAY) {
    error = EglErrorText("No EGL display on the surfaceless platform");
    return nullptr;
  }
  EGLint major = 0, minor = 0;
  if (!eglInitialize(h.display, &major, &minor)) {
    // Reset so that the destructor does not call eglTerminate on a display that never initialised.
    h.display = EGL_NO_DISPLAY;
    error = EglErrorText("EGL could not be initialised");
    return nullptr;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error = EglErrorText("EGL offers no desktop OpenGL");
    return nullptr;
  }
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                     EGL_PBUFFER_BIT,
                                     EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_BIT,
                                     EGL_RED_SIZE,
                                     8,
                                     EGL_GREEN_SIZE,
                                     8,
                                     EGL_BLUE_SIZE,
                                     8,
                                     EGL_DEPTH_SIZE,
                                     24,
                                     EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  // Only the first matching configuration is taken. A count below one means none matched, even
  // when the call itself succeeded.
  if (!eglChooseConfig(h.display, configAttributes, &config, 1, &configs) || configs < 1) {
    error = EglErrorText("No EGL configuration for an OpenGL pbuffer with 8-bit colour and a depth buffer");
    return nullptr;
  }
  EGLint maxWidth = 0, maxHeight = 0;
  eglGetConfigAttrib(h.display, config, EGL_MAX_PBUFFER_WIDTH, &maxWidth);
  eglGetConfigAttrib(h.display, config, EGL_MAX_PBUFFER_HEIGHT, &maxHeight);
  // A maximum of 0 counts as no limit. Otherwise a size above either maximum fails before a
  // context is made.
  if ((maxWidth > 0 && width > maxWidth) || (maxHeight > 0 && height > maxHeight)) {
    error = "The picture can be at most " + std::to_string(maxWidth) + " x " + std::to_string(maxHeight) + " pixels.";
    return nullptr;
  }
  // Fixed-function drawing and display lists: a 2.1 context, which is a compatibility
  // context whatever version the driver gives.
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
  h.context = eglCreateContext(h.display, config, EGL_NO_CONTEXT, contextAttributes);
  if (h.context == EGL_NO_CONTEXT) {
    error = EglErrorText("No OpenGL 2.1 context");
    return nullptr;
  }
  const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  h.surface = eglCreatePbufferSurface(h.display, config, surfaceAttributes);
  if (h.surface == EGL_NO_SURFACE) {
    error = EglErrorText("No frame buffer of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    return nullptr;
  }
  if (!eglMakeCurrent(h.display, h.surface, h.surface, h.context)) {
    error = EglErrorText("The OpenGL context could not be made current");
    return nullptr;
  }
  gl->width_ = width;
  gl->height_ = height;
  return gl;
}

OffscreenGL::~OffscreenGL() {
  if (!handles_ || handles_->display == EGL_NO_DISPLAY) return;
  Handles& h = *handles_;
  // Releases the context from this thread before the surface and context are destroyed.
  eglMakeCurrent(h.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (h.surface != EGL_NO_SURFACE) eglDestroySurface(h.display, h.surface);
  if (h.context != EGL_NO_CONTEXT) eglDestroyContext(h.display, h.context);
  eglTerminate(h.display);
  eglReleaseThread();
}

std::vector<std::uint8_t> OffscreenGL::ReadPixels() const {
  // Bytes per row at 4 per pixel, so a 640-pixel-wide buffer gives 2560.
  const std::size_t row = static_cast<std::size_t>(width_) * 4;
  std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(height_));
  // Waits for all drawing to finish so that the read sees the whole frame.
  glFinish();
  // Tightly packed rows (alignment 1, row length 0) match the buffer's size. The push and pop keep
  // these settings from leaking into later pixel transfers.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  glPopClientAttrib();
  std::vector<std::uint8_t> pixels(bottomUp.size());
  // OpenGL returns the bottom row first, so output row y comes from row height-1-y. With a height
  // of 3, row 0 takes row 2 and row 2 takes row 0.
  for (int y = 0; y < height_; ++y) {
    std::memcpy(pixels.data() + row * static_cast<std::size_t>(y),
                bottomUp.data() + row * static_cast<std::size_t>(height_ - 1 - y), row);
  }
  // Every fourth byte from index 3 is alpha, and each one is set to 255.
  for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  return pixels;
}

std::string OffscreenGL::Description() const {
  const auto text = [](GLenum name) {
    // A null string from glGetString is shown as "?".
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return std::string(s != nullptr ? s : "?");
  };
  return text(GL_VERSION) + ", " + text(GL_RENDERER);
}

}  // namespace arvenor

// TglWindow: a window control that hosts an OpenGL rendering context and hands
// what is drawn to three events (OnInit, OnResize, OnDraw).
#pragma once

#include <QOpenGLWidget>
#include <QPointer>
#include <QSurfaceFormat>
#include <cstdint>
#include <functional>
#include <string>

#include "archive/user_messages.h"

namespace arvenor {

enum class TDepthBits { c16bits, c32bits };

// Bit n of TWindowOptions stands for the option at position n.
enum TWindowOption : std::uint8_t {
  wfDrawToWindow,
  wfDrawToBitmap,
  wfSupportGDI,
  wfSupportOpenGL,
  wfGenericAccelerated,
  wfDoubleBuffer
};
using TWindowOptions = std::uint8_t;
constexpr TWindowOptions WindowOption(TWindowOption option) { return static_cast<TWindowOptions>(1u << option); }

using TNotifyEvent = std::function<void(QObject* Sender)>;
using TResizeEvent = TNotifyEvent;
using TDrawEvent = TNotifyEvent;
using TInitEvent = TNotifyEvent;
using TMouseEvent =
    std::function<void(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;

// Pixel-format flag values.
inline constexpr std::uint16_t PFD_DOUBLEBUFFER = 0x1;
inline constexpr std::uint16_t PFD_DRAW_TO_WINDOW = 0x4;
inline constexpr std::uint16_t PFD_DRAW_TO_BITMAP = 0x8;
inline constexpr std::uint16_t PFD_SUPPORT_GDI = 0x10;
inline constexpr std::uint16_t PFD_SUPPORT_OPENGL = 0x20;
inline constexpr std::uint16_t PFD_GENERIC_ACCELERATED = 0x1000;

// What the control asks of the window system: the members of a pixel-format
// descriptor that it fills in (all others are 0).
struct TPixelFormatRequest {
  std::uint16_t dwFlags = 0;
  std::uint8_t cColorBits = 0;
  std::uint8_t cDepthBits = 0;
  std::uint8_t cAccumBits = 0;
  std::uint8_t cStencilBits = 0;
  friend bool operator==(const TPixelFormatRequest&, const TPixelFormatRequest&) = default;
};

// The four texts of a failed set-up.
inline constexpr char kNoPixelFormatText[] = "Unable to find a suitable pixel format";
inline constexpr char kSetPixelFormatText[] = "Unable to set the pixel format";
inline constexpr char kCreateContextText[] = "Unable to create an OpenGL rendering context";
inline constexpr char kActivateContextText[] = "Unable to activate OpenGL rendering context";

class TglWindow : public QOpenGLWidget {
  Q_OBJECT

 public:
  explicit TglWindow(QWidget* parent = nullptr);
  ~TglWindow() override;

  // Published properties.
  TDepthBits ColorDepth() const { return ReadBits(colorDepthCount_); }
  void SetColorDepth(TDepthBits v) { colorDepthCount_ = WriteBits(v); }
  TDepthBits DepthBits() const { return ReadBits(depthBitsCount_); }
  void SetDepthBits(TDepthBits v) { depthBitsCount_ = WriteBits(v); }
  bool DepthBufferEnabled() const { return depthBufferEnabled_; }
  void SetDepthBufferEnabled(bool v) { depthBufferEnabled_ = v; }
  TDepthBits StencBits() const { return ReadBits(stencBitsCount_); }
  void SetStencBits(TDepthBits v) { stencBitsCount_ = WriteBits(v); }
  bool StencBufferEnabled() const { return stencBufferEnabled_; }
  void SetStencBufferEnabled(bool v) { stencBufferEnabled_ = v; }
  TDepthBits AccumBits() const { return ReadBits(accumBitsCount_); }
  void SetAccumBits(TDepthBits v) { accumBitsCount_ = WriteBits(v); }
  bool AccumBufferEnabled() const { return accumBufferEnabled_; }
  void SetAccumBufferEnabled(bool v) { accumBufferEnabled_ = v; }
  TWindowOptions WindowFlags() const { return windowFlags_; }
  void SetWindowFlags(TWindowOptions v) { windowFlags_ = v; }

  TResizeEvent OnResize;
  TDrawEvent OnDraw;
  TInitEvent OnInit;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

  // Where the set-up reports a failure; a plain error box when none is given.
  void SetMessages(UserMessages* messages) { messages_ = messages; }

  // End of loading: the owner has set every property and handler. Builds the
  // pixel-format request and sets up the rendering context; OnInit, OnResize and
  // the first OnDraw follow when the window system first shows the control.
  void Loaded();

  // Draws and presents one frame now (OnDraw with the context current).
  void Render();

  // The form that holds the control is being destroyed: the rendering context is
  // finished and the control becomes inactive, before the form's own destroy
  // handler runs. `Sender` is that form.
  void OwnerDestroyHook(QObject* Sender);

  bool Active() const { return active_; }
  std::uint16_t PixelFormatFlags() const { return pixelFormatFlags_; }
  // The request and surface format of the last set-up.
  const TPixelFormatRequest& PixelFormatRequest() const { return request_; }
  int DemoAngle() const { return demoAngle_; }

  // The request that `flags` and the bit counts give; the surface format for it.
  static std::uint16_t BuildPixelFormatFlags(TWindowOptions flags);
  static QSurfaceFormat SurfaceFormatFor(const TPixelFormatRequest& request);

  // The built-in handlers: a black background with a spinning six-coloured cube.
  void DefaultInit(QObject* Sender);
  void DefaultResize(QObject* Sender);
  void DefaultDraw(QObject* Sender);

 protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  static TDepthBits ReadBits(std::int32_t count) { return count == 32 ? TDepthBits::c32bits : TDepthBits::c16bits; }
  static std::int32_t WriteBits(TDepthBits v) { return v == TDepthBits::c32bits ? 32 : 16; }
  void Fail(const char* text);

  bool active_ = false;
  std::int32_t colorDepthCount_ = 16;
  std::int32_t depthBitsCount_ = 16;
  bool depthBufferEnabled_ = false;
  std::int32_t stencBitsCount_ = 16;
  bool stencBufferEnabled_ = false;
  std::int32_t accumBitsCount_ = 16;
  bool accumBufferEnabled_ = false;
  TWindowOptions windowFlags_ = 0;
  std::uint16_t pixelFormatFlags_ = 0;
  int demoAngle_ = 0;

  UserMessages* messages_ = nullptr;
  TPixelFormatRequest request_;
  bool loaded_ = false;
  bool failed_ = false;
  bool pressedInside_ = false;
  bool frameDrawn_ = false;  // Render drew the frame buffer's content
};

}  // namespace arvenor

#include "viewers/gl_window.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QMessageBox>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>

namespace arvenor {

TglWindow::TglWindow(QWidget* parent) : QOpenGLWidget(parent) {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);
  setMouseTracking(true);
  // The frame buffer keeps its content between compositions, so that a frame that
  // Render drew is shown as it is.
  setUpdateBehavior(QOpenGLWidget::PartialUpdate);
  active_ = false;
  OnResize = [this](QObject* Sender) { DefaultResize(Sender); };
  OnDraw = [this](QObject* Sender) { DefaultDraw(Sender); };
  OnInit = [this](QObject* Sender) { DefaultInit(Sender); };
}

TglWindow::~TglWindow() = default;

std::uint16_t TglWindow::BuildPixelFormatFlags(TWindowOptions flags) {
  std::uint16_t result = 0;
  const auto has = [flags](TWindowOption o) { return (flags & WindowOption(o)) != 0; };
  if (has(wfDrawToWindow)) result |= PFD_DRAW_TO_WINDOW;
  if (has(wfDrawToBitmap)) result |= PFD_DRAW_TO_BITMAP;
  if (has(wfSupportOpenGL)) result |= PFD_SUPPORT_OPENGL;
  if (has(wfGenericAccelerated)) result |= PFD_GENERIC_ACCELERATED;
  if (has(wfDoubleBuffer)) {
    result |= PFD_DOUBLEBUFFER;
  } else if (has(wfSupportGDI)) {
    result |= PFD_SUPPORT_GDI;
  }
  return result;
}

QSurfaceFormat TglWindow::SurfaceFormatFor(const TPixelFormatRequest& request) {
  // Fixed-function drawing and display lists need a compatibility context; 2.1
  // gives one everywhere (a higher version would need deprecated functions asked
  // for explicitly).
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setVersion(2, 1);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  if (request.cColorBits >= 24) {
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
  } else {
    format.setRedBufferSize(5);
    format.setGreenBufferSize(6);
    format.setBlueBufferSize(5);
  }
  format.setDepthBufferSize(request.cDepthBits);
  format.setStencilBufferSize(request.cStencilBits);
  // Accumulation buffers have no counterpart here; the request keeps the count.
  format.setSwapBehavior((request.dwFlags & PFD_DOUBLEBUFFER) != 0 ? QSurfaceFormat::DoubleBuffer
                                                                    : QSurfaceFormat::SingleBuffer);
  return format;
}

void TglWindow::Fail(const char* text) {
  failed_ = true;
  active_ = false;
  if (messages_ != nullptr) {
    messages_->ShowError(text);
  } else {
    QMessageBox box(QMessageBox::Critical, "Error", text, QMessageBox::Ok);
    box.exec();
  }
}

void TglWindow::Loaded() {
  loaded_ = true;
  pixelFormatFlags_ |= BuildPixelFormatFlags(windowFlags_);
  request_ = TPixelFormatRequest{};
  request_.dwFlags = pixelFormatFlags_;
  request_.cColorBits = static_cast<std::uint8_t>(colorDepthCount_);
  request_.cDepthBits = static_cast<std::uint8_t>(depthBitsCount_);
  if (accumBufferEnabled_) request_.cAccumBits = static_cast<std::uint8_t>(accumBitsCount_);
  if (stencBufferEnabled_) request_.cStencilBits = static_cast<std::uint8_t>(stencBitsCount_);
  const QSurfaceFormat format = SurfaceFormatFor(request_);

  // A surface of the requested kind must exist, the format can be given only once,
  // and a context must be created and made current on it; the context must also
  // offer fixed-function drawing.
  QOffscreenSurface surface;
  surface.setFormat(format);
  surface.create();
  if (!surface.isValid()) return Fail(kNoPixelFormatText);
  if (context() != nullptr) return Fail(kSetPixelFormatText);
  setFormat(format);
  QOpenGLContext probe;
  probe.setFormat(format);
  if (!probe.create()) return Fail(kCreateContextText);
  if (!probe.makeCurrent(&surface)) return Fail(kActivateContextText);
  const QSurfaceFormat got = probe.format();
  const bool fixedFunction = !probe.isOpenGLES() && got.profile() != QSurfaceFormat::CoreProfile;
  probe.doneCurrent();
  if (!fixedFunction) return Fail(kNoPixelFormatText);
  // The context of the control itself is made when the window system first shows
  // it (initializeGL), which runs OnInit, OnResize and the first frame.
}

void TglWindow::Render() {
  if (!active_) return;  // no context: nothing can be drawn
  // The frame is drawn now, into the control's frame buffer; the window system
  // shows it with the next composition of the window (our buffer swap), which
  // does not draw it again.
  makeCurrent();
  if (OnDraw) OnDraw(this);
  glFlush();
  frameDrawn_ = true;
  update();
}

void TglWindow::initializeGL() {
  if (!loaded_ || failed_) return;
  active_ = true;
  if (OnInit) OnInit(this);
}

void TglWindow::resizeGL(int, int) {
  frameDrawn_ = false;  // a new frame buffer holds nothing yet
  if (active_ && OnResize) OnResize(this);
}

void TglWindow::paintGL() {
  if (!active_) return;
  if (frameDrawn_) {
    frameDrawn_ = false;
    return;
  }
  if (OnDraw) OnDraw(this);
}

void TglWindow::OwnerDestroyHook(QObject*) {
  if (active_ && context() != nullptr) {
    makeCurrent();
    glFinish();
    doneCurrent();
  }
  active_ = false;
}

void TglWindow::mousePressEvent(QMouseEvent* event) {
  pressedInside_ = true;
  const QPoint p = event->position().toPoint();
  if (OnMouseDown) OnMouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
}

void TglWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (OnMouseMove) OnMouseMove(this, event->modifiers(), p.x(), p.y());
}

void TglWindow::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (OnMouseUp) OnMouseUp(this, event->button(), event->modifiers(), p.x(), p.y());
  if (pressedInside_ && rect().contains(p) && OnClick) OnClick(this);
  pressedInside_ = false;
}

void TglWindow::mouseDoubleClickEvent(QMouseEvent*) {
  if (OnDblClick) OnDblClick(this);
}

void TglWindow::DefaultInit(QObject*) {
  glClearColor(0, 0, 0, 0);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
}

void TglWindow::DefaultResize(QObject*) {
  const qreal ratio = devicePixelRatioF();
  const int w = static_cast<int>(width() * ratio);
  int h = static_cast<int>(height() * ratio);
  if (h == 0) h = 1;
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45, static_cast<double>(w) / h, 1, 1000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void TglWindow::DefaultDraw(QObject*) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  glTranslatef(0, 0, -5);
  glRotatef(static_cast<GLfloat>(demoAngle_), 1, 1, 0);
  glBegin(GL_QUADS);
  // y = 1, green
  glColor3f(0, 1, 0);
  glVertex3f(1, 1, -1);
  glVertex3f(-1, 1, -1);
  glVertex3f(-1, 1, 1);
  glVertex3f(1, 1, 1);
  // y = -1, orange
  glColor3f(1, 0.5f, 0);
  glVertex3f(1, -1, 1);
  glVertex3f(-1, -1, 1);
  glVertex3f(-1, -1, -1);
  glVertex3f(1, -1, -1);
  // z = 1, red
  glColor3f(1, 0, 0);
  glVertex3f(1, 1, 1);
  glVertex3f(-1, 1, 1);
  glVertex3f(-1, -1, 1);
  glVertex3f(1, -1, 1);
  // z = -1, yellow
  glColor3f(1, 1, 0);
  glVertex3f(1, -1, -1);
  glVertex3f(-1, -1, -1);
  glVertex3f(-1, 1, -1);
  glVertex3f(1, 1, -1);
  // x = -1, blue
  glColor3f(0, 0, 1);
  glVertex3f(-1, 1, 1);
  glVertex3f(-1, 1, -1);
  glVertex3f(-1, -1, -1);
  glVertex3f(-1, -1, 1);
  // x = 1, magenta
  glColor3f(1, 0, 1);
  glVertex3f(1, 1, -1);
  glVertex3f(1, 1, 1);
  glVertex3f(1, -1, 1);
  glVertex3f(1, -1, -1);
  glEnd();
  ++demoAngle_;
}

}  // namespace arvenor

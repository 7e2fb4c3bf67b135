// TglWindow: the pixel-format request built from its properties, the order of its
// events, the built-in spinning cube, the release at the owner's destruction and a
// failed set-up.
#include <QImage>
#include <QtTest>
#include <memory>

#include "ui/form.h"
#include "viewers/gl_window.h"

using namespace arvenor;

namespace {

// Keeps every error text so that a test can compare them; information messages are dropped.
class Recorder : public UserMessages {
 public:
  void ShowError(const std::string& text) override { errors << QString::fromStdString(text); }
  void ShowInformation(const std::string&) override {}
  QStringList errors;
};

// The options of the main view; the first row of the flags test and requestFollowsTheProperties
// both expect 0x1025 from them.
constexpr TWindowOptions kMainViewFlags = WindowOption(wfDrawToWindow) | WindowOption(wfSupportOpenGL) |
                                          WindowOption(wfGenericAccelerated) | WindowOption(wfDoubleBuffer);

// Each channel below 8 counts as black, so a background that is off by a little from rounding
// still passes.
bool IsBlack(const QColor& c) { return c.red() < 8 && c.green() < 8 && c.blue() < 8; }

}  // namespace

class GlWindowTest : public QObject {
  Q_OBJECT

  static bool CanDraw() { return QGuiApplication::platformName() == "xcb"; }

 private slots:
  void pixelFormatFlags_data() {
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("flags");
    // Each row pairs a set of window options with the flag word BuildPixelFormatFlags must return;
    // no options give 0.
    QTest::newRow("main view") << int{kMainViewFlags} << 0x1025;
    QTest::newRow("GDI with double buffer") << (WindowOption(wfSupportGDI) | WindowOption(wfDoubleBuffer)) << 0x1;
    QTest::newRow("GDI without double buffer") << (WindowOption(wfSupportGDI) | WindowOption(wfDrawToWindow)) << 0x14;
    QTest::newRow("bitmap") << int{WindowOption(wfDrawToBitmap)} << 0x8;
    QTest::newRow("none") << 0 << 0;
  }
  void pixelFormatFlags() {
    QFETCH(int, options);
    QFETCH(int, flags);
    // A static function, so the flags are checked without a window or a display.
    QCOMPARE(int{TglWindow::BuildPixelFormatFlags(static_cast<TWindowOptions>(options))}, flags);
  }

  void requestFollowsTheProperties_data() {
    QTest::addColumn<bool>("accumEnabled");
    QTest::addColumn<bool>("stencEnabled");
    QTest::addColumn<int>("accumBits");
    QTest::addColumn<int>("stencilBits");
    QTest::newRow("both off") << false << false << 0 << 0;
    QTest::newRow("accumulation on") << true << false << 32 << 0;
    QTest::newRow("stencil on") << false << true << 0 << 32;
  }
  void requestFollowsTheProperties() {
    QFETCH(bool, accumEnabled);
    QFETCH(bool, stencEnabled);
    QFETCH(int, accumBits);
    QFETCH(int, stencilBits);
    TForm form;
    // The form is the parent and deletes the window with itself, so no delete is needed.
    auto* gl = new TglWindow(&form);
    Recorder messages;
    gl->SetMessages(&messages);
    gl->SetColorDepth(TDepthBits::c32bits);
    gl->SetDepthBits(TDepthBits::c16bits);
    gl->SetDepthBufferEnabled(false);  // the depth count is asked for all the same
    gl->SetAccumBits(TDepthBits::c32bits);
    gl->SetAccumBufferEnabled(accumEnabled);
    gl->SetStencBits(TDepthBits::c32bits);
    gl->SetStencBufferEnabled(stencEnabled);
    gl->SetWindowFlags(kMainViewFlags);
    // Turning the buffer off keeps the bit count set before.
    QCOMPARE(gl->AccumBits(), TDepthBits::c32bits);
    gl->Loaded();
    const TPixelFormatRequest& r = gl->PixelFormatRequest();
    // The same word as the "main view" row, so the request takes its flags from
    // BuildPixelFormatFlags.
    QCOMPARE(int{r.dwFlags}, 0x1025);
    QCOMPARE(int{r.cColorBits}, 32);
    // 16 even though the depth buffer was turned off just above.
    QCOMPARE(int{r.cDepthBits}, 16);
    // A disabled accumulation or stencil buffer is asked for with 0 bits, whatever count was set.
    QCOMPARE(int{r.cAccumBits}, accumBits);
    QCOMPARE(int{r.cStencilBits}, stencilBits);
    // The request is turned into Qt's surface format: stencil size follows the request, depth
    // stays 16.
    const QSurfaceFormat f = TglWindow::SurfaceFormatFor(r);
    QCOMPARE(f.depthBufferSize(), 16);
    QCOMPARE(f.stencilBufferSize(), stencilBits);
    QCOMPARE(f.profile(), QSurfaceFormat::CompatibilityProfile);
    QCOMPARE(f.swapBehavior(), QSurfaceFormat::DoubleBuffer);
    // Without an xcb display the set-up may report errors, so none are required there.
    if (CanDraw()) QVERIFY(messages.errors.isEmpty());
  }

  void eventsComeInSetUpOrder() {
    if (!CanDraw()) QSKIP("needs an X display with OpenGL");
    TForm form;
    auto* gl = new TglWindow(&form);
    form.setCentralWidget(gl);
    QStringList events;
    gl->OnInit = [&](QObject* sender) {
      QCOMPARE(sender, gl);
      events << "init";
    };
    gl->OnResize = [&](QObject*) { events << "resize"; };
    gl->OnDraw = [&](QObject*) { events << "draw"; };
    gl->SetWindowFlags(kMainViewFlags);
    // Neither resizing nor Loaded fires anything; the events wait for the form to be shown.
    form.resize(200, 150);  // before set-up: nothing fires
    QVERIFY(events.isEmpty());
    gl->Loaded();
    QVERIFY(events.isEmpty());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY(events.size() >= 3);
    QCOMPARE(events.mid(0, 3), (QStringList{"init", "resize", "draw"}));
    QVERIFY(gl->Active());
    // Init fires once, however many draws and resizes follow it.
    QCOMPARE(events.count("init"), 1);

    events.clear();
    // Render draws at once: a single draw, with no init or resize before it.
    gl->Render();
    QCOMPARE(events, QStringList{"draw"});
    form.resize(300, 200);
    QTRY_VERIFY(events.contains("resize"));
    // A later resize gives resize events but never a second init.
    QCOMPARE(events.count("init"), 0);
  }

  void builtInHandlersDrawASpinningCube() {
    if (!CanDraw()) QSKIP("needs an X display with OpenGL");
    TForm form;
    auto* gl = new TglWindow(&form);
    form.setCentralWidget(gl);
    gl->SetWindowFlags(kMainViewFlags);
    gl->SetDepthBufferEnabled(true);
    gl->Loaded();
    form.resize(200, 200);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY(gl->Active());
    // Each Render turns the cube by one step.
    const int before = gl->DemoAngle();
    gl->Render();
    QCOMPARE(gl->DemoAngle(), before + 1);
    const QImage frame = gl->grabFramebuffer();
    // A corner pixel is background and black, while the centre is covered by the cube.
    QVERIFY(IsBlack(frame.pixelColor(2, 2)));
    const QColor centre = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    QVERIFY2(!IsBlack(centre), qPrintable(centre.name()));
    // Only the six face colours (and black) appear.
    const QList<QColor> faces = {QColor(0, 255, 0), QColor(255, 128, 0), QColor(255, 0, 0),
                                 QColor(255, 255, 0), QColor(0, 0, 255), QColor(255, 0, 255)};
    bool known = false;
    for (const QColor& face : faces) {
      // Each channel may differ by less than 4 from a face colour.
      known = known || (std::abs(face.red() - centre.red()) < 4 && std::abs(face.green() - centre.green()) < 4 &&
                        std::abs(face.blue() - centre.blue()) < 4);
    }
    QVERIFY2(known, qPrintable(centre.name()));
  }

  void ownerDestroyReleasesFirst() {
    if (!CanDraw()) QSKIP("needs an X display with OpenGL");
    auto form = std::make_unique<TForm>();
    TForm* const owner = form.get();
    QStringList order;
    TglWindow* gl = nullptr;
    form->OnDestroy = [&](QObject* sender) {
      order << (sender == owner ? "sender is the form" : "wrong sender");
      // The hook reads `gl`, so it runs while the child window still exists, and the context must
      // already be released by then.
      order << (gl->Active() ? "form destroy, context active" : "form destroy, context released");
    };
    gl = new TglWindow(form.get());
    form->setCentralWidget(gl);
    gl->SetWindowFlags(kMainViewFlags);
    gl->Loaded();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTRY_VERIFY(gl->Active());
    // Destroying the owner fires its OnDestroy hook.
    form.reset();
    QCOMPARE(order, (QStringList{"sender is the form", "form destroy, context released"}));
  }

  void secondSetUpCannotSetThePixelFormat() {
    if (!CanDraw()) QSKIP("needs an X display with OpenGL");
    TForm form;
    auto* gl = new TglWindow(&form);
    form.setCentralWidget(gl);
    Recorder messages;
    gl->SetMessages(&messages);
    QStringList events;
    gl->OnInit = [&](QObject*) { events << "init"; };
    gl->SetWindowFlags(kMainViewFlags);
    gl->Loaded();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY(gl->Active());
    // A second Loaded on a window that is already set up fails: it reports kSetPixelFormatText and
    // leaves the window inactive.
    gl->Loaded();
    QCOMPARE(messages.errors, QStringList{kSetPixelFormatText});
    QVERIFY(!gl->Active());
    gl->OnDraw = [&](QObject*) { events << "draw"; };
    gl->Render();  // inactive: nothing is drawn
    // Only the first set-up's init is recorded, and no draw.
    QCOMPARE(events, QStringList{"init"});
  }
};

QTEST_MAIN(GlWindowTest)
#include "gl_window_test.moc"

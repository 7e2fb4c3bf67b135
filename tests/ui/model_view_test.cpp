// The model view, drawn under Xvfb and checked on the pixels of its frame: the clear
// colour alone, textures upright and found whatever their case, the environment
// pass, faces that name no material, failed decodes, the mouse, the main window
// handing a clicked model to the view, the View menu's options, the tooltip, and the
// same frame drawn by `gtrtool render` without a display.
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

#include "model/gmt_builder.h"
#include "picture/picture_writer.h"
#include "render/environment_picture.h"
#include "support/archive_builder.h"
#include "support/textured_models.h"
#include "ui/main_window.h"
#include "ui/scripted_dialogs.h"
#include "ui/test_pictures.h"
#include "viewers/model_view_actions.h"
#include "viewers/model_viewer.h"

using namespace arvenor;
using namespace arvenor::picture;
using arvenor::test::ScriptedDialogs;

namespace {

constexpr int kViewSize = 200;
const QColor kClearColour(51, 51, 102);
constexpr std::uint32_t kQuadrants[4] = {PackRgba(255, 0, 0, 255), PackRgba(0, 255, 0, 255),
                                         PackRgba(0, 0, 255, 255), PackRgba(255, 255, 0, 255)};
const QColor kQuadrantColours[4] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 0)};
// Where the quadrants of a facing quad land: it spans about 60 pixels around the centre.
const QPoint kQuadrantPoints[4] = {{70, 70}, {130, 70}, {70, 130}, {130, 130}};

std::string Flat(std::uint32_t colour, int size = 16) {
  const std::uint32_t all[4] = {colour, colour, colour, colour};
  return EncodeDDS(MakeQuadrants(size, size, all), DdsFormat::RGBA32);
}

// A 2 x 2 quad around the origin, facing the camera when it looks down the z axis
// with no turn, tilted back by `tilt` degrees about x. Its corners carry texture
// coordinates with v = 0 at the top. `objectIndex` is that of both faces.
TGMT100 Quad(std::vector<TGMT100_Bitmap> bitmaps, float tilt = 0, std::int32_t objectIndex = 0) {
  TGMT100 model;
  model.Materials.push_back(MakeMaterial("QUAD", std::move(bitmaps)));
  const float a = tilt * 3.14159265f / 180, c = std::cos(a), s = std::sin(a);
  TGMT_ObjectHeader object;
  const float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};  // x, y, u, v
  for (const auto& corner : corners) {
    TGMT_Vertex v;
    // The file's z runs the other way from the view's.
    v.Position = {corner[0], corner[1] * c, corner[1] * s};
    v.Normal = {0, s, -c};
    v.TexCoord = {corner[2], corner[3]};
    object.Vertices.push_back(v);
  }
  model.Cube.Objects.push_back(object);
  for (const std::array<std::uint16_t, 3>& corners3 : {std::array<std::uint16_t, 3>{0, 2, 1}, {1, 2, 3}}) {
    TGMT_Face face;
    face.VertexIndex = corners3;
    face.ObjectIndex = objectIndex;
    model.Cube.Faces.push_back(face);
  }
  return model;
}

TGMT100_Bitmap EnvironmentBitmap() {
  TGMT100_Bitmap env = MakeBitmap("envmap");
  env.Params[0] = kEnvPassBit;
  return env;
}

bool Near(const QColor& a, const QColor& b, int tolerance = 3) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

int Brightness(const QColor& c) { return c.red() + c.green() + c.blue(); }

// Pixels of `frame` that are not the clear colour.
int DrawnPixels(const QImage& frame) {
  int drawn = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) drawn += Near(frame.pixelColor(x, y), kClearColour) ? 0 : 1;
  return drawn;
}

// Pixels of `frame` that are not the clear colour on its outermost rows and columns.
int DrawnOnTheBorder(const QImage& frame) {
  int drawn = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const bool border = x == 0 || y == 0 || x == frame.width() - 1 || y == frame.height() - 1;
      if (border && !Near(frame.pixelColor(x, y), kClearColour)) ++drawn;
    }
  return drawn;
}

// The largest difference of one colour channel between two frames of one size.
int LargestDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      largest = std::max({largest, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                          std::abs(p.blue() - q.blue())});
    }
  return largest;
}

QString CameraText(const ModelViewer& v) {
  return QString("x %1 y %2 z %3 d %4")
      .arg(static_cast<double>(v.ViewRotX()))
      .arg(static_cast<double>(v.ViewRotY()))
      .arg(static_cast<double>(v.ViewRotZ()))
      .arg(static_cast<double>(v.ViewDistance()));
}

class Recorder : public UserMessages {
 public:
  void ShowError(const std::string& text) override { errors << QString::fromStdString(text); }
  void ShowInformation(const std::string&) override {}
  QStringList errors;
};

// A model view on a form of its own, with a work folder.
struct Scene {
  Scene() : folder(std::make_unique<QTemporaryDir>()) {
    form.resize(kViewSize, kViewSize);
    gl = new TglWindow(&form);
    gl->setGeometry(0, 0, kViewSize, kViewSize);
    gl->SetDepthBits(TDepthBits::c16bits);
    gl->SetDepthBufferEnabled(true);
    gl->SetWindowFlags(WindowOption(wfDrawToWindow) | WindowOption(wfSupportOpenGL) | WindowOption(wfDoubleBuffer));
    viewer = std::make_unique<ModelViewer>(
        gl, model, decoder, messages,
        ModelViewerHost{[this](const QString& text) { statuses << text; },
                        [this] { return folder->path().toStdString() + "/"; }});
    viewer->BindHandlers();
    gl->Loaded();
  }
  ~Scene() { viewer.reset(); }

  bool Show() {
    form.show();
    return QTest::qWaitForWindowExposed(&form) && gl->Active();
  }
  std::string Path(const std::string& name) const { return folder->filePath(QString::fromStdString(name)).toStdString(); }
  void Write(const std::string& name, const std::string& bytes) const { arvenor::test::WriteFile(Path(name), bytes); }
  void Load(const std::string& name, const TGMT100& m) {
    WriteGMT100File(Path(name), m);
    viewer->LoadModelView(Path(name));
  }
  // Turns the camera to look straight down the z axis, by a left drag as the user would.
  void FaceTheCamera() {
    viewer->POpenGLViewerMouseDown(gl, Qt::LeftButton, Qt::NoModifier, 0, 0);
    viewer->POpenGLViewerMouseMove(gl, Qt::NoModifier, 90, -40);
    viewer->POpenGLViewerMouseUp(gl, Qt::LeftButton, Qt::NoModifier, 90, -40);
  }
  QImage Frame() {
    gl->Render();
    return gl->grabFramebuffer();
  }

  std::unique_ptr<QTemporaryDir> folder;
  QWidget form;
  TglWindow* gl = nullptr;
  LoadedGMTModel model;
  PictureDecoder decoder{arvenor::test::TestPictures()};
  Recorder messages;
  QStringList statuses;
  std::unique_ptr<ModelViewer> viewer;
};

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, buttons, modifiers);
  QCoreApplication::sendEvent(target, &event);
}

}  // namespace

class ModelViewTest : public QObject {
  Q_OBJECT

  static bool CanDraw() { return QGuiApplication::platformName() == "xcb"; }

 private slots:
  void initTestCase() { Q_INIT_RESOURCE(arvenor); }

  void textureFileNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("frames");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "wheel" << QList<int>{} << "wheel.dds";
    QTest::newRow("other extension") << "wheel.tga" << QList<int>{} << "wheel.dds";
    QTest::newRow("two dots") << "car.body.bmp" << QList<int>{} << "car.body.dds";
    QTest::newRow("first frame") << "lava" << QList<int>{3, 9} << "lava03.dds";
    QTest::newRow("three digits") << "lava" << QList<int>{123} << "lava123.dds";
    QTest::newRow("frame after extension") << "lava.tga" << QList<int>{7} << "lava.tga07.dds";
    QTest::newRow("animation without frames") << "lava" << QList<int>{-1} << "lava.dds";
    QTest::newRow("full 32 characters") << QString(32, 'n') << QList<int>{} << QString(32, 'n') + ".dds";
  }
  void textureFileNames() {
    QFETCH(QString, name);
    QFETCH(QList<int>, frames);
    QFETCH(QString, file);
    TGMT100_Bitmap bitmap = MakeBitmap(name.toStdString());
    if (!frames.isEmpty()) {
      std::vector<std::int32_t> numbers;
      for (int f : frames)
        if (f >= 0) numbers.push_back(f);
      bitmap = MakeAnimatedBitmap(name.toStdString(), numbers);
      bitmap.FrameCount = static_cast<std::int32_t>(numbers.size());
    }
    QCOMPARE(QString::fromStdString(TextureFileName(bitmap)), file);
  }

  void clearColourAloneWithoutMaterials() {
    if (!CanDraw()) QSKIP("needs an X display");
    Scene scene;
    QVERIFY(scene.Show());
    QCOMPARE(scene.viewer->ViewDistance(), -4.0f);
    QCOMPARE(scene.viewer->ViewRotX(), 20.0f);
    QCOMPARE(scene.viewer->ViewRotY(), -45.0f);
    QCOMPARE(scene.viewer->ViewRotZ(), 0.0f);
    QVERIFY(scene.viewer->EnvTexture() != 0);  // the environment picture, decoded from memory
    QImage frame = scene.Frame();
    QCOMPARE(frame.size(), QSize(kViewSize, kViewSize));
    QCOMPARE(DrawnPixels(frame), 0);

    // Geometry without materials: no lists, nothing drawn.
    TGMT100 model = Quad({});
    model.Materials.clear();
    scene.FaceTheCamera();
    scene.Load("EMPTY.GMT", model);
    QVERIFY(scene.viewer->ModelLists().empty());
    QVERIFY(scene.viewer->ModelTextures().empty());
    QCOMPARE(DrawnPixels(scene.Frame()), 0);
    QVERIFY(scene.messages.errors.isEmpty());
  }

  void texturedQuadIsUprightAndUnmirrored() {
    if (!CanDraw()) QSKIP("needs an X display");
    Scene scene;
    QVERIFY(scene.Show());
    // Named as a TGA in lower case, stored as an upper-case DDS.
    scene.Write("QUADS.DDS", EncodeDDS(MakeQuadrants(64, 64, kQuadrants), DdsFormat::RGBA32));
    scene.FaceTheCamera();
    scene.Load("QUAD.GMT", Quad({MakeBitmap("quads.tga")}));
    QCOMPARE(scene.viewer->ModelLists().size(), std::size_t{1});
    QVERIFY(scene.viewer->ModelTextures()[0] != 0);
    QCOMPARE(scene.viewer->EnvPassFlags(), std::vector<bool>{false});
    QCOMPARE(scene.statuses, (QStringList{kLoadingTexturesText, ""}));
    const QImage frame = scene.Frame();
    for (int q = 0; q < 4; ++q) {
      const QColor got = frame.pixelColor(kQuadrantPoints[q]);
      QVERIFY2(Near(got, kQuadrantColours[q]), qPrintable(QString("quadrant %1: %2").arg(q).arg(got.name())));
    }
    QVERIFY(Near(frame.pixelColor(5, 5), kClearColour));
    QVERIFY(scene.messages.errors.isEmpty());
  }

  void animatedTextureIsFoundByItsFirstFrame() {
    if (!CanDraw()) QSKIP("needs an X display");
    Scene scene;
    QVERIFY(scene.Show());
    scene.Write("LAVA03.DDS", Flat(kQuadrants[0]));
    scene.Write("LAVA07.DDS", Flat(kQuadrants[1]));
    scene.Write("lava.dds", Flat(kQuadrants[2]));
    scene.FaceTheCamera();
    scene.Load("LAVA.GMT", Quad({MakeAnimatedBitmap("lava", {3, 7})}));
    QVERIFY(scene.viewer->ModelTextures()[0] != 0);
    const QColor got = scene.Frame().pixelColor(100, 100);
    QVERIFY2(Near(got, kQuadrantColours[0]), qPrintable(got.name()));
  }

  void missingOrUnreadableTexturesDrawUntextured_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("missing") << QByteArray();
    std::string damaged = Flat(kQuadrants[0], 8);
    damaged[13] = 0x20;  // 8192 rows in a file of a few hundred bytes
    damaged[17] = 0x20;
    QTest::newRow("damaged header") << QByteArray::fromStdString(damaged);
    QTest::newRow("not a picture") << QByteArray("DDS but nothing else");
  }
  void missingOrUnreadableTexturesDrawUntextured() {
    QFETCH(QByteArray, stored);
    if (!CanDraw()) QSKIP("needs an X display");
    Scene scene;
    QVERIFY(scene.Show());
    if (!stored.isEmpty()) scene.Write("CRATE.DDS", stored.toStdString());
    scene.FaceTheCamera();
    scene.Load("CRATE.GMT", Quad({MakeBitmap("crate")}));
    QCOMPARE(scene.viewer->ModelTextures(), std::vector<std::uint32_t>{0});
    // Lit by the light at the eye and untextured: near white.
    const QColor got = scene.Frame().pixelColor(100, 100);
    QVERIFY2(got.red() > 200 && got.green() > 200 && got.blue() > 200, qPrintable(got.name()));
    QVERIFY(scene.messages.errors.isEmpty());
  }

  void environmentPassBrightensItsMaterial() {
    if (!CanDraw()) QSKIP("needs an X display");
    Scene scene;
    QVERIFY(scene.Show());
    scene.Write("GREY.DDS", Flat(PackRgba(100, 100, 100, 255)));
    scene.FaceTheCamera();
    // Tilted back so that the view reflects up into the sky of the environment picture.
    scene.Load("PLAIN.GMT", Quad({MakeBitmap("grey"), MakeBitmap("envmap")}, 30));
    QCOMPARE(scene.viewer->EnvPassFlags(), std::vector<bool>{false});
    const QImage plain = scene.Frame();
    scene.Load("SHINY.GMT", Quad({MakeBitmap("grey"), EnvironmentBitmap()}, 30));
    QCOMPARE(scene.viewer->EnvPassFlags(), std::vector<bool>{true});
    const QImage shiny = scene.Frame();

    int brighter = 0;
    for (int y = 0; y < kViewSize; ++y) {
      for (int x = 0; x < kViewSize; ++x) {
        const QColor a = plain.pixelColor(x, y), b = shiny.pixelColor(x, y);
        QVERIFY2(Brightness(b) >= Brightness(a) - 3, qPrintable(QString("%1,%2").arg(x).arg(y)));
        brighter += Brightness(b) > Brightness(a) + 12 ? 1 : 0;
      }
    }
    // Without the pass: the grey texture, lit (so there is room to brighten).
    const QColor centre = plain.pixelColor(100, 100);
    QVERIFY2(centre.red() == centre.blue() && centre.red() > 60 && centre.red() < 110, qPrintable(centre.name()));
    QVERIFY2(brighter > 2000, qPrintable(QString::number(brighter)));
    // The bit is looked at in the second bitmap only.
    scene.Load("FIRST.GMT", Quad({EnvironmentBitmap()}, 30));
    QCOMPARE(scene.viewer->EnvPassFlags(), std::vector<bool>{false});
  }

  void facesThatNameNoMaterialDrawNothing_data() {
    QTest::addColumn<int>("objectIndex");
    QTest::addColumn<int>("materials");
    QTest::addColumn<int>("vertexIndex");
    QTest::newRow("negative object") << -1 << 1 << 0;
    QTest::newRow("object past the materials") << 1 << 1 << 0;
    QTest::newRow("far past the materials") << 70000 << 1 << 0;
    QTest::newRow("material without an object") << 1 << 2 << 0;
    QTest::newRow("vertex past the object's vertices") << 0 << 1 << 4;
  }
  void facesThatNameNoMaterialDrawNothing() {
    QFETCH(int, objectIndex);
    QFETCH(int, materials);
    QFETCH(int, vertexIndex);
    if (!CanDraw()) QSKIP("needs an X display");
    Scene scene;
    QVERIFY(scene.Show());
    scene.FaceTheCamera();
    TGMT100 model = Quad({}, 0, objectIndex);
    while (static_cast<int>(model.Materials.size()) < materials) model.Materials.push_back(MakeMaterial("MORE"));
    for (TGMT_Face& face : model.Cube.Faces)
      if (vertexIndex > 0) face.VertexIndex[1] = static_cast<std::uint16_t>(vertexIndex);
    scene.Load("ODD.GMT", model);
    QCOMPARE(scene.viewer->ModelLists().size(), static_cast<std::size_t>(materials));
    QCOMPARE(DrawnPixels(scene.Frame()), 0);
    // The lists were closed: a proper model draws after it.
    scene.Load("QUAD.GMT", Quad({}));
    QVERIFY(DrawnPixels(scene.Frame()) > 5000);
  }

  void failedDecodeKeepsThePicture() {
    if (!CanDraw()) QSKIP("needs an X display");
    Scene scene;
    QVERIFY(scene.Show());
    scene.Write("QUADS.DDS", EncodeDDS(MakeQuadrants(64, 64, kQuadrants), DdsFormat::RGBA32));
    scene.FaceTheCamera();
    scene.Load("QUAD.GMT", Quad({MakeBitmap("quads")}));
    const std::vector<std::uint32_t> lists = scene.viewer->ModelLists(), textures = scene.viewer->ModelTextures();
    const QImage before = scene.Frame();
    QVERIFY(DrawnPixels(before) > 5000);

    scene.Write("BAD.GMT", std::string(400, '\x7f'));  // every offset points far past the end
    scene.viewer->LoadModelView(scene.Path("BAD.GMT"));
    QCOMPARE(scene.messages.errors.size(), 1);
    QVERIFY(scene.messages.errors[0].startsWith(kGMTDecoderErrorPrefix));
    scene.viewer->LoadModelView(scene.Path("MISSING.GMT"));
    QCOMPARE(scene.messages.errors.size(), 2);
    QCOMPARE(scene.viewer->ModelLists(), lists);
    QCOMPARE(scene.viewer->ModelTextures(), textures);
    QCOMPARE(scene.Frame(), before);
  }

  void modelLoadedBeforeTheViewIsShown() {
    if (!CanDraw()) QSKIP("needs an X display");
    Scene scene;
    scene.Write("QUADS.DDS", EncodeDDS(MakeQuadrants(64, 64, kQuadrants), DdsFormat::RGBA32));
    scene.Load("QUAD.GMT", Quad({MakeBitmap("quads")}));
    QVERIFY(scene.viewer->ModelLists().empty());
    QVERIFY(scene.Show());
    QCOMPARE(scene.viewer->ModelLists().size(), std::size_t{1});
    scene.FaceTheCamera();
    QVERIFY(Near(scene.Frame().pixelColor(kQuadrantPoints[3]), kQuadrantColours[3]));
  }

  void dragsTurnAndZoom() {
    if (!CanDraw()) QSKIP("needs an X display");
    Scene scene;
    QVERIFY(scene.Show());
    scene.Load("QUAD.GMT", Quad({}));
    const auto camera = [&] {
      const ModelViewer& v = *scene.viewer;
      return QString("mode %1 x %2 y %3 z %4 d %5")
          .arg(v.MouseMode())
          .arg(static_cast<double>(v.ViewRotX()))
          .arg(static_cast<double>(v.ViewRotY()))
          .arg(static_cast<double>(v.ViewRotZ()))
          .arg(static_cast<double>(v.ViewDistance()));
    };
    QWidget* gl = scene.gl;
    const QImage start = scene.Frame();
    QStringList seen;
    // Left drag: half a degree per pixel, vertical motion about x, horizontal about y.
    SendMouse(gl, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(gl, QEvent::MouseMove, {110, 120}, Qt::NoButton, Qt::LeftButton);
    seen << camera();
    QVERIFY(scene.gl->grabFramebuffer() != start);  // the move drew a frame
    // With Shift, horizontal motion turns about z.
    SendMouse(gl, QEvent::MouseMove, {130, 116}, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    seen << camera();
    // The middle button changes nothing; a right press switches to zooming.
    SendMouse(gl, QEvent::MouseButtonPress, {130, 116}, Qt::MiddleButton, Qt::LeftButton | Qt::MiddleButton);
    SendMouse(gl, QEvent::MouseButtonPress, {130, 116}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    // Down moves the model away by 0.2 per pixel, up brings it closer.
    SendMouse(gl, QEvent::MouseMove, {0, 126}, Qt::NoButton, Qt::RightButton);
    seen << camera();
    SendMouse(gl, QEvent::MouseMove, {0, 101}, Qt::NoButton, Qt::RightButton);
    seen << camera();
    // Any release ends the drag, even with another button held.
    SendMouse(gl, QEvent::MouseButtonRelease, {0, 101}, Qt::MiddleButton, Qt::LeftButton | Qt::RightButton);
    SendMouse(gl, QEvent::MouseMove, {50, 50}, Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    seen << camera();
    QCOMPARE(seen, (QStringList{"mode 1 x 30 y -40 z 0 d -4", "mode 1 x 28 y -40 z 10 d -4", "mode 2 x 28 y -40 z 10 d -6",
                                "mode 2 x 28 y -40 z 10 d -1", "mode 0 x 28 y -40 z 10 d -1"}));
    // The camera stays when another model is loaded.
    scene.Load("OTHER.GMT", Quad({}, 10));
    QCOMPARE(camera(), QString("mode 0 x 28 y -40 z 10 d -1"));
  }

  void wireframeAndTexturesChangeTheFrame() {
    if (!CanDraw()) QSKIP("needs an X display");
    Scene scene;
    QVERIFY(scene.Show());
    ModelViewActions actions(*scene.viewer);
    QVERIFY(actions.Wireframe1->isCheckable() && !actions.Wireframe1->isChecked());
    QVERIFY(actions.Textures1->isCheckable() && actions.Textures1->isChecked());
    scene.Write("QUADS.DDS", EncodeDDS(MakeQuadrants(64, 64, kQuadrants), DdsFormat::RGBA32));
    scene.FaceTheCamera();
    scene.Load("QUAD.GMT", Quad({MakeBitmap("quads")}));
    const QImage normal = scene.Frame();
    const int filled = DrawnPixels(normal);
    QVERIFY(filled > 10000);

    // Wireframe: the two triangles' edges only, still textured; the quadrants' middles
    // show the clear colour.
    actions.Wireframe1->trigger();
    QVERIFY(scene.viewer->Renderer().Options().Wireframe);
    QImage frame = scene.gl->grabFramebuffer();  // the option drew the frame itself
    const int edges = DrawnPixels(frame);
    QVERIFY2(edges > 300 && edges < filled / 10, qPrintable(QString::number(edges)));
    for (const QPoint& p : kQuadrantPoints) QVERIFY(Near(frame.pixelColor(p), kClearColour));
    actions.Wireframe1->trigger();
    QCOMPARE(scene.Frame(), normal);

    // Textures off: lit and untextured, the same frame as a model without bitmaps.
    actions.Textures1->trigger();
    QVERIFY(!scene.viewer->Renderer().Options().Textures);
    frame = scene.gl->grabFramebuffer();
    for (const QPoint& p : kQuadrantPoints) {
      const QColor c = frame.pixelColor(p);
      QVERIFY2(c.red() == c.green() && c.green() == c.blue() && c.red() > 200, qPrintable(c.name()));
    }
    scene.Load("PLAIN.GMT", Quad({}));
    QCOMPARE(scene.Frame(), frame);
    // ... and without the environment pass.
    scene.Write("GREY.DDS", Flat(PackRgba(100, 100, 100, 255)));
    scene.Load("SHINY.GMT", Quad({MakeBitmap("grey"), EnvironmentBitmap()}, 30));
    const QImage shinyUntextured = scene.Frame();
    scene.Load("DULL.GMT", Quad({}, 30));
    QCOMPARE(scene.Frame(), shinyUntextured);
    actions.Textures1->trigger();
    scene.Load("QUAD.GMT", Quad({MakeBitmap("quads")}));
    QCOMPARE(scene.Frame(), normal);
  }

  void resetViewAndFrameModel() {
    if (!CanDraw()) QSKIP("needs an X display");
    Scene scene;
    QVERIFY(scene.Show());
    ModelViewActions actions(*scene.viewer);
    const QString initial = "x 20 y -45 z 0 d -4";
    // Nothing drawn yet: Frame Model changes nothing.
    actions.FrameModel1->trigger();
    QCOMPARE(CameraText(*scene.viewer), initial);

    // A cube 80 units across: from the starting distance the eye is inside it.
    scene.Load("BIG.GMT", test::TexturedCube({}, 40));
    QVERIFY(DrawnOnTheBorder(scene.Frame()) > 0);
    scene.FaceTheCamera();
    scene.viewer->POpenGLViewerMouseDown(scene.gl, Qt::LeftButton, Qt::ShiftModifier, 0, 0);
    scene.viewer->POpenGLViewerMouseMove(scene.gl, Qt::ShiftModifier, 30, 50);
    scene.viewer->POpenGLViewerMouseUp(scene.gl, Qt::LeftButton, Qt::ShiftModifier, 30, 50);
    const QString turned = "x 25 y 0 z 15 d -4";
    QCOMPARE(CameraText(*scene.viewer), turned);

    // Frame Model turns nothing; it moves the eye back until all of the cube is in sight,
    // and no further than needed: it fills a good part of the view.
    actions.FrameModel1->trigger();
    QCOMPARE(CameraText(*scene.viewer).section(" d ", 0, 0), turned.section(" d ", 0, 0));
    QVERIFY(scene.viewer->ViewDistance() < -60 && scene.viewer->ViewDistance() > -200);
    QImage framed = scene.gl->grabFramebuffer();
    QCOMPARE(DrawnOnTheBorder(framed), 0);
    QVERIFY2(DrawnPixels(framed) > kViewSize * kViewSize / 4, qPrintable(QString::number(DrawnPixels(framed))));
    // The same at the starting turn.
    actions.ResetView1->trigger();
    QCOMPARE(CameraText(*scene.viewer), initial);
    actions.FrameModel1->trigger();
    framed = scene.gl->grabFramebuffer();
    QCOMPARE(DrawnOnTheBorder(framed), 0);
    QVERIFY(DrawnPixels(framed) > kViewSize * kViewSize / 4);
    // Reset View restores the starting angles and distance.
    actions.ResetView1->trigger();
    QCOMPARE(CameraText(*scene.viewer), initial);
    QVERIFY(DrawnOnTheBorder(scene.gl->grabFramebuffer()) > 0);
  }

  void tooltipGivesTheModelsCounts() {
    if (!CanDraw()) QSKIP("needs an X display");
    Scene scene;
    QVERIFY(scene.Show());
    QCOMPARE(scene.gl->toolTip(), QString());
    scene.Load("CUBE.GMT", test::TexturedCube({}));
    QCOMPARE(scene.gl->toolTip(), QString("1 object, 24 vertices, 12 faces, 1 material"));
    TGMT100 two = test::TexturedCube({});
    two.Cube.Objects.push_back(two.Cube.Objects[0]);
    two.Materials.push_back(MakeMaterial("MORE"));
    two.Cube.Faces.resize(1);
    scene.Load("TWO.GMT", two);
    QCOMPARE(scene.gl->toolTip(), QString("2 objects, 48 vertices, 1 face, 2 materials"));
    // A file that does not decode leaves the model on show, and its counts.
    scene.Write("BAD.GMT", std::string(400, '\x7f'));
    scene.viewer->LoadModelView(scene.Path("BAD.GMT"));
    QCOMPARE(scene.gl->toolTip(), QString("2 objects, 48 vertices, 1 face, 2 materials"));
  }

  // gtrtool render draws what the view shows, on a context of its own without any
  // display; the environment picture built into it is the view's resource.
  void gtrtoolRenderMatchesTheView() {
    if (!CanDraw()) QSKIP("needs an X display");
    QFile resource(":/rcdata/102");
    QVERIFY(resource.open(QIODevice::ReadOnly));
    const QByteArray bytes = resource.readAll();
    const std::span<const unsigned char> built = EnvironmentPicture();
    QVERIFY(bytes == QByteArray(reinterpret_cast<const char*>(built.data()), static_cast<qsizetype>(built.size())));

    Scene scene;
    QVERIFY(scene.Show());
    scene.Write("QUADS.DDS", EncodeDDS(MakeQuadrants(64, 64, kQuadrants), DdsFormat::RGBA32));
    scene.Load("CUBE.GMT", test::TexturedCube({MakeBitmap("quads"), EnvironmentBitmap()}));
    const auto render = [&](const QStringList& options) {
      QProcess tool;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.remove("DISPLAY");
      env.remove("WAYLAND_DISPLAY");
      tool.setProcessEnvironment(env);
      const QString out = QString::fromStdString(scene.Path("rendered.png"));
      QFile::remove(out);
      tool.start(ARVENOR_GTRTOOL, QStringList{"render", QString::fromStdString(scene.Path("CUBE.GMT")), "-o", out,
                                              "--size", QString("%1x%1").arg(kViewSize)} + options);
      if (!tool.waitForFinished(60000) || tool.exitCode() != 0) qWarning() << tool.readAllStandardError();
      return QImage(out);
    };
    // The starting camera, and the whole model in sight.
    const QImage view = scene.Frame();
    QVERIFY(DrawnPixels(view) > 5000);
    const QImage drawn = render({});
    QCOMPARE(drawn.size(), view.size());
    QVERIFY2(LargestDifference(drawn, view) <= 2, qPrintable(QString::number(LargestDifference(drawn, view))));
    scene.viewer->FrameModel();
    const QImage framedView = scene.gl->grabFramebuffer();
    const QImage framed = render({"--frame"});
    QCOMPARE(framed.size(), framedView.size());
    QVERIFY2(LargestDifference(framed, framedView) <= 2, qPrintable(QString::number(LargestDifference(framed, framedView))));
    QVERIFY(LargestDifference(framed, drawn) > 50);
    qInfo("largest channel difference, starting camera: %d, framed: %d", LargestDifference(drawn, view),
          LargestDifference(framed, framedView));
  }

  void viewMenuOfTheMainWindow() {
    if (!CanDraw()) QSKIP("needs an X display");
    ScriptedDialogs dialogs;
    TFArvenorMain w(dialogs, nullptr, arvenor::test::TestPictures());
    QStringList menus;
    for (QAction* a : w.menuBar()->actions()) menus << a->menu()->objectName();
    QCOMPARE(menus, (QStringList{"File1", "Options1", "View1", "Help1"}));
    QCOMPARE(w.View1->title(), QString("View"));
    // The model view's items end the menu.
    QStringList items;
    for (QAction* a : w.View1->actions()) items << (a->isSeparator() ? QString("-") : a->text() + "/" + a->objectName());
    QVERIFY2(items.join(", ").endsWith("-, Wireframe/Wireframe1, Textures/Textures1, -, Reset View/ResetView1, "
                                       "Frame Model/FrameModel1"),
             qPrintable(items.join(", ")));
    QCOMPARE(&w.ModelViewItems(), w.findChild<ModelViewActions*>());
    w.ModelViewItems().Wireframe1->trigger();
    QVERIFY(w.Models().Renderer().Options().Wireframe);
  }

  void clickedModelIsShownByTheMainWindow() {
    if (!CanDraw()) QSKIP("needs an X display");
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    const QString archive = dir.filePath("models.gtr");
    arvenor::test::WriteFile(
        archive.toStdString(),
        arvenor::test::BuildArchive({{.name = "QUAD.GMT", .content = BuildGMT100(Quad({MakeBitmap("quads")}))},
                                     {.name = "QUADS.DDS",
                                      .content = EncodeDDS(MakeQuadrants(64, 64, kQuadrants), DdsFormat::RGBA32)}}));
    TFArvenorMain w(dialogs, nullptr, arvenor::test::TestPictures());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.FormCreate({archive});  // shows the top row, the model
    QCOMPARE(w.viewStack->currentWidget(), w.POpenGLViewer);
    ModelViewer& view = w.Models();
    QCOMPARE(view.ModelLists().size(), std::size_t{1});
    QVERIFY(view.ModelTextures()[0] != 0);
    QCOMPARE(w.Document().Model().GMTModel.Materials.size(), std::size_t{1});
    QCOMPARE(w.StatusText(), QString());
    // Something is drawn: the textured quad, turned by the initial camera.
    w.POpenGLViewer->Render();
    const QImage frame = w.POpenGLViewer->grabFramebuffer();
    QVERIFY(DrawnPixels(frame) > 1000);
    QVERIFY(dialogs.errors.empty());
  }
};

QTEST_MAIN(ModelViewTest)
#include "model_view_test.moc"

// The model view, drawn under Xvfb and checked on the pixels of its frame: the clear
// colour alone, textures upright and found whatever their case, the environment
// pass, faces that name no material, failed decodes, the mouse, and the main window
// handing a clicked model to the view.
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

#include "model/gmt_builder.h"
#include "picture/picture_writer.h"
#include "support/archive_builder.h"
#include "ui/main_window.h"
#include "ui/scripted_dialogs.h"
#include "ui/test_pictures.h"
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

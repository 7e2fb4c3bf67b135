// Loading a large GMT model into the model view's display lists, against decoding the
// same file alone and against the plain build that scans the whole face table once
// per material, measured in the same run on one OpenGL context (needs an X display;
// bench/model/run-view.sh provides one).
//
// Usage: model_view_bench [faces] [materials] [rounds]
#include <GL/gl.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "archive/file_io.h"
#include "model/draw_lists.h"
#include "model/gmt_builder.h"
#include "model/gmt_file.h"
#include "render/model_renderer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Errors go to stderr; information messages are dropped.
class PrintedMessages : public arvenor::UserMessages {
 public:
  void ShowError(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  void ShowInformation(const std::string&) override {}
};

void ReleaseFreedMemory() {
#ifdef __GLIBC__
  // glibc-only; elsewhere nothing is handed back.
  malloc_trim(0);
#endif
}

double Ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// 0 is never a valid display-list name, so those entries are skipped; glFinish makes the driver
// finish the deletions before the next measurement starts.
void DeleteLists(const std::vector<std::uint32_t>& lists) {
  for (std::uint32_t list : lists)
    if (list != 0) glDeleteLists(list, 1);
  glFinish();
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const int faces = argc > 1 ? std::atoi(argv[1]) : 500000;
  const int materials = argc > 2 ? std::atoi(argv[2]) : 200;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  if (faces <= 0 || materials <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: model_view_bench [faces] [materials] [rounds]\n");
    return 2;
  }

  QSurfaceFormat format;
  // Display lists exist only in compatibility contexts, so the format asks for OpenGL 2.1 with the
  // compatibility profile.
  format.setVersion(2, 1);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  QOffscreenSurface surface;
  surface.setFormat(format);
  surface.create();
  QOpenGLContext context;
  context.setFormat(format);
  // The checks run in order: the context is made current only after both the surface and the
  // context exist, and every GL call below needs that current context.
  if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface)) {
    std::fprintf(stderr, "no OpenGL context\n");
    return 1;
  }
  std::printf("OpenGL: %s, %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("arvenor-view-bench-" + std::to_string(Clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(dir);
  const std::string path = arvenor::FromPath(dir / "BENCH.GMT");
  // No texture names are given, so the generated model carries no textures.
  arvenor::WriteGMT100File(path,
                           arvenor::GenerateModel({.materialCount = materials, .facesPerObject = faces / materials, .textures = {}}));
  PrintedMessages messages;
  arvenor::TGMT100 model;
  // This model is what both display-list builds below start from.
  if (!arvenor::LoadGMT100File(path, model, messages)) return 1;  // also warms the page cache

  // The three measurements take turns, so that a change in the machine's load hits all of them.
  std::vector<double> decodes, linear, drawListParts, scans;
  std::size_t vertices = 0;
  for (int round = 0; round < rounds; ++round) {
    ReleaseFreedMemory();
    auto start = Clock::now();
    {
      arvenor::TGMT100 m;
      arvenor::LoadGMT100File(path, m, messages);
    }
    decodes.push_back(Ms(start));

    ReleaseFreedMemory();
    start = Clock::now();
    std::vector<std::uint32_t> lists;
    {
      const std::vector<arvenor::MaterialDrawList> drawLists = arvenor::BuildDrawLists(model);
      // Taken before compiling, so this is the OpenGL-free part of the one-pass time.
      drawListParts.push_back(Ms(start));
      lists = arvenor::CompileDrawLists(drawLists);
      // OpenGL calls may return before the driver has done the work; glFinish waits for it, so the
      // time includes the compilation.
      glFinish();
      vertices = 0;
      // Each triangle adds three vertices, which is why the report divides this count by 3.
      for (const auto& l : drawLists) vertices += l.Vertices.size();
    }
    linear.push_back(Ms(start));
    // Deleting happens after the time is taken, so neither build is charged for freeing the
    // other's lists.
    DeleteLists(lists);

    ReleaseFreedMemory();
    start = Clock::now();
    // Built from the same decoded model as the one-pass lists above, and timed up to glFinish in
    // the same way.
    lists = arvenor::CompileListsByMaterialScan(model);
    glFinish();
    scans.push_back(Ms(start));
    DeleteLists(lists);
  }
  const double decode = Median(decodes), build = Median(linear), scan = Median(scans);
  std::printf("model: %zu faces, %zu materials, %zu triangles in lists; median of %d rounds\n",
              model.Cube.Faces.size(), model.Materials.size(), vertices / 3, rounds);
  std::printf("%-46s %9.2f ms\n", "decode alone (LoadGMT100File)", decode);
  // The one-pass build may take at most 1.5 times the decode, for example 60 ms for a 40 ms
  // decode.
  std::printf("%-46s %9.2f ms  %5.2fx decode (target <= 1.5x)\n", "display lists, one pass (BuildDrawLists)", build,
              build / decode);
  std::printf("%-46s %9.2f ms\n", "  of which the draw lists (no OpenGL)", Median(drawListParts));
  std::printf("%-46s %9.2f ms  %5.2fx decode, %5.2fx the one-pass build\n", "display lists, one scan per material", scan,
              scan / decode, scan / build);
  std::filesystem::remove_all(dir);
  std::printf("%s\n", build <= 1.5 * decode ? "target met" : "TARGET MISSED");
  // The verdict is only printed; the exit code is 0 either way.
  return 0;
}

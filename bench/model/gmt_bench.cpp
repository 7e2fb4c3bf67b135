// Decoding a large GMT model and building its draw lists, against one plain read
// of the same file, measured in the same run.
//
// Usage: gmt_bench [faces] [materials] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <vector>

#include "archive/file_io.h"
#include "model/draw_lists.h"
#include "model/gmt100.h"
#include "model/gmt_builder.h"
#include "model/gmt_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// Errors go to stderr; information messages are dropped.
class SilentMessages : public arvenor::UserMessages {
 public:
  void ShowError(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  void ShowInformation(const std::string&) override {}
};

// Hands freed memory back to the system, so that every measurement starts from the
// same allocator state and pays for the fresh memory it touches.
void ReleaseFreedMemory() {
#ifdef __GLIBC__
  // malloc_trim is glibc-only; elsewhere this function does nothing.
  malloc_trim(0);
#endif
}

double Ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Missing arguments fall back to 500000 faces, 200 materials and 9 rounds.
  const int faces = argc > 1 ? std::atoi(argv[1]) : 500000;
  const int materials = argc > 2 ? std::atoi(argv[2]) : 200;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 9;
  if (faces <= 0 || materials <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: gmt_bench [faces] [materials] [rounds]\n");
    return 2;
  }

  // The clock reading makes the folder name differ from run to run.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("arvenor-gmt-bench-" + std::to_string(Clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(dir);
  const std::string path = arvenor::FromPath(dir / "BENCH.GMT");

  std::vector<std::string> textures;
  for (int i = 0; i < materials; ++i) textures.push_back("tex" + std::to_string(i) + ".dds");
  // Faces are split with integer division: 500000 over 200 materials gives 2500 faces an object,
  // and fewer faces than materials gives 0.
  const arvenor::TGMT100 source =
      arvenor::GenerateModel({.materialCount = materials, .facesPerObject = faces / materials, .textures = textures});
  arvenor::WriteGMT100File(path, source);
  const auto fileSize = std::filesystem::file_size(dir / "BENCH.GMT");

  SilentMessages messages;
  // Each timed result is folded into this volatile byte so that the compiler cannot drop the work
  // being measured.
  volatile unsigned char sink = 0;

  // Warm the page cache, then measure.
  arvenor::TGMT100 model;
  // Besides warming the page cache, this load gives the model that every draw-list build below
  // uses and that the report prints.
  if (!arvenor::LoadGMT100File(path, model, messages)) return 1;

  // The four measurements take turns, so that a change in the machine's load hits all of them.
  std::vector<double> reads, loads, stampedLoads, draws;
  std::size_t triangles = 0;
  for (int round = 0; round < rounds; ++round) {
    ReleaseFreedMemory();
    auto start = Clock::now();
    {
      // The scope closes before the time is taken, so freeing the buffer is counted too; the same
      // holds for the blocks below.
      arvenor::File file(path, arvenor::File::Mode::Read);
      std::vector<unsigned char> buffer(static_cast<std::size_t>(file.Size()));
      file.ReadExact(buffer.data(), buffer.size());
      sink = sink + buffer[buffer.size() / 2];
    }
    reads.push_back(Ms(start));

    ReleaseFreedMemory();
    start = Clock::now();
    {
      arvenor::TGMT100 m;
      arvenor::LoadGMT100File(path, m, messages);
      sink = sink + static_cast<unsigned char>(m.Cube.Faces.size());
    }
    loads.push_back(Ms(start));

    ReleaseFreedMemory();
    start = Clock::now();
    {
      // Loads into the stamped model type, whose Source.Hash is read afterwards; this is the load
      // reported as the one with the stamp.
      arvenor::LoadedGMTModel loaded;
      arvenor::LoadGMT100File(path, loaded, messages);
      sink = sink + static_cast<unsigned char>(loaded.Source.Hash);
    }
    stampedLoads.push_back(Ms(start));

    ReleaseFreedMemory();
    start = Clock::now();
    {
      // Builds from the model loaded once before the loop, so decoding is not part of this time.
      const auto lists = arvenor::BuildDrawLists(model);
      // Reset each round, so the report shows the last round's count.
      triangles = 0;
      for (const auto& list : lists) triangles += list.TriangleCount();
    }
    draws.push_back(Ms(start));
  }
  const double read = Median(reads), load = Median(loads), loadStamped = Median(stampedLoads), draw = Median(draws);

  std::printf("model: %d faces, %d materials, %d objects, file %.1f MB; %zu triangles drawn; median of %d rounds\n",
              model.Cube.FaceCount, model.MaterialCount, model.Cube.ObjectCount,
              static_cast<double>(fileSize) / 1e6, triangles, rounds);
  std::printf("%-40s %9.2f ms\n", "plain read (one read)", read);
  std::printf("%-40s %9.2f ms  %5.2fx read   (target <= 3x)\n", "LoadGMT100File (read + decode)", load, load / read);
  std::printf("%-40s %9.2f ms  %5.2fx read   (target <= 3x)\n", "LoadGMT100File with stamp (+ hash)", loadStamped,
              loadStamped / read);
  std::printf("%-40s %9.2f ms  %5.2fx decode (target <= 3x)\n", "BuildDrawLists", draw, draw / load);

  std::filesystem::remove_all(dir);
  // Each load may take at most three times the plain read (a 10 ms read allows 30 ms), and the
  // draw-list build at most three times the load without stamp.
  const bool ok = load <= 3 * read && loadStamped <= 3 * read && draw <= 3 * load;
  std::printf("%s\n", ok ? "targets met" : "TARGETS MISSED");
  // The verdict is only printed; the exit code is 0 either way.
  return 0;
}

// The baseline of the PNG benchmark: every picture entry of an archive written as a
// PNG file by one thread in one process, one after the other, with the steps that
// `gtrtool png` takes for each of them (the entry inflated into a file of its own
// name, DevIL's load and RGBA conversion, the rows upright, the PNG written) but with
// DevIL in this process instead of the helper.
//
// Usage: png_loop ARCHIVE FOLDER
// Prints "pictures N written W seconds S".
#include <IL/il.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/extract.h"
#include "archive/file_io.h"
#include "archive/gtr_table.h"
#include "archive/user_messages.h"
#include "picture/devil_decode.h"
#include "picture/png_export.h"
#include "picture/png_file.h"

namespace {

namespace fs = std::filesystem;
using namespace arvenor;

class StderrMessages : public UserMessages {
 public:
  void ShowError(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  void ShowInformation(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: png_loop ARCHIVE FOLDER\n");
    return 2;
  }
  const std::string archivePath = argv[1];
  const fs::path folder = argv[2];
  const auto start = std::chrono::steady_clock::now();
  StderrMessages messages;
  ArchiveTable table;
  if (!ReadArchiveTable(table, archivePath, messages)) return 1;
  fs::create_directories(folder);
  const fs::path scratch = folder / ".scratch";
  fs::create_directories(scratch);
  ilInit();

  int pictures = 0, written = 0;
  std::vector<std::uint8_t> upright;
  File archive(archivePath, File::Mode::Read);
  for (const TGTREntry& entry : table.GTREntries) {
    const std::string name = entry.Name.str();
    if (!picture::IsPictureName(name)) continue;
    ++pictures;
    const std::string file = (scratch / name).string();
    {
      File target(file, File::Mode::CreateTruncate);
      if (DecodeEntry(entry, table.GTRHeader.EntryCount, archive,
                      [&](const unsigned char* data, std::size_t size) { target.WriteAll(data, size); }) != 0) {
        std::fprintf(stderr, "%s: cannot be unpacked\n", name.c_str());
        continue;
      }
    }
    picture::DevilPicture decoded;
    picture::protocol::ResponseHeader header;
    const std::string error = decoded.Load(file, 0, header);
    fs::remove(file);
    if (!error.empty()) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
      continue;
    }
    const std::size_t row = static_cast<std::size_t>(header.width) * 4;
    const std::uint8_t* pixels = decoded.pixels();
    if (decoded.bottomUp()) {
      upright.resize(row * static_cast<std::size_t>(header.height));
      for (int y = 0; y < header.height; ++y) {
        std::memcpy(upright.data() + row * static_cast<std::size_t>(y),
                    pixels + row * static_cast<std::size_t>(header.height - 1 - y), row);
      }
      pixels = upright.data();
    }
    const std::string target = (folder / picture::PngNameOf(name)).string();
    const std::string failed = picture::WritePngFile(target, pixels, header.width, header.height);
    if (!failed.empty()) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), failed.c_str());
      continue;
    }
    ++written;
  }
  fs::remove_all(scratch);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("pictures %d written %d seconds %.3f\n", pictures, written, seconds);
  return written == pictures ? 0 : 1;
}

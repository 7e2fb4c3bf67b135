/*
 * Writes each fuzz input to a file, so that code which only reads from paths can be fed from
 * memory. ScratchFolder makes one folder per process, named by its pid, on first use. The folder
 * goes under /dev/shm when that folder exists, or else under the system temporary folder. It also
 * registers an exit handler that removes the folder. WriteInput then overwrites the named file in
 * it on every call.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace arvenor::fuzz {

namespace {

// Kept for the whole run (never destroyed) so that the exit handler can still use it.
const std::string& ScratchFolder() {
  static const std::string* const folder = new std::string([] {
    namespace fs = std::filesystem;
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path dir = base / ("arvenor-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The handler calls ScratchFolder again at exit; by then the static is built, so it gets the
    // same folder back.
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ScratchFolder(), ec);
    });
    // The trailing slash lets WriteInput join a file name by plain concatenation.
    return dir.string() + "/";
  }());
  return *folder;
}

}  // namespace

std::string WriteInput(const std::uint8_t* data, std::size_t size, const std::string& name) {
  const std::string path = ScratchFolder() + name;
  // Mode "wb" truncates whatever the previous input left in the file, so each run reads only the
  // new bytes.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  return path;
}

}  // namespace arvenor::fuzz

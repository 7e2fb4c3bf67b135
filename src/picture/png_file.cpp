/*
 * Writes RGBA pixels as a PNG with libpng into a hidden temporary file beside the target. It
 * renames that file over the target only after the stream, the flush and the close all succeed. A
 * libpng error reaches OnPngError, which stores the message in the PngWriteState passed as
 * libpng's error pointer. It then jumps back to the setjmp in WriteRows, which returns false.
 */
#include "picture/png_file.h"

#include <png.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

namespace arvenor::picture {

namespace {

struct PngWriteState {
  std::string error;
};

void OnPngError(png_structp png, png_const_charp message) {
  // A libpng error handler must not return; png_longjmp goes back to WriteRows' setjmp.
  static_cast<PngWriteState*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

// Warnings are dropped.
void OnPngWarning(png_structp, png_const_charp) {}

// The libpng calls; a libpng error jumps back here and gives false.
bool WriteRows(png_structp png, png_infop info, std::FILE* file, png_bytep* rows, int width, int height) {
  // Set before any libpng call that can fail, so every error has somewhere to jump to.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

// Writes the PNG stream to an open file; false with `state.error` set on failure.
bool WritePng(std::FILE* file, const std::uint8_t* rgba, int width, int height, PngWriteState& state) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
  if (png == nullptr) {
    state.error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // Row pointers into the caller's buffer, top row first, width × 4 bytes apart; libpng's row type
  // is non-const, hence the cast.
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    rows[static_cast<std::size_t>(y)] =
        const_cast<png_bytep>(rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4);
  }
  bool ok = false;
  if (info == nullptr) {
    state.error = "out of memory";
  } else {
    ok = WriteRows(png, info, file, rows.data(), width, height);
  }
  // Frees both structures whether or not writing succeeded.
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  return ok;
}

}  // namespace

std::string WritePngFile(const std::string& path, const std::uint8_t* rgba, int width, int height) {
  namespace fs = std::filesystem;
  if (width <= 0 || height <= 0) return "the picture is empty";
  const fs::path target(path);
  // A temporary name of this writer's own: two writers of the same target (pictures
  // whose names differ only in the extension) must not share one.
  static std::atomic<unsigned> writers{0};
  // A per-process value plus a counter keep names apart among concurrent writers. "wbx" opens only
  // a file that did not exist, so a taken name fails with EEXIST and the next counter is tried, up
  // to 100 times. Any other error stops the loop.
  static const unsigned process = std::random_device{}();
  fs::path temporary;
  std::FILE* file = nullptr;
  for (int attempt = 0; attempt < 100 && file == nullptr; ++attempt) {
    temporary = target.parent_path() / ("." + target.filename().string() + "." + std::to_string(process) + "-" +
                                        std::to_string(writers.fetch_add(1)) + ".part");
    file = std::fopen(temporary.c_str(), "wbx");
    if (file == nullptr && errno != EEXIST) break;
  }
  if (file == nullptr) return "cannot create \"" + temporary.string() + "\": " + std::strerror(errno);
  PngWriteState state;
  bool ok = WritePng(file, rgba, width, height, state);
  // A flush or close error is recorded only when nothing failed before, so the first reason is
  // kept.
  if (std::fflush(file) != 0 && ok) {
    ok = false;
    state.error = std::strerror(errno);
  }
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    state.error = std::strerror(errno);
  }
  std::error_code ec;
  if (ok) {
    fs::rename(temporary, target, ec);
    if (!ec) return {};
    state.error = ec.message();
  }
  // The temporary file is removed after any failure.
  fs::remove(temporary, ec);
  return "cannot write \"" + path + "\": " + state.error;
}

}  // namespace arvenor::picture

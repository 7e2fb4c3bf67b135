/*
 * Maps each PictureStatus to a short phrase for messages, and allocates pixel memory. On POSIX,
 * requests of 2 MiB and more come from an anonymous mmap with a huge-page hint, and smaller ones
 * come from operator new; on Windows every request comes from operator new.
 */
#include "picture/picture_decoder.h"

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace arvenor::picture {

const char* PictureStatusName(PictureStatus status) {
  switch (status) {
    case PictureStatus::Decoded: return "decoded";
    case PictureStatus::LoadFailed: return "load failed";
    case PictureStatus::NoSuchMipLevel: return "no such mip level";
    case PictureStatus::Refused: return "refused";
    case PictureStatus::Crashed: return "crashed";
    case PictureStatus::TimedOut: return "timed out";
    case PictureStatus::HelperUnavailable: return "helper unavailable";
  }
  // Reached only for a value outside the listed enumerators, such as an integer cast into
  // PictureStatus.
  return "unknown";
}

#ifndef _WIN32
namespace {
constexpr std::size_t kMappedPixels = std::size_t{2} << 20;
}

void* AllocatePixelMemory(std::size_t bytes) {
  if (bytes < kMappedPixels) return ::operator new(bytes);
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  // The huge-page advice is only a hint: its result is not checked, and the mapping is returned
  // either way.
  madvise(memory, bytes, MADV_HUGEPAGE);
  return memory;
}

void FreePixelMemory(void* memory, std::size_t bytes) noexcept {
  // The byte count must equal the one given to AllocatePixelMemory, since the size alone chooses
  // between operator delete and munmap.
  if (bytes < kMappedPixels) ::operator delete(memory);
  else munmap(memory, bytes);
}
#else
void* AllocatePixelMemory(std::size_t bytes) { return ::operator new(bytes); }
void FreePixelMemory(void* memory, std::size_t) noexcept { ::operator delete(memory); }
#endif

}  // namespace arvenor::picture

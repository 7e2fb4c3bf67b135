// Small GMT models for the tests, and byte patching of built files.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "model/gmt100.h"

namespace arvenor::test {

// Two objects (the second with a NaN in Position.z), faces of both, two auxiliary
// records and four materials: one without bitmaps, one with a negative BitmapCount,
// one whose name fills 32 bytes with bitmaps of 84, 96 and 108 bytes, and one more.
TGMT100 SampleModel();

inline void PatchInt32(std::string& bytes, std::int64_t at, std::int32_t value) {
  std::memcpy(bytes.data() + at, &value, 4);
}
inline std::int32_t PeekInt32(const std::string& bytes, std::int64_t at) {
  std::int32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

inline const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace arvenor::test

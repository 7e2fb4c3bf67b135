// Cheap checks of DDS, TGA and BMP headers before a picture reaches DevIL: a header
// that promises more pixel data than the file holds, or a picture whose decoded size
// is over the memory limit, is refused. Known ways to crash DevIL or make it swap; the
// helper process stays the real protection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace arvenor::picture {

// Bytes of the file's start that CheckPictureHeader looks at.
constexpr std::size_t kPictureHeaderBytes = 128;

// `head` is the first min(kPictureHeaderBytes, fileSize) bytes of a file of `fileSize`
// bytes whose name ends in `path`'s extension (DevIL's choice of decoder). Returns why
// the file is refused, or an empty text.
std::string CheckPictureHeader(const std::string& path, const std::uint8_t* head, std::size_t headSize,
                               std::uint64_t fileSize, std::uint64_t memoryLimit);

// Reads the start of the file and checks it; an unreadable file passes (DevIL then
// reports its own error).
std::string CheckPictureFile(const std::string& path, std::uint64_t memoryLimit);

}  // namespace arvenor::picture

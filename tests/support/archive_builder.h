// Builds GTR archives (valid and damaged) and reads and writes whole files, so
// that every test fixture is made here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace arvenor::test {

struct FixtureEntry {
  enum class Storage {
    Compressed,  // stored as a level-9 zlib stream of `content`
    Stored,      // stored as `content` itself, both sizes equal
    Raw          // stored as `raw`; sizes from the overrides (default: content size, raw size)
  };
  std::string name;
  std::string content;
  std::int32_t typeCode = 31;
  Storage storage = Storage::Compressed;
  std::string raw;
  std::optional<std::int32_t> offset;
  std::optional<std::int32_t> uncompressedSize;
  std::optional<std::int32_t> compressedSize;
};

// The bytes of an archive holding `entries`, data contiguous in table order.
std::string BuildArchive(const std::vector<FixtureEntry>& entries, const std::string& signature = "GMOTORMAS10");

// A level-9 zlib stream of `data`.
std::string ZlibCompress(const std::string& data, int level = 9);

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// `size` bytes that zlib cannot shrink, the same for the same seed.
std::string PseudoRandomBytes(std::size_t size, std::uint32_t seed);

// A DDS file of `size` bytes (at least 128) with `fourcc` at offset 84.
std::string MakeDDS(const std::string& fourcc, std::size_t size = 256);

}  // namespace arvenor::test
